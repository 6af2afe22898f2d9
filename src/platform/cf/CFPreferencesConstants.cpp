/*
 * Backs each exported preference-scope constant with a string object of static storage and points
 * the constant at it. Objects and pointers are both constinit, so they are set before any dynamic
 * initializer runs, and static constructors in other files can already use them.
 */
#include "platform/cf/CFPreferencesConstants.h"

#include "platform/cf/CFStringInternal.h"

namespace {

constinit __CFString any_application{u"kCFPreferencesAnyApplication"};
constinit __CFString current_application{u"kCFPreferencesCurrentApplication"};
constinit __CFString any_host{u"kCFPreferencesAnyHost"};
constinit __CFString current_host{u"kCFPreferencesCurrentHost"};
constinit __CFString any_user{u"kCFPreferencesAnyUser"};
constinit __CFString current_user{u"kCFPreferencesCurrentUser"};

} // namespace

constinit const CFStringRef kCFPreferencesAnyApplication = &any_application;
constinit const CFStringRef kCFPreferencesCurrentApplication = &current_application;
constinit const CFStringRef kCFPreferencesAnyHost = &any_host;
constinit const CFStringRef kCFPreferencesCurrentHost = &current_host;
constinit const CFStringRef kCFPreferencesAnyUser = &any_user;
constinit const CFStringRef kCFPreferencesCurrentUser = &current_user;
