#pragma once
// Window > Zoom: maximises the front window, or gives it back its size when it is maximised.

#include "app/MacWindowActionMenuItem.h"

class WindowZoomMenuItem : public MacWindowActionMenuItem {
public:
    using MacWindowActionMenuItem::MacWindowActionMenuItem;
    void Event_EnableMenu() override;

protected:
    std::string GetCommandID() const override { return "zoom"; }
    void SendingCommand() override;
};
