#pragma once
// The Window menu's entry of one open window. It holds its window weakly and finds it only while
// the window is still in the window list, so the entry of a closed window finds nothing.

#include "framework/ui/MenuItem.h"

#include <QPointer>
#include <QWidget>

class WindowMenuItem : public framework::MenuItem {
public:
    explicit WindowMenuItem(QWidget* window);

    // The entry's window, nullptr once it has closed.
    QWidget* Window() const;

    bool HasOwnAction() const override { return true; }
    // Brings the window forward; handled whether or not the window is still there.
    bool Event_Action() override;
    // The window's title; the diamond when the window is minimised, else the check mark when it is
    // the front window that is not minimised.
    void Event_EnableMenu() override;

private:
    QPointer<QWidget> mWindow;
};
