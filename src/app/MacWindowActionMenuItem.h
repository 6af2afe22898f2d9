#pragma once
// Base of the Window menu's commands that act on the front window. The caption is the default
// text given at construction; automatic enabling is off, so only the subclass's enabling event
// enables the item.

#include "framework/ui/MenuItem.h"

#include <string>

class MacWindowActionMenuItem : public framework::MenuItem {
public:
    explicit MacWindowActionMenuItem(std::string defaultText);

    bool HasOwnAction() const override { return true; }
    // SendingCommand, then GetCommandID, then CommandSent; always handled.
    bool Event_Action() override;

protected:
    virtual std::string GetCommandID() const = 0;
    virtual void SendingCommand() {}
    virtual void CommandSent() {}
};
