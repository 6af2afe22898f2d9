#pragma once
// The framework's file-system item: a file or folder named by its absolute path; it need not
// exist. A value type.
//
// Names are in the platform's display form, in which a ":" of the file name on disk shows as "/":
// Name() of the file "com.example:tool.plist" is "com.example/tool.plist", and
// Child("com.example/tool.plist") names that file. A display name therefore never reaches into
// another folder. NativePath() is the path on disk.

#include "framework/Date.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class FolderItem {
public:
    // A relative path is taken from the current folder; "." and ".." steps are resolved.
    explicit FolderItem(const std::filesystem::path& nativePath);
    // From a file URL ("file:///Users/me/a%20b", host "localhost" allowed) or an absolute path,
    // taken as it is. Nothing for any other text or a URL that does not decode.
    static std::optional<FolderItem> FromURLPath(std::string_view text);

    std::string NativePath() const { return mPath.string(); }
    const std::filesystem::path& Path() const { return mPath; }
    // A file URL of the item; a folder's ends in "/".
    std::string URLPath() const;
    // The display name ("" for the root folder).
    std::string Name() const;
    // Nothing for the root folder.
    std::optional<FolderItem> Parent() const;
    // The item of that display name in this folder; nothing for "", "." and "..".
    std::optional<FolderItem> Child(std::string_view name) const;
    // The existing item of that display name: the exact name first, then one that differs only in
    // letter case. Nothing when neither exists.
    std::optional<FolderItem> FindChild(std::string_view name) const;

    bool Exists() const;
    bool IsFolder() const;
    // A file's size in bytes; 0 for a folder or a missing item.
    int64_t Length() const;
    // In the local zone; nothing for a missing item.
    std::optional<Date> ModificationDate() const;
    // The items in this folder, in name order; none for a file or a missing item.
    std::vector<FolderItem> Children() const;
    int64_t Count() const { return static_cast<int64_t>(Children().size()); }

    friend bool operator==(const FolderItem&, const FolderItem&) = default;

private:
    std::filesystem::path mPath;
};

} // namespace framework
