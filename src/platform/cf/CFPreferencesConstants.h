#pragma once
// The names of the preference scopes and of the global domain. Each constant's text is its own
// name ("kCFPreferencesAnyHost" and so on).

#include "platform/cf/CFBase.h"

extern const CFStringRef kCFPreferencesAnyApplication;
extern const CFStringRef kCFPreferencesCurrentApplication;
extern const CFStringRef kCFPreferencesAnyHost;
extern const CFStringRef kCFPreferencesCurrentHost;
extern const CFStringRef kCFPreferencesAnyUser;
extern const CFStringRef kCFPreferencesCurrentUser;
