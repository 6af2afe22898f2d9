#include "app/OpenRecentMenuItem.h"

#include "app/App.h"
#include "domains/PrefsID.h"

namespace {

// A caption that shows the title as it is: "&" would otherwise mark an access key.
std::string Caption(const std::string& title) {
    std::string caption;
    for (const char c : title) {
        caption += c;
        if (c == '&') {
            caption += '&';
        }
    }
    return caption;
}

} // namespace

OpenRecentMenuItem::OpenRecentMenuItem(std::shared_ptr<const PrefsID> id)
    : MenuItem(std::string(), Caption(id->Title())), mTag(std::move(id)) {}

bool OpenRecentMenuItem::Event_Action() {
    App::Instance().HandleOpenID(mTag);
    return false;
}
