#include "domains/PrefsFileSearch.h"

#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFString.h"
#include "corefoundation/FileManager.h"
#include "domains/PrefsFolders.h"
#include "framework/RuntimeException.h"
#include "framework/TextCase.h"

#include <algorithm>
#include <optional>

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFDictionary;

struct CachedFolders {
    std::string host;
    std::string user;
};

CachedFolders& Cache() {
    static CachedFolders folders;
    return folders;
}

// A folder path that failed stays empty and is tried again at the next search.
std::string Computed(const std::string& cached, std::string (*compute)()) {
    if (!cached.empty()) {
        return cached;
    }
    try {
        return compute();
    } catch (...) {
        return {};
    }
}

bool Listed(const std::vector<std::string>& paths, const std::string& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& listed) {
        return framework::EqualsIgnoringCase(listed, path);
    });
}

// The folder's path when the folder (a file URL or an absolute path) holds the file.
std::optional<std::string> FolderHolding(const std::string& folderText,
                                         const std::string& fileName) {
    const auto folder = framework::FolderItem::FromURLPath(folderText);
    if (!folder || !folder->Exists()) {
        return std::nullopt;
    }
    const auto file = folder->FindChild(fileName);
    if (!file || !file->Exists()) {
        return std::nullopt;
    }
    return FileManager::POSIXPath(*folder);
}

// The folders that the map lists for the identifier and that hold the file, as the map lists
// them. An element that cannot be read is passed over.
void AddMapFolders(const CFDictionary& map, const std::string& bundleID,
                   const std::string& fileName, bool firstOnly, std::vector<std::string>& paths) {
    const auto value = map.CFValue(CoreFoundation::MakeCFString(bundleID), 0);
    if (CoreFoundation::IsNil(value)) {
        return;
    }
    const auto folders = std::dynamic_pointer_cast<const CFArray>(value);
    if (!folders) {
        throw framework::IllegalCastException("the application map lists no array for " + bundleID);
    }
    for (std::int64_t i = 0; i < folders->Count(); ++i) {
        try {
            const std::string text =
                CoreFoundation::CFValue(*folders, i, 0)->VariantValue().StringValue();
            if (auto path = FolderHolding(text, fileName)) {
                paths.push_back(std::move(*path));
                if (firstOnly) {
                    return;
                }
            }
        } catch (...) {
            // This folder is not searched.
        }
    }
}

// The identifier's sandbox folder, worked out on first use: a search that ends in a listed
// folder or in the user's or host-wide folder never needs it.
class SandboxFolder {
public:
    explicit SandboxFolder(const std::string& bundleID) : mBundleID(bundleID) {}
    const std::string& Path() {
        if (!mPath) {
            try {
                mPath = PrefsFolders::SandboxPath(mBundleID);
            } catch (...) {
                // No container is searched.
                mPath = std::string();
            }
        }
        return *mPath;
    }

private:
    const std::string& mBundleID;
    std::optional<std::string> mPath;
};

PrefsID::Location LocationOf(const std::string& path, const std::string& host,
                             const std::string& user, SandboxFolder& sandbox) {
    using framework::EqualsIgnoringCase;
    if (EqualsIgnoringCase(path, host)) {
        return PrefsID::Location::Host;
    }
    if (EqualsIgnoringCase(path, user)) {
        return PrefsID::Location::User;
    }
    if (EqualsIgnoringCase(path, sandbox.Path())) {
        return PrefsID::Location::Sandbox;
    }
    return PrefsID::Location::Other;
}

} // namespace

std::vector<std::shared_ptr<PrefsID>>
PrefsFileSearch::Find(const std::string& bundleID, bool firstOnly,
                      const std::shared_ptr<const CFDictionary>& map) {
    if (!PrefsID::IsUsableBundleID(bundleID)) {
        return {};
    }
    CachedFolders& cache = Cache();
    cache.host = Computed(cache.host, &PrefsFolders::SharedPath);
    cache.user = Computed(cache.user, &PrefsFolders::UserPath);
    SandboxFolder sandbox(bundleID);

    const std::string fileName = PrefsFolders::DisplayFileName(bundleID);
    std::vector<std::string> paths;
    if (!CoreFoundation::IsNil(map)) {
        AddMapFolders(*map, bundleID, fileName, firstOnly, paths);
    }
    // The user's folder, the sandbox container's and the host-wide folder, in this order.
    for (int step = 0; step < 3 && (paths.empty() || !firstOnly); ++step) {
        const std::string* const folder =
            step == 0 ? &cache.user : (step == 1 ? &sandbox.Path() : &cache.host);
        if (!folder->empty() && !Listed(paths, *folder)) {
            try {
                if (auto path = FolderHolding(*folder, fileName)) {
                    paths.push_back(std::move(*path));
                }
            } catch (...) {
                // This folder is not searched.
            }
        }
    }

    std::vector<std::shared_ptr<PrefsID>> found;
    for (const std::string& path : paths) {
        found.push_back(std::make_shared<PrefsID>(
            bundleID, LocationOf(path, cache.host, cache.user, sandbox), path));
    }
    return found;
}

void PrefsFileSearch::ResetForTests() {
    Cache() = CachedFolders();
}
