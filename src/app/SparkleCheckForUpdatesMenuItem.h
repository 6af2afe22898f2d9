#pragma once
// Help > Check for Updates…: enabled by the application only when the update framework started.

#include "framework/ui/MenuItem.h"

namespace SparkleModule {

class SparkleCheckForUpdatesMenuItem : public framework::MenuItem {
public:
    using MenuItem::MenuItem;
};

} // namespace SparkleModule
