/*
 * Builds preference folder paths and a domain's file name afresh at each call from the framework's
 * well-known folders, and keeps no state between calls.
 */
#include "domains/PrefsFolders.h"

#include "corefoundation/FileManager.h"
#include "framework/WellKnownFolder.h"

#include <algorithm>
#include <optional>

std::string PrefsFolders::SharedPath() {
    return FileManager::POSIXPath(framework::WellKnownFolder::SharedPreferences());
}

std::string PrefsFolders::UserPath() {
    return FileManager::POSIXPath(framework::WellKnownFolder::Preferences());
}

std::string PrefsFolders::SandboxPath(const std::string& bundleID) {
    std::optional<framework::FolderItem> folder = framework::WellKnownFolder::UserLibrary();
    for (const std::string& step : {std::string("Containers"), bundleID, std::string("Data"),
                                    std::string("Library"), std::string("Preferences")}) {
        // Child gives nothing for a name that cannot be one path step; stopping there keeps the
        // empty folder from being used.
        folder = folder->Child(step);
        if (!folder) {
            return {};
        }
    }
    return FileManager::POSIXPath(*folder);
}

std::string PrefsFolders::DisplayFileName(const std::string& bundleID) {
    std::string name = bundleID;
    // For example, "a:b" ends as "a/b.plist".
    std::replace(name.begin(), name.end(), ':', '/');
    return name + ".plist";
}
