/*
 * Builds each folder by appending fixed path parts to a root asked from StoreRoot on that call;
 * SharedPreferences starts at the machine root, the others at the user's home.
 */
#include "framework/WellKnownFolder.h"

#include "framework/StoreRoot.h"

namespace framework {

FolderItem WellKnownFolder::SharedPreferences() {
    return FolderItem(StoreRoot::MachineRoot() / "Library" / "Preferences");
}

FolderItem WellKnownFolder::Preferences() {
    return FolderItem(StoreRoot::UserHome() / "Library" / "Preferences");
}

FolderItem WellKnownFolder::UserLibrary() {
    return FolderItem(StoreRoot::UserHome() / "Library");
}

FolderItem WellKnownFolder::UserHome() {
    return FolderItem(StoreRoot::UserHome());
}

} // namespace framework
