#pragma once
// An item that belongs in the application menu on systems that have one. Linux has none: the item
// stays in the menu that holds it.

#include "framework/ui/MenuItem.h"

namespace framework {

class AppleMenuItem : public MenuItem {
public:
    using MenuItem::MenuItem;
};

} // namespace framework
