/*
 * Declares the menu command that supplies the id "mini" and overrides the enabling and sending
 * steps of MacWindowActionMenuItem.
 */
#pragma once
// Window > Minimize (Cmd+M): minimises the front window.

#include "app/MacWindowActionMenuItem.h"

class WindowMinimizeMenuItem : public MacWindowActionMenuItem {
public:
    explicit WindowMinimizeMenuItem(std::string defaultText);
    void Event_EnableMenu() override;

protected:
    std::string GetCommandID() const override { return "mini"; }
    void SendingCommand() override;
};
