/*
 * Checks how the identity of a preference domain is worked out from a bundle identifier, a
 * location and a folder, and how it survives being written as one tab-separated line and read
 * back. Most tests build a PrefsID from literal input and compare its getters with literal
 * results. Expected folders are asked from the fixture's DomainsRoot, and files are created there
 * first when the spelling on disk matters. Identifiers that would name something outside their
 * folder must be refused both on construction and on import.
 */
#include "DomainsTestSupport.h"
#include "domains/PrefsID.h"
#include "framework/RuntimeException.h"

#include <gtest/gtest.h>

namespace {

using Location = PrefsID::Location;

class PrefsIDTest : public ::testing::Test {
protected:
    std::string User() const { return root.UserPreferences().string(); }
    std::string Host() const { return root.HostPreferences().string(); }

    // GoogleTest builds a new fixture object for each test, so this member is constructed before a
    // test body runs and destroyed after it.
    DomainsRoot root;
};

// An empty identifier gives kAnyApplication as full ID and an empty path, even when Other is given
// "/some/folder". With an identifier, User and Host keep it bare as full ID, while Sandbox and
// Other put the folder before it: "/a/b" and "com.example.App" become "/a/b/com.example.App".
TEST_F(PrefsIDTest, ConstructorDecidesEveryField) {
    struct Case {
        std::string bundleID;
        Location where;
        std::string folder;
        std::string fullID, title, type, path;
        bool isHost;
    };
    const std::string any = PrefsID::kAnyApplication;
    // The folder a sandbox domain falls back to when none is given; the row with "/given" shows
    // that an explicit folder takes precedence.
    const std::string box = root.ContainerPreferences("com.example.App").string();
    // The last row casts 7 to Location: construction still succeeds, with an empty title, an empty
    // path and "?" as type.
    const Case cases[] = {
        {"", Location::User, "", any, "Global", "User", "", false},
        {"", Location::Host, "", any, "Global (host)", "Host", "", true},
        {"", Location::Sandbox, "", any, "Global", "Sandbox", "", false},
        {"", Location::Other, "/some/folder", any, "Global", "Other", "", false},
        {"com.example.App", Location::User, "", "com.example.App", "com.example.App", "User",
         User(), false},
        {"com.example.App", Location::Host, "", "com.example.App", "com.example.App (Hosts)",
         "Host", Host(), true},
        {"com.example.App", Location::Sandbox, "", box + "/com.example.App",
         "com.example.App (Sandbox)", "Sandbox", box, false},
        {"com.example.App", Location::Sandbox, "/given", "/given/com.example.App",
         "com.example.App (Sandbox)", "Sandbox", "/given", false},
        {"com.example.App", Location::Other, "/a/b", "/a/b/com.example.App",
         "com.example.App (Other)", "Other", "/a/b", false},
        {"com.example.App", static_cast<Location>(7), "", "com.example.App", "", "?", "", false},
    };
    for (const Case& c : cases) {
        const PrefsID id(c.bundleID, c.where, c.folder);
        // Two sandbox rows share both identifier and type, so the folder is needed to tell them
        // apart in a failure message.
        SCOPED_TRACE(c.bundleID + " " + c.type + " " + c.folder);
        EXPECT_EQ(id.BundleID(), c.bundleID);
        EXPECT_EQ(id.FullID(), c.fullID);
        EXPECT_EQ(id.Title(), c.title);
        EXPECT_EQ(id.Type(), c.type);
        EXPECT_EQ(id.Path(), c.path);
        EXPECT_EQ(id.IsHost(), c.isHost);
        EXPECT_EQ(id.Where(), c.where);
    }
}

// The search for the file ignores case and the spelling found on disk replaces the one given. When
// there is no such file, the given spelling stays and construction still succeeds.
TEST_F(PrefsIDTest, TakesTheCaseOfTheFileOnDiskAndStaysEqualToOtherSpellings) {
    DomainsRoot::Touch(root.UserPreferences(), "Com.Example.Mixed.plist");
    const PrefsID found("com.example.MIXED", Location::User, "");
    EXPECT_EQ(found.BundleID(), "Com.Example.Mixed");
    EXPECT_EQ(found.FullID(), "Com.Example.Mixed");
    EXPECT_TRUE(found.FolderItem().Exists());
    // The folder differs here as well as the spelling, and neither breaks equality.
    EXPECT_EQ(found, PrefsID("COM.example.mixed", Location::User, "/elsewhere"));

    const PrefsID missing("com.example.absent", Location::User, "");
    EXPECT_EQ(missing.BundleID(), "com.example.absent");
    EXPECT_FALSE(missing.FolderItem().Exists());
}

TEST_F(PrefsIDTest, ColonInTheIdentifierIsAColonInTheFileName) {
    const auto file = DomainsRoot::Touch(root.UserPreferences(), "com.example:tool.plist");
    const PrefsID id("COM.EXAMPLE:TOOL", Location::User, "");
    EXPECT_EQ(id.BundleID(), "com.example:tool");
    // The path must match the created file exactly, so the colon may not be translated on its way
    // to the file system.
    EXPECT_EQ(id.FolderItem().NativePath(), file.string());
    EXPECT_TRUE(id.FolderItem().Exists());
}

// Two sandbox domains in "/a" and "/b" are equal because folders don't count, but the user and
// host domains of one identifier are different.
TEST_F(PrefsIDTest, EqualityIsBundleIdentifierIgnoringCaseAndLocation) {
    const auto sandboxA =
        std::make_shared<const PrefsID>("com.Example.App", Location::Sandbox, "/a");
    const auto sandboxB =
        std::make_shared<const PrefsID>("COM.example.app", Location::Sandbox, "/b");
    const auto user = std::make_shared<const PrefsID>("com.example.app", Location::User, "");
    const auto host = std::make_shared<const PrefsID>("com.example.app", Location::Host, "");
    // The result is 0 for equal and 1 for different, also against null. It gives no order, so it
    // can't serve for sorting.
    EXPECT_EQ(sandboxA->Operator_Compare(sandboxB), 0);
    EXPECT_EQ(user->Operator_Compare(host), 1);
    EXPECT_EQ(user->Operator_Compare(sandboxA), 1);
    EXPECT_EQ(user->Operator_Compare(nullptr), 1);
    EXPECT_FALSE(*user == *host);
}

TEST_F(PrefsIDTest, ExportAndImportRoundTrip) {
    const PrefsID ids[] = {
        PrefsID("", Location::User, ""),
        PrefsID("", Location::Host, ""),
        PrefsID("com.example.App", Location::User, ""),
        PrefsID("com.example.App", Location::Host, ""),
        PrefsID("com.example.App", Location::Sandbox, ""),
        PrefsID("com.example.App", Location::Other, "/Volumes/Other Disk/Prefs"),
        PrefsID("com.example:tool", Location::User, ""),
    };
    for (const PrefsID& id : ids) {
        SCOPED_TRACE(id.Export());
        const auto back = PrefsID::Import(id.Export());
        // Equality ignores the folder, so a lost path would pass this line; the exported line and
        // the full ID are compared as well to catch it.
        EXPECT_EQ(*back, id);
        EXPECT_EQ(back->Export(), id.Export());
        EXPECT_EQ(back->FullID(), id.FullID());
        EXPECT_EQ(back->Title(), id.Title());
    }
    // The fields are identifier, location number and path. User is 2 and Other is 4, and an empty
    // path still leaves its tab behind.
    EXPECT_EQ(PrefsID("", Location::User, "").Export(), "\t2\t");
    EXPECT_EQ(PrefsID("com.example.App", Location::Other, "/a").Export(), "com.example.App\t4\t/a");
}

// A line with fewer than three fields becomes a User domain, even when its second field is 1. With
// three fields the 1 counts and gives Host, and the empty path is filled with the host folder. A
// fourth field is ignored.
TEST_F(PrefsIDTest, ImportOfShortAndLongLines) {
    struct Case {
        std::string line;
        std::string bundleID;
        Location where;
        std::string path;
    };
    // A location that is no number reads as 0, and -3 is kept as it stands; neither makes the
    // import fail.
    const Case cases[] = {
        {"com.example.App", "com.example.App", Location::User, User()},
        {"com.example.App\t1", "com.example.App", Location::User, User()},
        {"", "", Location::User, ""},
        {"com.example.App\t4\t/a/b\textra", "com.example.App", Location::Other, "/a/b"},
        {"com.example.App\t1\t", "com.example.App", Location::Host, Host()},
        {"com.example.App\tjunk\t/p", "com.example.App", static_cast<Location>(0), "/p"},
        {"com.example.App\t-3\t/p", "com.example.App", static_cast<Location>(-3), "/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto id = PrefsID::Import(c.line);
        EXPECT_EQ(id->BundleID(), c.bundleID);
        EXPECT_EQ(id->Where(), c.where);
        EXPECT_EQ(id->Path(), c.path);
    }
    EXPECT_EQ(PrefsID::Import("x\t-3\t/p")->Type(), "?");
}

TEST_F(PrefsIDTest, IdentifiersThatCouldLeaveTheFolderAreRefused) {
    // The explicit length keeps the NUL and the "b" after it; without it the string would end
    // after "a".
    const std::string refused[] = {
        ".", "..", "a/b", "../../etc/passwd", "/etc/tool", std::string("a\0b", 3), "com.example/"};
    for (const std::string& bundleID : refused) {
        SCOPED_TRACE(bundleID);
        EXPECT_FALSE(PrefsID::IsUsableBundleID(bundleID));
        for (const Location where :
             {Location::User, Location::Host, Location::Sandbox, Location::Other}) {
            // User and Host refuse such identifiers too although their full ID has no folder in
            // it, because their file name is also made from the identifier.
            EXPECT_THROW(PrefsID(bundleID, where, ""), framework::RuntimeException);
        }
        EXPECT_THROW(PrefsID::Import(bundleID + "\t3\t"), framework::RuntimeException);
    }
    // Without a folder, a domain named by its file's path would land at the top of the file
    // system; a damaged recent line such as "id<TAB>4<TAB>" must not reach it.
    EXPECT_THROW(PrefsID("com.example.App", Location::Other, ""), framework::RuntimeException);
    EXPECT_THROW(PrefsID::Import("com.example.App\t4\t"), framework::RuntimeException);
    // An empty identifier is usable since it stands for the global domain.
    EXPECT_TRUE(PrefsID::IsUsableBundleID(""));
    EXPECT_TRUE(PrefsID::IsUsableBundleID("com.example:tool"));
    // Leading dots alone are no reason to refuse: "." and ".." are refused as whole names, not as
    // beginnings.
    EXPECT_TRUE(PrefsID::IsUsableBundleID("...plist"));
}

} // namespace
