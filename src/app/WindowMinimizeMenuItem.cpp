/*
 * Minimises the front window on command and, at each enabling pass, enables the item only if that
 * window has a minimise button; without a front window both methods do nothing.
 */
#include "app/WindowMinimizeMenuItem.h"

#include "app/WindowsMenu.h"

#include <QWidget>

WindowMinimizeMenuItem::WindowMinimizeMenuItem(std::string defaultText)
    : MacWindowActionMenuItem(std::move(defaultText)) {
    SetShortcut("Cmd+M");
}

void WindowMinimizeMenuItem::Event_EnableMenu() {
    if (const QWidget* front = WindowsMenu::FrontNonFloatingWindow()) {
        SetEnabled(WindowsMenu::HasMinimizeButton(*front));
    }
}

void WindowMinimizeMenuItem::SendingCommand() {
    if (QWidget* front = WindowsMenu::FrontNonFloatingWindow()) {
        front->showMinimized();
    }
}
