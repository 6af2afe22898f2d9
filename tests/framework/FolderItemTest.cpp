/*
 * Exercises folder items, well-known folders and the store root against real files. The fixture
 * makes a temporary folder and points VELLUMARK_ROOT at it before each test, so the store's
 * folders resolve beneath it and tests can create files there with Write. Tests outside the
 * fixture work on paths and URLs alone and write nothing. Environment and time zone changes are
 * held by scoped guards, which put the old values back in reverse order of their creation.
 */
#include "framework/FolderItem.h"

#include "framework/FileLookup.h"
#include "framework/WellKnownFolder.h"
#include "framework/StoreRoot.h"

#include "ScopedEnvironment.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace {

using framework::FolderItem;
using framework::StoreRoot;
using framework::WellKnownFolder;
namespace fs = std::filesystem;

// A fresh machine root for each test, removed afterwards.
class FolderItemTest : public testing::Test {
protected:
    // The body runs after mEnvironment has set the variable, so the reset happens with the new
    // root already in place.
    FolderItemTest() : mRoot(MakeRoot()), mEnvironment("VELLUMARK_ROOT", mRoot.c_str()) {
        StoreRoot::ResetForTests();
    }
    ~FolderItemTest() override {
        std::error_code error;
        // The error_code overload reports a failed removal through its argument; a throwing one
        // could end the whole test run, since destructors are noexcept by default.
        fs::remove_all(mRoot, error);
        StoreRoot::ResetForTests();
    }

    static fs::path MakeRoot() {
        // mkdtemp writes the generated name over the six X characters, so the buffer must be
        // writable. It returns a pointer into that buffer, which the path copies before the string
        // goes away.
        std::string pattern = (fs::temp_directory_path() / "vm-folderitem-XXXXXX").string();
        return mkdtemp(pattern.data());
    }
    // The path must be relative, because joining an absolute one with / would discard mRoot. The
    // temporary stream closes at the end of its statement, so the content is on disk before the
    // path is returned.
    fs::path Write(const fs::path& relative, const std::string& content) const {
        const fs::path path = mRoot / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Must stay declared before mEnvironment: members are initialised in declaration order, and
    // mEnvironment's initialiser reads this path.
    fs::path mRoot;
    ScopedEnvironment mEnvironment;
};

TEST_F(FolderItemTest, WellKnownFoldersFollowTheRoot) {
    // Under a chosen root the home folder is Users/<login name> below that root, whatever HOME
    // says.
    const fs::path home = mRoot / "Users" / StoreRoot::LoginName();
    EXPECT_EQ(StoreRoot::MachineRoot(), mRoot);
    EXPECT_EQ(WellKnownFolder::SharedPreferences().NativePath(), mRoot / "Library/Preferences");
    EXPECT_EQ(WellKnownFolder::UserHome().NativePath(), home);
    EXPECT_EQ(WellKnownFolder::UserLibrary().NativePath(), home / "Library");
    EXPECT_EQ(WellKnownFolder::Preferences().NativePath(), home / "Library/Preferences");
    EXPECT_FALSE(WellKnownFolder::Preferences().Exists());

    // A root given with a trailing separator or relative steps names the same folder.
    const ScopedEnvironment untidy("VELLUMARK_ROOT", (mRoot.string() + "/x/../").c_str());
    // The variable changed after the fixture's reset and after earlier lookups, so the new value
    // has to be noticed without another reset. The folder x is never created, so tidying the path
    // must not depend on its existence.
    EXPECT_EQ(WellKnownFolder::SharedPreferences().NativePath(), mRoot / "Library/Preferences");
}

TEST_F(FolderItemTest, AChosenRootIsToldAsAnAbsolutePathAndTheRealStoreAsNone) {
    EXPECT_EQ(StoreRoot::ChosenMachineRoot(), mRoot);
    {
        const ScopedEnvironment relative("VELLUMARK_ROOT", "store/./");
        // A relative root is resolved against the current folder, losing both the "." step and the
        // trailing separator.
        EXPECT_EQ(StoreRoot::ChosenMachineRoot(), fs::current_path() / "store");
    }
    // The cast gives both list elements the type const char*; a bare nullptr would have its own
    // type and the list's type could not be deduced. Unset and empty both count as no chosen root.
    for (const char* real : {static_cast<const char*>(nullptr), ""}) {
        const ScopedEnvironment none("VELLUMARK_ROOT", real);
        EXPECT_EQ(StoreRoot::ChosenMachineRoot(), std::nullopt);
    }
}

TEST(StoreRoot, WithoutARootTheMachineIsTheRootAndHomeIsHOME) {
    const ScopedEnvironment root("VELLUMARK_ROOT", nullptr);
    const ScopedEnvironment home("HOME", "/home/someone/");
    EXPECT_EQ(StoreRoot::MachineRoot(), fs::path("/"));
    EXPECT_EQ(StoreRoot::UserHome(), fs::path("/home/someone"));
    EXPECT_EQ(WellKnownFolder::SharedPreferences().NativePath(), "/Library/Preferences");
    EXPECT_EQ(WellKnownFolder::Preferences().NativePath(), "/home/someone/Library/Preferences");
    // Nested guards on one variable unwind in reverse: this one restores the unset state, then the
    // outer one restores whatever was there before the test.
    const ScopedEnvironment empty("VELLUMARK_ROOT", "");
    EXPECT_EQ(StoreRoot::MachineRoot(), fs::path("/"));
}

TEST_F(FolderItemTest, NamesPathsAndParents) {
    const FolderItem prefs = WellKnownFolder::Preferences();
    const FolderItem file = *prefs.Child("com.example.app.plist");
    EXPECT_EQ(file.Name(), "com.example.app.plist");
    EXPECT_EQ(file.NativePath(), prefs.NativePath() + "/com.example.app.plist");
    EXPECT_EQ(file.Parent(), prefs);
    EXPECT_EQ(prefs.Name(), "Preferences");
    EXPECT_FALSE(FolderItem("/").Parent());
    EXPECT_EQ(FolderItem("/").Name(), "");
    // Empty and dot names are refused by both lookups, so a child can never be the folder itself
    // or its parent.
    for (const char* bad : {"", ".", ".."}) {
        EXPECT_FALSE(prefs.Child(bad)) << bad;
        EXPECT_FALSE(prefs.FindChild(bad)) << bad;
    }
}

TEST_F(FolderItemTest, AColonOnDiskIsASlashInTheDisplayName) {
    const fs::path onDisk = Write("Library/Preferences/com.example:tool.plist", "x");
    const FolderItem folder = WellKnownFolder::SharedPreferences();
    // Child takes the display name, where a slash is part of the name and not a separator; on disk
    // it becomes a colon. Name and Children translate it back.
    const FolderItem file = *folder.Child("com.example/tool.plist");
    EXPECT_EQ(file.NativePath(), onDisk);
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.Name(), "com.example/tool.plist");
    EXPECT_EQ(folder.Children(), std::vector<FolderItem>{file});
    EXPECT_EQ(folder.FindChild("COM.EXAMPLE/TOOL.PLIST"), file);
}

TEST_F(FolderItemTest, FindChildPrefersTheExactNameThenIgnoresCase) {
    Write("Library/Preferences/Com.Example.App.plist", "upper");
    const FolderItem folder = WellKnownFolder::SharedPreferences();
    // Only a spelling with other capitals exists, so this result comes from the case-insensitive
    // fallback.
    const auto found = folder.FindChild("com.example.app.plist");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name(), "Com.Example.App.plist");
    EXPECT_FALSE(folder.FindChild("com.example.other.plist"));

    Write("Library/Preferences/com.example.app.plist", "lower");
    EXPECT_EQ(folder.FindChild("com.example.app.plist")->Name(), "com.example.app.plist");
    // This spelling equals neither file exactly, so the fallback decides between two candidates.
    // The expected one sorts first by byte, as 'C' (0x43) comes before 'c' (0x63).
    EXPECT_EQ(folder.FindChild("COM.example.APP.plist")->Name(), "Com.Example.App.plist");

    // A name holding a separator finds nothing, even though the path it spells does exist. A
    // missing folder likewise gives no result instead of an exception.
    EXPECT_FALSE(framework::FindFileIgnoringCase(folder.Path(), "../Preferences"));
    EXPECT_FALSE(framework::FindFileIgnoringCase(mRoot / "missing", "a.plist"));
}

TEST_F(FolderItemTest, FilesFoldersAndTheirProperties) {
    const fs::path path = Write("Library/Preferences/a.plist", "12345");
    Write("Library/Preferences/b.plist", "");
    fs::create_directories(mRoot / "Library/Preferences/Sub");
    const FolderItem folder = WellKnownFolder::SharedPreferences();
    const FolderItem file(path);
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_FALSE(file.IsFolder());
    EXPECT_EQ(file.Length(), 5);
    EXPECT_EQ(folder.Length(), 0);
    EXPECT_EQ(folder.Count(), 3);
    std::vector<std::string> names;
    for (const FolderItem& child : folder.Children()) {
        names.push_back(child.Name());
    }
    // Directory iteration has no fixed order, so Children has to sort. Capitals come first by byte
    // value, which puts Sub before a.plist.
    EXPECT_EQ(names, (std::vector<std::string>{"Sub", "a.plist", "b.plist"}));
    EXPECT_EQ(file.Count(), 0);
    // Child returns an item even for a name that is not on disk; such an item has length 0 and no
    // modification date.
    EXPECT_FALSE(folder.Child("none")->Exists());
    EXPECT_EQ(folder.Child("none")->Length(), 0);
    EXPECT_FALSE(folder.Child("none")->ModificationDate());
}

TEST_F(FolderItemTest, ModificationDateIsInTheLocalZoneOfThatMoment) {
    const ScopedTimeZone zone("Europe/Berlin");
    const fs::path path = Write("file.plist", "x");
    const timespec times[2] = {{1626350400, 0}, {1626350400, 500000000}}; // 2021-07-15 12:00 GMT
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto date = FolderItem(path).ModificationDate();
    ASSERT_TRUE(date);
    // Berlin is two hours ahead of GMT in July, so 12:00 becomes 14:00. The text form drops the
    // half second, while UnixTime keeps it; .5 is exact in binary, so comparing for equality is
    // sound.
    EXPECT_EQ(date->SQLDateTime(), "2021-07-15 14:00:00");
    EXPECT_EQ(date->UnixTime(), 1626350400.5);
}

TEST(FolderItem, FileURLsRoundTrip) {
    struct Case {
        const char* text;
        const char* nativePath; // nullptr: no item
    };
    // An empty host and localhost are accepted, other hosts are not. Query, fragment and trailing
    // slash are dropped. A plain absolute path is taken literally, so its %20 stays, whereas a
    // cut-off escape or an encoded zero byte gives no item.
    const Case cases[] = {
        {"file:///Users/me/Library/Preferences", "/Users/me/Library/Preferences"},
        {"file:///Users/me/Library/Preferences/", "/Users/me/Library/Preferences"},
        {"file://localhost/tmp/a%20b", "/tmp/a b"},
        {"file:///tmp/%C3%A9t%C3%A9/x%3Ay", "/tmp/été/x:y"},
        {"file:///tmp/a?query#fragment", "/tmp/a"},
        {"/plain/absolute path%20kept", "/plain/absolute path%20kept"},
        {"file:///tmp/%2", nullptr},
        {"file:///tmp/%00", nullptr},
        {"file://otherhost/tmp", nullptr},
        {"relative/path", nullptr},
        {"http://example.com/", nullptr},
    };
    for (const Case& c : cases) {
        const auto item = FolderItem::FromURLPath(c.text);
        if (c.nativePath == nullptr) {
            EXPECT_FALSE(item) << c.text;
        } else {
            ASSERT_TRUE(item) << c.text;
            EXPECT_EQ(item->NativePath(), c.nativePath) << c.text;
            // The round trip compares items and not text, because several spellings, such as the
            // localhost one, lead to the same path.
            EXPECT_EQ(FolderItem::FromURLPath(item->URLPath()), item) << c.text;
        }
    }
    // The percent sign itself must be escaped as %25, or reading the URL back would take it for
    // the start of an escape. é becomes its two UTF-8 bytes, and separators stay as they are.
    EXPECT_EQ(FolderItem("/tmp/a b%/é").URLPath(), "file:///tmp/a%20b%25/%C3%A9");
    EXPECT_EQ(FolderItem("/").URLPath(), "file:///");
}

} // namespace
