/*
 * Starts the bridge first, then lets both window classes install themselves.
 */
#include "app/Program.h"

#include "bridge/Cocoa.h"
#include "chooser/DomainChooser.h"
#include "editor/DefaultsWin.h"

namespace Program {

void Prepare() {
    Cocoa::StartBridge();
    DefaultsWin::Install();
    DomainChooser::Install();
}

} // namespace Program
