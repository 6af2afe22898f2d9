#pragma once
// The search for a bundle identifier's preference files: one identity per folder that holds the
// file, in this order: the folders that the application map lists for the identifier, then the
// user's folder, the identifier's sandbox container and the host-wide folder, each of the last
// three only when it is not listed yet (and, with firstOnly, only while nothing was found).
//
// App::PrefIDsForBundleID keeps the application map and calls Find with it.

#include "corefoundation/CFDictionary.h"
#include "domains/PrefsID.h"

#include <memory>
#include <string>
#include <vector>

class PrefsFileSearch {
public:
    // map: each domain name to an array of folder URLs; nil when the system offers none. An
    // identifier that PrefsID::IsUsableBundleID refuses finds nothing.
    static std::vector<std::shared_ptr<PrefsID>>
    Find(const std::string& bundleID, bool firstOnly,
         const std::shared_ptr<const CoreFoundation::CFDictionary>& map);

    // The paths of the host-wide and the user's folder are kept for the process once known;
    // tests that move the root forget them here.
    static void ResetForTests();
};
