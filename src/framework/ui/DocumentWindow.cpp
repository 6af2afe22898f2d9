#include "framework/ui/DocumentWindow.h"

#include "framework/ui/MenuBarView.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"

namespace framework {

DocumentWindow::DocumentWindow(QWidget* parent) : QMainWindow(parent) {
    WindowRegistry::Instance().Add(this, WindowKind::Document);
    if (MenuBar* const bar = MenuLayer::Instance().Bar()) {
        setMenuBar(new MenuBarView(*bar, this));
    }
}

} // namespace framework
