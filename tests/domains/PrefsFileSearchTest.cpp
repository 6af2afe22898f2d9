#include "DomainsTestSupport.h"
#include "CFLiveObjects.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFString.h"
#include "domains/PrefsFileSearch.h"
#include "platform/cf/CoreFoundation.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using CoreFoundation::CFDictionary;
using Location = PrefsID::Location;
namespace fs = std::filesystem;

constexpr const char* kID = "com.example.App";

// An application map as the store offers it: each domain to an array of folder URLs.
std::shared_ptr<CFDictionary> MapOf(const std::map<std::string, std::vector<fs::path>>& entries) {
    std::vector<std::shared_ptr<CoreFoundation::CFType>> keys;
    std::vector<std::shared_ptr<CoreFoundation::CFType>> values;
    for (const auto& [domain, folders] : entries) {
        std::vector<const void*> urls;
        for (const fs::path& folder : folders) {
            const auto path = CoreFoundation::MakeCFString(folder.string());
            urls.push_back(CFURLCreateWithFileSystemPath(
                nullptr, static_cast<CFStringRef>(path->Reference()), kCFURLPOSIXPathStyle, true));
        }
        keys.push_back(CoreFoundation::MakeCFString(domain));
        values.push_back(CoreFoundation::CFType::NewObject(
            CFArrayCreate(nullptr, urls.data(), static_cast<CFIndex>(urls.size()),
                          &kCFTypeArrayCallBacks),
            true, CoreFoundation::kImmutable));
        for (const void* url : urls) {
            CFRelease(url);
        }
    }
    return std::make_shared<CFDictionary>(keys, values);
}

struct Found {
    Location where;
    std::string path;
    friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << static_cast<int>(found.where) << " " << found.path;
}

class PrefsFileSearchTest : public CFLiveObjectsTest {
protected:
    std::vector<Found> Search(const std::string& bundleID, bool firstOnly,
                              const std::shared_ptr<CFDictionary>& map = nullptr) {
        std::vector<Found> found;
        for (const auto& id : PrefsFileSearch::Find(bundleID, firstOnly, map)) {
            found.push_back({id->Where(), id->Path()});
        }
        return found;
    }

    fs::path Put(const fs::path& folder, const std::string& bundleID = kID) {
        DomainsRoot::Touch(folder, bundleID + ".plist");
        return folder;
    }

    std::string User() const { return root.UserPreferences().string(); }
    std::string Host() const { return root.HostPreferences().string(); }

    DomainsRoot root;
};

TEST_F(PrefsFileSearchTest, NothingFoundGivesAnEmptyList) {
    Put(root.UserPreferences(), "com.example.Other");
    EXPECT_TRUE(Search(kID, false).empty());
    EXPECT_TRUE(Search(kID, true, MapOf({{kID, {root.UserPreferences()}}})).empty());
}

TEST_F(PrefsFileSearchTest, UserFolderFirstThenHostFolder) {
    Put(root.UserPreferences());
    Put(root.HostPreferences());
    EXPECT_EQ(Search(kID, false),
              (std::vector<Found>{{Location::User, User()}, {Location::Host, Host()}}));
    EXPECT_EQ(Search(kID, true), (std::vector<Found>{{Location::User, User()}}));
}

TEST_F(PrefsFileSearchTest, SandboxContainerOfTheIdentifier) {
    const std::string box = Put(root.ContainerPreferences(kID)).string();
    Put(root.HostPreferences());
    const auto ids = PrefsFileSearch::Find(kID, false, nullptr);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0]->Where(), Location::Sandbox);
    EXPECT_EQ(ids[0]->FullID(), box + "/" + kID);
    EXPECT_EQ(ids[1]->Where(), Location::Host);
    // Another identifier's container is not searched.
    EXPECT_TRUE(Search("com.example.Else", false).empty());
}

TEST_F(PrefsFileSearchTest, MapFolderThatIsTheUserFolderIsListedOnce) {
    Put(root.UserPreferences());
    const auto map = MapOf({{kID, {root.UserPreferences()}}});
    EXPECT_EQ(Search(kID, false, map), (std::vector<Found>{{Location::User, User()}}));
}

TEST_F(PrefsFileSearchTest, MapFolderOutsideTheStandardFoldersIsOther) {
    const fs::path extra = Put(root.Root() / "Shared" / "Prefs");
    const fs::path second = Put(root.Root() / "Second");
    Put(root.UserPreferences());
    const auto map = MapOf({{kID, {extra, root.Root() / "Missing", second}},
                            {"com.example.Else", {root.UserPreferences()}}});
    const auto ids = PrefsFileSearch::Find(kID, false, map);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0]->Where(), Location::Other);
    EXPECT_EQ(ids[0]->FullID(), (extra / kID).string());
    EXPECT_EQ(ids[0]->Title(), std::string(kID) + " (Other)");
    EXPECT_EQ(ids[1]->Path(), second.string());
    EXPECT_EQ(ids[2]->Where(), Location::User);

    EXPECT_EQ(Search(kID, true, map), (std::vector<Found>{{Location::Other, extra.string()}}));
}

TEST_F(PrefsFileSearchTest, MapFolderEqualToTheContainerOfThisSearchIsSandbox) {
    const fs::path box = Put(root.ContainerPreferences(kID));
    const auto map = MapOf({{kID, {box}}, {"com.example.Else", {box}}});
    // The container is the one of each search's own identifier.
    EXPECT_TRUE(Search("com.example.Else", false, map).empty());
    EXPECT_EQ(Search(kID, false, map), (std::vector<Found>{{Location::Sandbox, box.string()}}));
}

TEST_F(PrefsFileSearchTest, ColonInTheIdentifierNamesAFileWithAColon) {
    Put(root.UserPreferences(), "com.example:tool");
    const auto ids = PrefsFileSearch::Find("COM.example:TOOL", false, nullptr);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0]->BundleID(), "com.example:tool");
    EXPECT_TRUE(ids[0]->FolderItem().Exists());
}

TEST_F(PrefsFileSearchTest, IdentifiersThatLeaveTheFoldersFindNothing) {
    // A file that "../Escaped" would reach from the user's folder.
    DomainsRoot::Touch(root.Home() / "Library", "Escaped.plist");
    Put(root.UserPreferences(), "x");
    const auto map = MapOf({{"../Escaped", {root.UserPreferences()}}});
    for (const std::string bundleID : {"../Escaped", "Preferences/x", "..", "."}) {
        EXPECT_TRUE(Search(bundleID, false, map).empty()) << bundleID;
    }
}

TEST_F(PrefsFileSearchTest, FolderPathsFollowTheRootAfterAReset) {
    Put(root.UserPreferences());
    EXPECT_EQ(Search(kID, true).size(), 1u);
    DomainsRoot other;
    Put(other.HostPreferences());
    EXPECT_EQ(Search(kID, true),
              (std::vector<Found>{{Location::Host, other.HostPreferences().string()}}));
}

} // namespace
