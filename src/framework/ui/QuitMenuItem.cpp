/*
 * Passes the command to the application, and returns true even without one.
 */
#include "framework/ui/QuitMenuItem.h"

#include "framework/ui/Application.h"

namespace framework {

bool QuitMenuItem::Event_Action() {
    if (Application* const app = Application::Instance()) {
        app->Quit();
    }
    return true;
}

} // namespace framework
