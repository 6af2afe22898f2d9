#pragma once
// The preference folders of the machine and the user, and the file name of a domain in them.
// Nothing here is cached: the folders follow framework::StoreRoot, so the store and the domain
// model always name the same files.

#include <string>

class PrefsFolders {
public:
    // POSIX paths, without a trailing "/". None of the folders has to exist.
    // <root>/Library/Preferences: the host-wide folder.
    static std::string SharedPath();
    // <home>/Library/Preferences: the user's folder.
    static std::string UserPath();
    // <home>/Library/Containers/<bundleID>/Data/Library/Preferences; empty when the chain
    // cannot be formed (an empty identifier, ".", ".." or one with NUL).
    static std::string SandboxPath(const std::string& bundleID);

    // The display name (framework::FolderItem's form) of the domain's file: the identifier with
    // every ":" shown as "/", then ".plist". On disk the file carries the identifier itself.
    static std::string DisplayFileName(const std::string& bundleID);
};
