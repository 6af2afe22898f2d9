#include "app/WindowsMenu.h"

#include "app/SeparatorMenuItem.h"
#include "app/WindowMinimizeMenuItem.h"
#include "app/WindowZoomMenuItem.h"
#include "framework/ui/WindowRegistry.h"

#include <QWidget>

WindowsMenu::WindowsMenu() {
    Insert(0, std::make_shared<WindowMinimizeMenuItem>("Minimize"));
    Insert(1, std::make_shared<WindowZoomMenuItem>("Maximize"));
    Insert(2, std::make_shared<SeparatorMenuItem>());
}

QWidget* WindowsMenu::FrontNonFloatingWindow() {
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (window->isVisible() && !window->isMinimized()) {
            return window;
        }
    }
    return nullptr;
}

namespace {

bool HasButton(const QWidget& window, Qt::WindowType hint) {
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags.testFlag(Qt::CustomizeWindowHint)) {
        return flags.testFlag(hint);
    }
    return window.windowType() == Qt::Window;
}

} // namespace

bool WindowsMenu::HasMinimizeButton(const QWidget& window) {
    return HasButton(window, Qt::WindowMinimizeButtonHint);
}

bool WindowsMenu::HasMaximizeButton(const QWidget& window) {
    return HasButton(window, Qt::WindowMaximizeButtonHint);
}
