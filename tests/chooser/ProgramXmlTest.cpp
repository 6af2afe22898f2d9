// The program whole with an XML domain: control characters pasted into a value leave a file that
// other programs read (Python's plistlib here), never one every other parser refuses.
#include "ProgramTestSupport.h"
#include "app/App.h"
#include "app/Program.h"
#include "app/ShellWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTreeView>

#include <cstdlib>
#include <optional>

namespace {

using namespace program_test;

TEST(ProgramXmlTest, ControlCharactersPastedIntoAnXmlDomainLeaveAFileOtherProgramsRead) {
    // Written raw into the XML file, they made every other parser refuse the whole file.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    }
    const TemporaryStoreRoot root;
    CopySampleStore(root);
    const fs::path file = root.UserPreferences() / "com.vellumark.Sample.plist";
    const fs::path original = root.Root() / "original.plist";
    fs::copy_file(file, original);

    const ScopedShellWindows restored;
    Program::Prepare();
    std::optional<App> app(std::in_place);
    app->Start({});
    DefaultsWin* const window = OpenFromChooser("vellumark.sam");
    ASSERT_NE(window, nullptr);
    DefaultsListBox& list = *window->lb();
    QLineEdit* const editor = EditorOpenedBy(list, RowOf(list, "Greeting"), Qt::Key_Space);
    ASSERT_NE(editor, nullptr);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("a\x01"
                                                            "b\x1B"
                                                            "c"));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(app->Quit());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();

    // plistlib reads the file as the sample with the new greeting, nothing else changed.
    const std::string command = "python3 -c 'import plistlib, sys; "
                                "expected = plistlib.load(open(sys.argv[1], \"rb\")); "
                                "expected[\"Greeting\"] = \"a\\x01b\\x1bc\"; "
                                "sys.exit(plistlib.load(open(sys.argv[2], \"rb\")) != expected)' " +
                                original.string() + " " + file.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << Text(file);
    EXPECT_EQ(Text(file).substr(0, 8), "bplist00");
}

} // namespace
