/*
 * Toggles the front window between maximised and normal size; the item is enabled when the
 * window's minimum and maximum sizes differ or it has a maximise button.
 */
#include "app/WindowZoomMenuItem.h"

#include "app/WindowsMenu.h"

#include <QWidget>

void WindowZoomMenuItem::Event_EnableMenu() {
    if (const QWidget* front = WindowsMenu::FrontNonFloatingWindow()) {
        const bool resizable = front->minimumSize() != front->maximumSize();
        SetEnabled(resizable || WindowsMenu::HasMaximizeButton(*front));
    }
}

void WindowZoomMenuItem::SendingCommand() {
    if (QWidget* front = WindowsMenu::FrontNonFloatingWindow()) {
        if (front->isMaximized()) {
            front->showNormal();
        } else {
            front->showMaximized();
        }
    }
}
