#pragma once
// The Quit command: runs the application's quit sequence by itself.

#include "framework/ui/MenuItem.h"

namespace framework {

class QuitMenuItem : public MenuItem {
public:
    using MenuItem::MenuItem;
    bool HasOwnAction() const override { return true; }
    bool Event_Action() override;
};

} // namespace framework
