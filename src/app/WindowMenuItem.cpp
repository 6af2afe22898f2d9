#include "app/WindowMenuItem.h"

#include "framework/ui/WindowRegistry.h"

namespace {

// The caption shows the title as it is: "&" would otherwise mark an access key.
std::string Caption(const QString& title) {
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text.toStdString();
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
    SetText(Caption(window->windowTitle()));
    const framework::WindowRegistry& registry = framework::WindowRegistry::Instance();
    if (registry.WindowCount() > 0) {
        SetChecked(registry.Window(0) == window);
    }
}
