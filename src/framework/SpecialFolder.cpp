/*
 * Builds the well-known Library and home folders as FolderItems on top of StoreRoot, so all of
 * them follow a chosen machine root; only SharedPreferences starts from the machine's root.
 */
#include "framework/SpecialFolder.h"

#include "framework/StoreRoot.h"

namespace framework {

FolderItem SpecialFolder::SharedPreferences() {
    return FolderItem(StoreRoot::MachineRoot() / "Library" / "Preferences");
}

FolderItem SpecialFolder::Preferences() {
    return FolderItem(StoreRoot::UserHome() / "Library" / "Preferences");
}

FolderItem SpecialFolder::UserLibrary() {
    return FolderItem(StoreRoot::UserHome() / "Library");
}

FolderItem SpecialFolder::UserHome() {
    return FolderItem(StoreRoot::UserHome());
}

} // namespace framework
