// Which file a domain's values land in, for every kind of domain name and both scopes, and which
// names are refused.
#include "StoreTestSupport.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

// Sets a key through TestDomain or the CFPreferences functions, synchronises, then looks at the
// file system to see where the value landed. Files are parsed with the codec alone, so values the
// store holds in memory cannot answer for the disk. The fixture adds two helpers to the root that
// StoreTest makes: one puts run-time paths into the case tables, the other lists the plist files
// below the root. The refusal tests use the same tools to show that nothing was created.
class LayoutTest : public StoreTest {
protected:
    // "$ROOT" and "$HOME" stand for the test's root and home.
    std::string Expand(std::string text) const {
        for (const auto& [mark, value] : {std::pair{std::string("$ROOT"), mRoot.Root().string()},
                                          std::pair{std::string("$HOME"), mRoot.Home().string()}}) {
            // The search restarts from the beginning after each replacement, so a mark may occur
            // more than once. The loop ends only if the value put in does not contain the mark
            // itself. With root /r, "$ROOT/a/../b" becomes "/r/a/../b", its dots kept for the
            // store to judge.
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
                text.replace(at, mark.size(), value);
            }
        }
        return text;
    }

    // The order is whatever the directory walk gives, so compare the result with an empty or
    // one-element list.
    std::vector<std::filesystem::path> PlistFilesUnderRoot() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mRoot.Root())) {
            // Looks for the text anywhere in the path, not just at its end, so a leftover with a
            // suffix after ".plist" counts too.
            if (entry.path().string().find(".plist") != std::string::npos) {
                files.push_back(entry.path());
            }
        }
        return files;
    }
};

struct LayoutCase {
    const char* what;
    const char* domain;
    bool host;
    const char* file; // "" when the name is refused
};

TEST_F(LayoutTest, EachDomainAndScopeLandsInItsFile) {
    // A plain name gains ".plist" in its scope's folder, and an absolute path below the root just
    // gains ".plist". The two kCF names are passed as text, so the store has to recognise them by
    // content.
    const std::vector<LayoutCase> cases = {
        {"name, user", "com.example.App", false, "$HOME/Library/Preferences/com.example.App.plist"},
        {"name, host", "com.example.App", true, "$ROOT/Library/Preferences/com.example.App.plist"},
        {"global, user", "kCFPreferencesAnyApplication", false,
         "$HOME/Library/Preferences/.GlobalPreferences.plist"},
        {"global, host", "kCFPreferencesAnyApplication", true,
         "$ROOT/Library/Preferences/.GlobalPreferences.plist"},
        {"own domain", "kCFPreferencesCurrentApplication", false,
         "$HOME/Library/Preferences/com.vellumark.Vellumark.plist"},
        {"container", "$HOME/Library/Containers/com.example.Sand/Data/Library/Preferences/com.ex",
         false, "$HOME/Library/Containers/com.example.Sand/Data/Library/Preferences/com.ex.plist"},
        {"absolute path ignores the scope", "$ROOT/Elsewhere/dom", true,
         "$ROOT/Elsewhere/dom.plist"},
        {"colon and blank", "com.example:odd one", false,
         "$HOME/Library/Preferences/com.example:odd one.plist"},
        {"non-ASCII", "org.caf\xc3\xa9", false, "$HOME/Library/Preferences/org.caf\xc3\xa9.plist"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TestDomain domain(Expand(c.domain), c.host);
        domain.Set("k", num(7).get());
        EXPECT_TRUE(domain.Sync());
        const std::filesystem::path file = Expand(c.file);
        EXPECT_TRUE(HasKey(ReadPlistFile(file).get(), "k")) << file;
        // Equality with a one-element list shows that the file is there and that the other scope's
        // folder got none. User files are found as well because the home lies below the root.
        EXPECT_EQ(PlistFilesUnderRoot(), std::vector<std::filesystem::path>{file});
        // Without this, the next row would find two files.
        std::filesystem::remove(file);
    }
}

TEST_F(LayoutTest, RefusedNamesReadNothingAndWriteNothing) {
    // For root /r this is /r-outside: a sibling that a plain text prefix comparison would take for
    // a path inside the root.
    const std::filesystem::path outside = mRoot.Root().string() + "-outside";
    std::filesystem::create_directories(outside);
    // Makes $ROOT/link/dom look as if it lay below the root although it leads out of it.
    std::filesystem::create_directory_symlink(outside, mRoot.Root() / "link");
    // Dots are refused even where the resolved path would stay inside, as $ROOT/a/../b does.
    const std::vector<std::string> names = {
        "",
        ".",
        "..",
        "a/b",
        "relative/../x",
        "/tmp/vm-store-outside-the-root",
        Expand("$ROOT/../escape"),
        Expand("$ROOT/a/../b"),
        Expand("$ROOT/a/./b"),
        Expand("$ROOT/dir/"),
        Expand("$ROOT/link/dom"),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const bool host : {false, true}) {
            const TestDomain domain(name, host);
            domain.Set("k", num(1).get());
            // The value is not even held in memory, whereas an accepted domain shows a set before
            // it is synchronised.
            EXPECT_EQ(domain.Copy("k").get(), nullptr);
            EXPECT_EQ(domain.Keys().get(), nullptr);
            EXPECT_FALSE(domain.Sync());
        }
    }
    // The explicit length keeps all three bytes; from the literal alone the string would end at
    // "a".
    const TestDomain nul(std::string("a\0b", 3));
    nul.Set("k", num(1).get());
    EXPECT_FALSE(nul.Sync());
    EXPECT_TRUE(PlistFilesUnderRoot().empty());
    // The walk below the root does not follow directory links, so a file written through "link"
    // has to be looked for here.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    std::filesystem::remove_all(outside);
}

TEST_F(LayoutTest, MovingTheRootMovesTheDomain) {
    const TestDomain domain("com.example.App");
    domain.Set("k", num(1).get());
    ASSERT_TRUE(domain.Sync());
    const TemporaryStoreRoot other; // the same name now names a file under another root
    // The TestDomain holds just a name and a scope, so it is the store that must not answer with
    // the 1 set under the first root.
    EXPECT_EQ(domain.Copy("k").get(), nullptr);
    domain.Set("k", num(2).get());
    ASSERT_TRUE(domain.Sync());
    EXPECT_TRUE(
        HasKey(ReadPlistFile(other.UserPreferences() / "com.example.App.plist").get(), "k"));
}

// The name is acceptable when the value is set and leads outside by the time of the synchronise,
// so judging the path once, at first use, is not enough.
TEST_F(LayoutTest, APathThatLeavesTheRootLaterIsNotWritten) {
    const std::filesystem::path outside = mRoot.Root().string() + "-elsewhere";
    std::filesystem::create_directories(outside);
    const std::filesystem::path folder = mRoot.Root() / "Folder";
    std::filesystem::create_directories(folder);
    const TestDomain domain((folder / "dom").string());
    domain.Set("k", num(1).get());
    // Works on an empty folder only, so it relies on Set having written nothing there.
    std::filesystem::remove(folder);
    std::filesystem::create_directory_symlink(outside, folder);
    EXPECT_FALSE(domain.Sync());
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    std::filesystem::remove_all(outside);
}

// TestDomain cannot express this pair of user and host, hence the direct calls.
TEST_F(LayoutTest, CurrentUserOnTheCurrentHostIsNotKept) {
    const auto key = str("k");
    const auto domain = str("com.example.App");
    CFPreferencesSetValue(key.get(), num(1).get(), domain.get(), kCFPreferencesCurrentUser,
                          kCFPreferencesCurrentHost);
    EXPECT_EQ(CFPreferencesCopyValue(key.get(), domain.get(), kCFPreferencesCurrentUser,
                                     kCFPreferencesCurrentHost),
              nullptr);
    EXPECT_FALSE(CFPreferencesSynchronize(domain.get(), kCFPreferencesCurrentUser,
                                          kCFPreferencesCurrentHost));
    EXPECT_TRUE(PlistFilesUnderRoot().empty());
}

TEST_F(LayoutTest, AnyUserOnAnyHostSharesTheHostFolder) {
    const auto key = str("k");
    const auto domain = str("com.example.App");
    CFPreferencesSetValue(key.get(), num(1).get(), domain.get(), kCFPreferencesAnyUser,
                          kCFPreferencesAnyHost);
    EXPECT_TRUE(
        CFPreferencesSynchronize(domain.get(), kCFPreferencesAnyUser, kCFPreferencesAnyHost));
    EXPECT_TRUE(
        HasKey(ReadPlistFile(mRoot.HostPreferences() / "com.example.App.plist").get(), "k"));
}

TEST_F(LayoutTest, AFileNamedInAnotherCaseIsTheDomainsFile) {
    const std::filesystem::path file = mRoot.UserPreferences() / "Com.Example.APP.plist";
    WritePlistFile(file, Dict({{"old", num(1).get()}}).get());
    const TestDomain domain("com.example.app");
    EXPECT_NE(domain.Copy("old").get(), nullptr);
    domain.Set("new", num(2).get());
    ASSERT_TRUE(domain.Sync());
    // A single entry in the old spelling shows that the existing file was updated and no
    // com.example.app.plist was made beside it.
    EXPECT_EQ(FolderEntries(mRoot.UserPreferences()), std::vector<std::string>{file.filename()});
    EXPECT_TRUE(HasKey(ReadPlistFile(file).get(), "new"));
}

// The different keys tell which file was read, and that the two are not merged. Where the file
// system ignores case, the second write replaces the first file's content and both expectations
// still hold.
TEST_F(LayoutTest, AnExactNameWinsOverOneInAnotherCase) {
    WritePlistFile(mRoot.UserPreferences() / "COM.EXAMPLE.APP.plist",
                   Dict({{"upper", num(1).get()}}).get());
    WritePlistFile(mRoot.UserPreferences() / "com.example.app.plist",
                   Dict({{"exact", num(1).get()}}).get());
    const TestDomain domain("com.example.app");
    EXPECT_NE(domain.Copy("exact").get(), nullptr);
    EXPECT_EQ(domain.Copy("upper").get(), nullptr);
}

TEST_F(LayoutTest, TheApplicationFunctionsUseTheUsersFolder) {
    const auto key = str("k");
    CFPreferencesSetAppValue(key.get(), num(3).get(), kCFPreferencesCurrentApplication);
    EXPECT_TRUE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    // Set under the constant and read by the spelled-out name: both must reach one domain.
    const Owned<CFPropertyListRef> value(
        CFPreferencesCopyAppValue(key.get(), str("com.vellumark.Vellumark").get()));
    EXPECT_TRUE(CFEqual(value.get(), num(3).get()));
    EXPECT_TRUE(HasKey(
        ReadPlistFile(mRoot.UserPreferences() / "com.vellumark.Vellumark.plist").get(), "k"));
}

TEST_F(LayoutTest, ADomainThatLivesOnlyInAContainerIsReadAndWrittenThere) {
    // Listed from the container, so read and written there, as a sandboxed application's is.
    const std::filesystem::path own =
        mRoot.ContainerPreferences("com.example.Notes") / "com.example.Notes.plist";
    // This container is named after another application, so the file cannot be found by deriving
    // the container from the domain's name.
    const std::filesystem::path shared =
        mRoot.ContainerPreferences("com.example.Host") / "com.example.Shared.plist";
    WritePlistFile(own, Dict({{"old", num(1).get()}}).get());
    WritePlistFile(shared, Dict({{"old", num(1).get()}}).get());
    for (const auto& [name, file] :
         {std::pair{"com.example.Notes", own}, std::pair{"com.example.Shared", shared}}) {
        SCOPED_TRACE(name);
        const TestDomain domain(name);
        EXPECT_NE(domain.Copy("old").get(), nullptr);
        domain.Set("new", num(2).get());
        ASSERT_TRUE(domain.Sync()) << domain.Failure();
        EXPECT_TRUE(HasKey(ReadPlistFile(file).get(), "new"));
    }
    EXPECT_FALSE(std::filesystem::exists(mRoot.UserPreferences()));
    // A file of the user's own folder comes first; a new domain is made there.
    _CFPreferencesResetForTests();
    // The domain now has a file in both places, and the key "user" tells which one was read.
    WritePlistFile(mRoot.UserPreferences() / "com.example.Notes.plist",
                   Dict({{"user", num(1).get()}}).get());
    EXPECT_NE(TestDomain("com.example.Notes").Copy("user").get(), nullptr);
    const TestDomain fresh("com.example.Fresh");
    fresh.Set("k", num(1).get());
    ASSERT_TRUE(fresh.Sync());
    EXPECT_TRUE(std::filesystem::exists(mRoot.UserPreferences() / "com.example.Fresh.plist"));
}

TEST_F(LayoutTest, AStoreRootThatDoesNotExistIsRefusedNotMade) {
    const std::filesystem::path missing = mRoot.Root() / "no" / "such" / "root";
    setenv("VELLUMARK_ROOT", missing.c_str(), 1);
    const TestDomain domain("com.example.App");
    domain.Set("k", num(1).get());
    EXPECT_FALSE(domain.Sync());
    EXPECT_THAT(domain.Failure(), testing::HasSubstr(missing.string() + " does not exist"));
    // Checks the topmost missing folder, which would exist if even part of the path had been made.
    EXPECT_FALSE(std::filesystem::exists(mRoot.Root() / "no"));
    // The environment belongs to the process and outlives this test. The checks above are EXPECTs,
    // so a failed one still reaches this line.
    setenv("VELLUMARK_ROOT", mRoot.Root().c_str(), 1);
}

} // namespace
