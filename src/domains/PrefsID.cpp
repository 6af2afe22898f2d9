#include "domains/PrefsID.h"

#include "domains/PrefsFolders.h"
#include "domains/TabFields.h"
#include "framework/RuntimeException.h"
#include "framework/TextCase.h"
#include "framework/Variant.h"

#include <algorithm>

namespace {

constexpr std::string_view kPlistExtension = ".plist";

// The folder a location has when the caller names none.
std::string DefaultFolder(const std::string& bundleID, PrefsID::Location where) {
    switch (where) {
    case PrefsID::Location::Host:
        return PrefsFolders::SharedPath();
    case PrefsID::Location::User:
        return PrefsFolders::UserPath();
    case PrefsID::Location::Sandbox:
        try {
            return bundleID.empty() ? std::string() : PrefsFolders::SandboxPath(bundleID);
        } catch (...) {
            // No container: the identity has no folder.
            return {};
        }
    default:
        return {};
    }
}

// The bundle identifier spelt as the domain's file is named on disk, or as it was passed when
// there is no such file.
std::string SpellingOnDisk(const std::string& bundleID, const std::string& folderPath) {
    try {
        const auto file =
            framework::FolderItem(folderPath).FindChild(PrefsFolders::DisplayFileName(bundleID));
        if (!file || !file->Exists()) {
            return bundleID;
        }
        std::string name = file->Name();
        name.resize(name.size() - kPlistExtension.size());
        std::replace(name.begin(), name.end(), '/', ':');
        return name;
    } catch (...) {
        // The name as passed is as good as the one on disk.
        return bundleID;
    }
}

} // namespace

PrefsID::PrefsID(std::string bundleID, Location where, std::string folderPath) {
    if (!IsUsableBundleID(bundleID)) {
        throw framework::RuntimeException("\"" + bundleID +
                                          "\" cannot be the bundle identifier of a domain");
    }
    if (folderPath.empty()) {
        folderPath = DefaultFolder(bundleID, where);
    }
    // A sandbox or other domain is named by its file's absolute path; without a folder that would
    // be a file at the top of the file system, far from any preferences folder.
    const bool namedByPath = where == Location::Sandbox || where == Location::Other;
    if (namedByPath && folderPath.empty() && !bundleID.empty()) {
        throw framework::RuntimeException("\"" + bundleID + "\" has no folder for its domain file");
    }
    if (!folderPath.empty() && !bundleID.empty()) {
        bundleID = SpellingOnDisk(bundleID, folderPath);
    }
    mPath = std::move(folderPath);
    mWhere = where;
    mBundleID = std::move(bundleID);
    mFullID = mBundleID;
    mIsHost = mWhere == Location::Host;

    if (mBundleID.empty()) {
        mPath.clear();
        mFullID = kAnyApplication;
        mTitle = mIsHost ? "Global (host)" : "Global";
        return;
    }
    switch (mWhere) {
    case Location::Host:
        mTitle = mBundleID + " (Hosts)";
        break;
    case Location::User:
        mTitle = mBundleID;
        break;
    case Location::Sandbox:
        mTitle = mBundleID + " (Sandbox)";
        mFullID = mPath + "/" + mBundleID;
        break;
    case Location::Other:
        mTitle = mBundleID + " (Other)";
        mFullID = mPath + "/" + mBundleID;
        break;
    }
}

bool PrefsID::IsUsableBundleID(std::string_view bundleID) {
    return bundleID != "." && bundleID != ".." &&
           bundleID.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::int64_t PrefsID::Operator_Compare(const std::shared_ptr<const PrefsID>& other) const {
    return other && *this == *other ? 0 : 1;
}

bool operator==(const PrefsID& a, const PrefsID& b) {
    return a.mWhere == b.mWhere && framework::EqualsIgnoringCase(a.mBundleID, b.mBundleID);
}

std::string PrefsID::Type() const {
    switch (mWhere) {
    case Location::Host:
        return "Host";
    case Location::User:
        return "User";
    case Location::Sandbox:
        return "Sandbox";
    case Location::Other:
        return "Other";
    }
    return "?";
}

framework::FolderItem PrefsID::FolderItem() const {
    return framework::FolderItem(mPath + "/" + mBundleID + std::string(kPlistExtension));
}

std::string PrefsID::Export() const {
    return mBundleID + "\t" + std::to_string(static_cast<std::int64_t>(mWhere)) + "\t" + mPath;
}

std::shared_ptr<PrefsID> PrefsID::Import(const std::string& line) {
    const std::vector<std::string> fields = SplitAtTabs(line);
    if (fields.size() < 3) {
        return std::make_shared<PrefsID>(fields[0], Location::User, std::string());
    }
    const auto where = static_cast<Location>(framework::Variant(fields[1]).Int64Value());
    return std::make_shared<PrefsID>(fields[0], where, fields[2]);
}
