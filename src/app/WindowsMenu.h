#pragma once
// The Window menu: Minimize, Zoom and a separator, then one entry per open document window or
// modeless dialog, hidden ones included. Each enabling pass removes the entries of closed windows
// and inserts entries for new ones above the older entries; the entry of a minimised window shows a
// diamond, and the entry of the front window that is not minimised the check mark. Items that
// other code put into the menu move, once, between the separator and a separator of their own.
//
// Linux has no standard Window menu to take localised texts from, so the caption and the two
// commands keep their English texts.

#include "framework/ui/MenuItem.h"

#include <string>

class QWidget;

class WindowsMenu : public framework::MenuItem {
public:
    WindowsMenu();

    void Event_EnableMenu() override;

    // The frontmost visible window that is not minimised; nullptr when there is none.
    static QWidget* FrontNonFloatingWindow();
    // What the window's title bar offers: plain windows have both buttons unless their flags
    // say otherwise; dialogs have neither.
    static bool HasMinimizeButton(const QWidget& window);
    static bool HasMaximizeButton(const QWidget& window);

private:
    // The title of the system's standard Window menu; empty when there is none.
    static std::string LocalizedText();
    void RelocateApplicationSpecificMenuItems();
    void RemoveDeadWindowMenuItems();
    void AddNewWindows();

    bool mLocalizedTextSet = false;
    bool mRelocationPerformed = false;
};
