#include "app/WindowMenuItem.h"

#include "framework/ui/WindowRegistry.h"

namespace {

// The window whose entry carries the check mark: the front one, passing over minimised windows,
// whose entries show the diamond instead.
const QWidget* FrontUnminimisedWindow() {
    for (const QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (!window->isMinimized()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

WindowMenuItem::WindowMenuItem(QWidget* window) : mWindow(window) {}

QWidget* WindowMenuItem::Window() const {
    QWidget* const window = mWindow.data();
    return framework::WindowRegistry::Instance().Contains(window) ? window : nullptr;
}

bool WindowMenuItem::Event_Action() {
    if (QWidget* const window = Window()) {
        framework::WindowRegistry::BringForward(*window);
    }
    return true;
}

void WindowMenuItem::Event_EnableMenu() {
    QWidget* const window = Window();
    if (window == nullptr) {
        return;
    }
    SetText(framework::LiteralCaption(window->windowTitle().toStdString()));
    if (window->isMinimized()) {
        SetMark(framework::MenuMark::Diamond);
    } else {
        SetChecked(FrontUnminimisedWindow() == window);
    }
}
