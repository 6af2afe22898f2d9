#pragma once
// Internal: the bundle object. The two system bundles are immortal; a bundle made from a folder
// (an application or other bundle on disk) holds its URL, its info dictionary and its identifier,
// and is freed with its last release.

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFRuntime.h"

struct __CFBundle : cf::Object {
    constexpr explicit __CFBundle(CFStringRef id)
        : Object(cf::kBundleTypeID, false, true), identifier(id) {}

    CFStringRef identifier; // NULL for a folder whose info has none

protected:
    __CFBundle(CFStringRef id, bool is_immortal)
        : Object(cf::kBundleTypeID, false, is_immortal), identifier(id) {}
};

namespace cf {

struct FolderBundle : __CFBundle {
    // Retains each reference it is given; info and identifier may be NULL.
    FolderBundle(CFURLRef folder_url, CFDictionaryRef info_dictionary, CFStringRef id);
    ~FolderBundle();
    FolderBundle(const FolderBundle&) = delete;
    FolderBundle& operator=(const FolderBundle&) = delete;

    CFURLRef url;
    CFDictionaryRef info;
};

// The bundle as one made from a folder; nullptr for a system bundle. Throws as as() does.
const FolderBundle* folderBundle(CFBundleRef bundle, const char* function);

} // namespace cf
