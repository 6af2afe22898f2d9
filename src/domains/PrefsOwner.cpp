/*
 * Finds the settings owner by casting the running application object, and throws when that fails.
 */
#include "domains/PrefsOwner.h"

#include "framework/ui/Application.h"

PrefsOwner& PrefsOwner::Current() {
    auto* const owner = dynamic_cast<PrefsOwner*>(framework::Application::Instance());
    if (owner == nullptr) {
        throw framework::IllegalCastException("the application object keeps no settings");
    }
    return *owner;
}
