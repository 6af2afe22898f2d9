/*
 * Runs the command in three steps that subclasses fill in.
 */
#include "app/MacWindowActionMenuItem.h"

MacWindowActionMenuItem::MacWindowActionMenuItem(std::string defaultText)
    : MenuItem({}, std::move(defaultText)) {
    SetAutoEnabled(false);
}

bool MacWindowActionMenuItem::Event_Action() {
    // The hooks bracket GetCommandID, whose result is dropped here.
    SendingCommand();
    GetCommandID();
    CommandSent();
    return true;
}
