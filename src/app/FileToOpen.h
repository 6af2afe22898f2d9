#pragma once
// What a file handed to the program stands for, decided without any window: the domain of a
// preference file, the identifier of an application bundle, or nothing the program opens.
//
// A preference file is a ".plist" (any letter case) whose folder, with symbolic links and ".."
// resolved, is exactly one of the preference folders: the host-wide one, the user's, or the
// sandbox container of the domain the file names (those folders resolved the same way). A file in
// a subfolder of one of them, or in a folder whose name merely starts the same, is outside. An
// application bundle is a folder "Name.app" whose Contents/Info.plist names a usable identifier.

#include "framework/FolderItem.h"

#include <memory>
#include <string>
#include <string_view>

class PrefsID;

struct FileToOpen {
    enum class Kind {
        // Nothing the program opens: a beep.
        Refused,
        // A property list that lies outside the preference folders: a beep and a message.
        OutsidePreferences,
        // A preference file: id is its domain.
        Domain,
        // An application bundle: bundleID is its identifier.
        Bundle,
    };

    Kind kind = Kind::Refused;
    std::shared_ptr<const PrefsID> id;
    std::string bundleID;

    static FileToOpen Of(const framework::FolderItem& item);

    // An identifier read from a bundle is outside input: it must name one file in a folder (not
    // empty, not "." or "..", no "/" or NUL) and be at most 255 bytes long.
    static bool IsUsableBundleIdentifier(std::string_view bundleID);
};
