#pragma once
// A separator of the Window menu.

#include "framework/ui/MenuItem.h"

class SeparatorMenuItem : public framework::MenuItem {
public:
    SeparatorMenuItem() : MenuItem({}, "-") {}
};
