/*
 * Turns a recent domain into a menu entry and passes that domain to App when the entry is chosen.
 */
#include "app/OpenRecentMenuItem.h"

#include "app/App.h"
#include "domains/PrefsID.h"

// The base is initialised before mTag, so the title is read before id is moved from.
OpenRecentMenuItem::OpenRecentMenuItem(std::shared_ptr<const PrefsID> id)
    : MenuItem(std::string(), framework::LiteralCaption(id->Title())), mTag(std::move(id)) {}

bool OpenRecentMenuItem::Event_Action() {
    App::Instance().HandleOpenID(mTag);
    return false;
}
