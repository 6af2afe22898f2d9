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

void DocumentWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    mFocusWhenHidden = focusWidget();
}

void DocumentWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // An activation that reached the window while it was hidden (the focus coming back from a
    // menu that closed over it) has moved the focus on from the control Qt found hidden.
    QWidget* const control = mFocusWhenHidden.data();
    mFocusWhenHidden = nullptr;
    if (control != nullptr && control->window() == this && control->isEnabled() &&
        focusWidget() != control) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace framework
