#pragma once
// The Window menu: Minimize, Zoom and a separator, then (kept up to date in the enabling pass)
// one entry per open document window or modeless dialog.

#include "framework/ui/MenuItem.h"

class QWidget;

class WindowsMenu : public framework::MenuItem {
public:
    WindowsMenu();

    // The frontmost visible window that is not minimised; nullptr when there is none.
    static QWidget* FrontNonFloatingWindow();
    // What the window's title bar offers: plain windows have both buttons unless their flags
    // say otherwise; dialogs have neither.
    static bool HasMinimizeButton(const QWidget& window);
    static bool HasMaximizeButton(const QWidget& window);
};
