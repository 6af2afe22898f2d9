#pragma once
// The well-known folders the store lives in, under StoreRoot's machine root and user's home. None
// of them has to exist. Nothing is cached: a test that moves VELLUMARK_ROOT sees the new folders.

#include "framework/FolderItem.h"

namespace framework {

class WellKnownFolder {
public:
    // <root>/Library/Preferences: preferences of all users of this host.
    static FolderItem SharedPreferences();
    // <home>/Library/Preferences
    static FolderItem Preferences();
    // <home>/Library
    static FolderItem UserLibrary();
    // <home>
    static FolderItem UserHome();
};

} // namespace framework
