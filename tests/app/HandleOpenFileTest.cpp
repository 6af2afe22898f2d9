// What a file handed to the program opens: preference files by their folder, application bundles
// by their identifier, and the refusals (a beep; a message for a property list elsewhere).
#include "ShellFixture.h"

#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;
using vmtest::ShellTest;

// The entry goes into the dictionary as it stands, unescaped, so it must be valid XML. With "" the
// dictionary still parses and holds just CFBundleName, which is how a bundle without an identifier
// is made.
std::string InfoXML(const std::string& identifierEntry) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
           identifierEntry + "<key>CFBundleName</key><string>Tool</string></dict></plist>\n";
}

std::string IdentifierEntry(const std::string& identifier) {
    return "<key>CFBundleIdentifier</key><string>" + identifier + "</string>";
}

// Gets the binary form by a round trip: the XML is parsed into a property list, which is then
// written out again as binary. No result is checked for null, so the text has to be a valid
// property list.
std::string Binary(const std::string& xml) {
    const cf::Owned<CFDataRef> data(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size())));
    const cf::Owned<CFPropertyListRef> value(
        CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
    const cf::Owned<CFDataRef> binary(CFPropertyListCreateData(
        nullptr, value.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    // The length is passed because binary data can contain zero bytes, where a string built from
    // the pointer alone would end.
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(binary.get())),
                       static_cast<std::size_t>(CFDataGetLength(binary.get())));
}

class HandleOpenFileTest : public ShellTest {
protected:
    // Runs anew for every test, after the base class has made the store root and the path members
    // below have been set from it.
    HandleOpenFileTest() {
        const std::string plist = EmptyPlist();
        WriteFile(user / "com.example.User.plist", plist);
        WriteFile(host / "com.example.Host.plist", plist);
        WriteFile(root.ContainerPreferences("com.example.Sand") / "com.example.Sand.plist", plist);
        // Lies in the same container folder as the file above, but its name is not the
        // container's. That difference alone turns an opened domain into a refusal.
        WriteFile(root.ContainerPreferences("com.example.Sand") / "com.example.Stray.plist", plist);
        WriteFile(user / "com.example.Upper.PLIST", plist);
        WriteFile(desktop / "com.example.Desk.plist", plist);
        WriteFile(user / "notes.txt", "text");
        fs::create_directories(user / "Folder");
        // The link lies on the Desktop, where an ordinary property list is refused, so opening it
        // shows that the target's folder decides and not the link's.
        fs::create_symlink(user / "com.example.User.plist", desktop / "link.plist");
        WriteFile(user / "ByHost" / "com.example.ByHost.plist", plist);
        WriteFile(library / "PreferencesOld" / "com.example.Old.plist", plist);
        WriteFile(library / "com.example.Up.plist", plist);
        // The whole name is the suffix, so nothing is left to serve as an identifier.
        WriteFile(user / ".plist", plist);
        WriteFile(user / "com.example.Binary.plist", plist);
        // The same identifier in two folders forces a choice when a bundle names it.
        WriteFile(user / "com.example.Two.plist", plist);
        WriteFile(host / "com.example.Two.plist", plist);

        MakeApp("Xml.app", InfoXML(IdentifierEntry("com.example.User")));
        MakeApp("Binary.app", Binary(InfoXML(IdentifierEntry("com.example.Binary"))));
        MakeApp("None.app", InfoXML(IdentifierEntry("com.example.None")));
        MakeApp("Two.app", InfoXML(IdentifierEntry("com.example.Two")));
        MakeApp("NoID.app", InfoXML(""));
        MakeApp("Empty.app", InfoXML(IdentifierEntry("")));
        // Appended unchecked to a folder's path, this identifier would lead out of that folder
        // through its .. steps.
        MakeApp("Climb.app",
                InfoXML(IdentifierEntry("../../../../../Library/Preferences/com.example.Host")));
        MakeApp("Slash.app", InfoXML(IdentifierEntry("com.example/User")));
        MakeApp("Dots.app", InfoXML(IdentifierEntry("..")));
        // One byte more than the 255 that common file systems allow for a file name, even before a
        // suffix is added.
        MakeApp("Long.app", InfoXML(IdentifierEntry(std::string(256, 'a'))));
        fs::create_directories(apps / "Bare.app");
        WriteFile(apps / "File.app", "not a folder");
    }

    void MakeApp(const std::string& name, const std::string& info) {
        WriteFile(apps / name / "Contents" / "Info.plist", info);
    }

    // A QPointer turns null once its window is gone, and deleting null does nothing, so windows
    // closed earlier do no harm. Clearing the list afterwards makes OpenedTitles report the next
    // case alone.
    void CloseAll() {
        for (const QPointer<vmtest::FakeDomainWindow>& window : opened) {
            delete window.data();
        }
        opened.clear();
    }

    // These initialisers read root, a member of the base class, which is complete before they run.
    // The constructor body can therefore use the paths.
    const fs::path user = root.UserPreferences();
    const fs::path host = root.HostPreferences();
    const fs::path library = root.Home() / "Library";
    const fs::path desktop = root.Home() / "Desktop";
    const fs::path apps = root.Root() / "Applications";
};

TEST_F(HandleOpenFileTest, EachKindOfFileOpensItsDomainOrIsRefused) {
    struct Case {
        const char* what;
        fs::path path;
        std::string opens; // the title of the opened domain; "" for none
        int beeps;
        bool message;
        // How often the choice dialog must be asked. Rows that leave it out expect no question.
        std::size_t choices = 0;
    };
    // Refusals come in two forms: a property list in the wrong place gives a beep and the message,
    // while anything else unusable gives the beep alone. A bundle with a usable identifier but no
    // preference file is neither: no window, no beep, no message.
    const Case cases[] = {
        {"user file", user / "com.example.User.plist", "com.example.User", 0, false},
        {"host file", host / "com.example.Host.plist", "com.example.Host (Hosts)", 0, false},
        {"container file", root.ContainerPreferences("com.example.Sand") / "com.example.Sand.plist",
         "com.example.Sand (Sandbox)", 0, false},
        {"other name in a container",
         root.ContainerPreferences("com.example.Sand") / "com.example.Stray.plist", "", 1, true},
        {"upper-case suffix", user / "com.example.Upper.PLIST", "com.example.Upper", 0, false},
        {"Desktop", desktop / "com.example.Desk.plist", "", 1, true},
        {"text file", user / "notes.txt", "", 1, false},
        {"plain folder", user / "Folder", "", 1, false},
        {"symbolic link to a user file", desktop / "link.plist", "com.example.User", 0, false},
        {"subfolder ByHost", user / "ByHost" / "com.example.ByHost.plist", "", 1, true},
        {"PreferencesOld", library / "PreferencesOld" / "com.example.Old.plist", "", 1, true},
        {"..", user.string() + "/../com.example.Up.plist", "", 1, true},
        {".plist alone", user / ".plist", "", 1, false},
        {"bundle, XML Info.plist", apps / "Xml.app", "com.example.User", 0, false},
        {"bundle, binary Info.plist", apps / "Binary.app", "com.example.Binary", 0, false},
        {"bundle found in no folder", apps / "None.app", "", 0, false},
        {"bundle found in two folders", apps / "Two.app", "com.example.Two (Hosts)", 0, false, 1},
        {"bundle without identifier", apps / "NoID.app", "", 1, false},
        {"bundle with an empty identifier", apps / "Empty.app", "", 1, false},
        {"bundle identifier climbing out", apps / "Climb.app", "", 1, false},
        {"bundle identifier with /", apps / "Slash.app", "", 1, false},
        {"bundle identifier ..", apps / "Dots.app", "", 1, false},
        {"bundle identifier of 256 bytes", apps / "Long.app", "", 1, false},
        {"folder without Info.plist", apps / "Bare.app", "", 1, false},
        {".app that is a file", apps / "File.app", "", 1, false},
    };
    // The fixture's default of -1 makes the fake dialog return null, as if cancelled. An answer of
    // 1 needs at least two offered domains, since the fake looks it up with at(), which throws
    // beyond the end.
    choiceAnswer = 1; // the second folder of com.example.Two: the host-wide one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One App and one set of recorders serve all rows. Without this clearing, a beep or box
        // from one row would be counted in the next.
        CloseAll();
        beeps = 0;
        boxes.clear();
        choices.clear();
        app.HandleOpenFile(framework::FolderItem(c.path));
        // Comparing the whole list also catches a second window opened by mistake, not just a
        // wrong title.
        EXPECT_EQ(OpenedTitles(),
                  c.opens.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opens});
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(boxes, c.message ? QStringList{App::kOutsidePreferencesMessage} : QStringList{});
        EXPECT_EQ(choices.size(), c.choices);
    }
}

TEST_F(HandleOpenFileTest, TheDomainKeepsTheFoldersOwnNameAndTheRefusalSaysWhy) {
    // Opened through the Desktop link, the domain must still report the user's preferences folder
    // and the identifier from the target's name, not "link".
    app.HandleOpenFile(framework::FolderItem(desktop / "link.plist"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->ID()->Where(), PrefsID::Location::User);
    EXPECT_EQ(opened[0]->ID()->Path(), user.string());
    EXPECT_EQ(opened[0]->ID()->FullID(), "com.example.User");

    app.HandleOpenFile(framework::FolderItem(desktop / "com.example.Desk.plist"));
    // value(0) gives an empty string when no box was shown, so a missing message fails the test
    // without an invalid access. The text is spelled out here because the table test compares the
    // box only with the program's own constant.
    EXPECT_EQ(boxes.value(0).toStdString(),
              "To avoid unwanted side effects, Vellumark only opens preferences of plist files "
              "residing in a Preferences folder.\n\nTo edit genuine plist files, use a "
              "property-list editor.");
}

TEST_F(HandleOpenFileTest, AStoreRootReachedThroughALinkOpensItsFiles) {
    // The link is made beside the root and named after it: a root folder abc gets abc-link.
    const fs::path link = root.Root().parent_path() / (root.Root().filename().string() + "-link");
    fs::create_directory_symlink(root.Root(), link);
    // The variable is changed before the search is reset, and both come before the first file is
    // opened. The paths expected below, which begin with the link, depend on this.
    setenv("VELLUMARK_ROOT", link.c_str(), 1);
    PrefsFileSearch::ResetForTests();
    // Keeps the part of the path below the root and puts it behind the link: root/a/b becomes
    // link/a/b. Both spellings then name one file.
    const fs::path userThroughLink =
        link / fs::relative(user, root.Root()) / "com.example.User.plist";
    // Whether the file is named by its real path or through the link, the domain's path must use
    // the link, because that is the configured root.
    for (const fs::path& path : {user / "com.example.User.plist", userThroughLink}) {
        CloseAll();
        app.HandleOpenFile(framework::FolderItem(path));
        ASSERT_EQ(opened.size(), 1u) << path;
        EXPECT_EQ(opened[0]->ID()->Path(), (link / fs::relative(user, root.Root())).string());
    }
    EXPECT_EQ(beeps, 0);
    // Removes the link itself; the folder it points to stays.
    fs::remove(link);
}

} // namespace
