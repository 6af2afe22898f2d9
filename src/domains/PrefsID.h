#pragma once
// The identity of one preference domain: where its file lives, the bundle identifier that names
// it, the domain name handed to the preferences store, its title and folder. The constructor
// decides every field; an identity never changes afterwards, so it is shared freely
// (std::shared_ptr<const PrefsID>).
//
// A bundle identifier names one file in one folder. Identifiers come from outside (file names,
// typed text, the recent list, a bundle's Info.plist), so one that could name anything else is
// refused: see IsUsableBundleID.

#include "framework/FolderItem.h"

#include <cstdint>
#include <memory>
#include <string>

class PrefsID {
public:
    // Where the domain's file lives. Any other value read back from an exported line is kept as
    // it is: such an identity has no folder, an empty title and the type "?".
    enum class Location : std::int64_t { Host = 1, User = 2, Sandbox = 3, Other = 4 };

    // The domain name of the global domain.
    static constexpr const char* kAnyApplication = "kCFPreferencesAnyApplication";

    // An empty bundle identifier is the global domain. An empty folder path is filled in from the
    // location (Host, User, and Sandbox with a bundle identifier); none of the folders has to
    // exist. When the folder holds the domain's file under a name that differs in letter case,
    // the identity takes the file's spelling.
    // Throws framework::RuntimeException for a bundle identifier that IsUsableBundleID refuses.
    PrefsID(std::string bundleID, Location where, std::string folderPath);

    // True for the empty identifier (the global domain) and for every identifier that names
    // exactly one file inside a folder: not "." or "..", and no "/" or NUL in it.
    static bool IsUsableBundleID(std::string_view bundleID);

    // 0 when other is an identity of the same bundle identifier (ignoring case) and location, 1
    // otherwise (nil included). Folders, domain names and titles take no part.
    std::int64_t Operator_Compare(const std::shared_ptr<const PrefsID>& other) const;
    friend bool operator==(const PrefsID& a, const PrefsID& b);

    const std::string& BundleID() const { return mBundleID; }
    // The domain name for the store: the bundle identifier for Host and User (and unknown
    // locations), kAnyApplication for the global domain, the file's path without ".plist" for
    // Sandbox and Other.
    const std::string& FullID() const { return mFullID; }
    const std::string& Title() const { return mTitle; }
    Location Where() const { return mWhere; }
    // The POSIX path of the folder that holds the file, no trailing "/"; empty for the global
    // domain.
    const std::string& Path() const { return mPath; }
    // "Host", "User", "Sandbox", "Other" or "?".
    std::string Type() const;
    // True for Host: the store's all-users scope of this host.
    bool IsHost() const { return mIsHost; }
    // The domain's file (which need not exist).
    framework::FolderItem FolderItem() const;

    // One line: bundle identifier, TAB, location in decimal, TAB, folder path.
    std::string Export() const;
    // The identity of a line that Export wrote. A line with fewer than three fields is the User
    // domain of its first field; fields after the third are ignored. Throws as the constructor.
    static std::shared_ptr<PrefsID> Import(const std::string& line);

private:
    Location mWhere{};
    std::string mBundleID;
    std::string mFullID;
    std::string mTitle;
    std::string mPath;
    bool mIsHost = false;
};
