#pragma once
// Help > Check for Updates…: asks the updater for a check that the user requested. The
// application enables it only when the updater started.

#include "app/SparkleModule.h"
#include "framework/ui/AppleMenuItem.h"

namespace SparkleModule {

class SparkleCheckForUpdatesMenuItem : public framework::AppleMenuItem {
public:
    using AppleMenuItem::AppleMenuItem;

    bool HasOwnAction() const override { return true; }
    // Answers false, as the framework's own item does: the command goes on to other handlers.
    bool Event_Action() override {
        CheckForUpdates(true);
        return false;
    }
};

} // namespace SparkleModule
