#pragma once
// Lets a window stay out of the Window menu: a window class that implements it and answers false
// from ShowInMenu is never listed.

class WindowMenuWindow {
public:
    virtual ~WindowMenuWindow() = default;
    virtual bool ShowInMenu() const = 0;
    virtual void SetShowInMenu(bool show) = 0;
};
