// The program whole beside another program that writes the same domain (the defaults tool, run
// as a process): undo, redo and a nested edit keep what the other program wrote.
#include "ProgramTestSupport.h"
#include "ToolRunner.h"
#include "app/App.h"
#include "app/Program.h"
#include "app/ShellWindows.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"

#include <QLineEdit>
#include <QTreeView>

#include <optional>
#include <vector>

namespace {

using namespace program_test;

// In the domain's window: the row, Space to edit its value, the text over the value, Return.
// False when no editor opened.
bool TypeValueInRow(DefaultsListBox& list, std::int64_t row, const char* text) {
    QLineEdit* const editor = EditorOpenedBy(list, row, Qt::Key_Space);
    if (editor == nullptr) {
        ADD_FAILURE() << "no editor on row " << row;
        return false;
    }
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

// The same for the row whose key is key.
bool TypeValue(DefaultsListBox& list, const std::string& key, const char* text) {
    return TypeValueInRow(list, RowOf(list, key), text);
}

// The program started on a copy of the sample store; file is the sample domain's.
class ProgramUndoTest : public ::testing::Test {
protected:
    ProgramUndoTest() {
        CopySampleStore(root);
        Program::Prepare();
        app.emplace();
        app->Start({});
    }
    // Quits as Ctrl+Q does, and the program's objects go.
    void Quit() {
        ASSERT_TRUE(app->Quit());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }

    const TemporaryStoreRoot root;
    const fs::path file = root.UserPreferences() / "com.vellumark.Sample.plist";
    const ScopedShellWindows restored;
    std::optional<App> app;
};

// Ctrl and a key to the window's list, as a menu shortcut, and the passes of the event loop that
// follow.
void Shortcut(DefaultsWin& window, QKeySequence keys) {
    window.lb()->setFocus();
    EXPECT_TRUE(framework::MenuLayer::Instance().HandleShortcut(keys, &window));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The defaults tool run as another program on the same store.
void DefaultsTool(const std::vector<std::string>& arguments) {
    const ToolResult run = runTool(VELLUMARK_DEFAULTS_TOOL, arguments);
    EXPECT_EQ(run.exit_code, 0) << run.error_output;
}

TEST_F(ProgramUndoTest, UndoRedoAndANestedEditKeepWhatAnotherProgramWroteMeanwhile) {
    DefaultsWin* const window = OpenFromChooser("vellumark.sam");
    ASSERT_NE(window, nullptr);
    DefaultsListBox& list = *window->lb();
    const auto shortcut = [&](QKeySequence keys) { Shortcut(*window, keys); };

    // A value set, a key written by another program, Ctrl+Z and Ctrl+Shift+Z.
    ASSERT_TRUE(TypeValue(list, "Greeting", "Set in the window"));
    DefaultsTool({"write", "com.vellumark.Sample", "ExtAfter", "-string", "x"});
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_NE(Text(file).find("<string>Hello, preferences!</string>"), std::string::npos);
    EXPECT_NE(Text(file).find("<key>ExtAfter</key>"), std::string::npos) << "undo kept it";
    EXPECT_GE(RowOf(list, "ExtAfter"), 0) << "and the window shows it";
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_NE(Text(file).find("<string>Set in the window</string>"), std::string::npos);
    EXPECT_NE(Text(file).find("<key>ExtAfter</key>"), std::string::npos) << "redo kept it";

    // While the window shows Window, another program adds to it; then Window › Frame is edited.
    list.SetExpanded(RowOf(list, "Window"), true);
    DefaultsTool(
        {"write", "com.vellumark.Sample", "Window", "-dict-add", "AddedByApp", "-bool", "YES"});
    ASSERT_TRUE(TypeValue(list, "Frame", "{{0, 0}, {800, 600}}"));

    ASSERT_NO_FATAL_FAILURE(Quit());
    const std::string written = Text(file);
    EXPECT_NE(written.find("<key>AddedByApp</key>"), std::string::npos) << written;
    EXPECT_NE(written.find("<string>{{0, 0}, {800, 600}}</string>"), std::string::npos) << written;
    EXPECT_NE(written.find("<key>Splits</key>"), std::string::npos) << "nothing else lost";
    EXPECT_NE(written.find("<key>ExtAfter</key>"), std::string::npos);
    EXPECT_NE(written.find("<string>Set in the window</string>"), std::string::npos);
}

TEST_F(ProgramUndoTest, AnEditAndAnUndoReachOnlyWhatTheUserChoseWhileAnotherProgramWrites) {
    DefaultsWin* const window = OpenFromChooser("vellumark.sam");
    ASSERT_NE(window, nullptr);
    DefaultsListBox& list = *window->lb();
    std::vector<std::string> refusals;
    framework::ScopedServices fake;
    fake->visualBell = [&](const QString& reason) { refusals.push_back(reason.toStdString()); };
    list.SetExpanded(RowAtPath(list, "Window"), true);
    list.SetExpanded(RowAtPath(list, "RecentFiles"), true);

    // A nested value changed, another program adds beside it, Ctrl+Z: only the value goes back.
    ASSERT_TRUE(TypeValueInRow(list, RowAtPath(list, "Window\tFrame"), "{{1, 2}, {3, 4}}"));
    DefaultsTool({"write", "com.vellumark.Sample", "Window", "-dict-add", "y", "OUTSIDE"});
    Shortcut(*window, QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_NE(Text(file).find("<string>{{120, 80}, {900, 640}}</string>"), std::string::npos);
    EXPECT_NE(Text(file).find("<string>OUTSIDE</string>"), std::string::npos) << "undo kept it";
    EXPECT_EQ(Text(file).find("{{1, 2}, {3, 4}}"), std::string::npos);

    // Another program puts an element in front: the row that showed Plan.md names another one.
    DefaultsTool({"write", "com.vellumark.Sample", "RecentFiles", "-array", "new",
                  "~/Documents/Notes.txt", "~/Documents/Plan.md"});
    refusals.clear();
    ASSERT_TRUE(TypeValueInRow(list, RowAtPath(list, "RecentFiles\t1"), "typed"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(file).find("<string>typed</string>"), std::string::npos) << "nothing written";
    EXPECT_NE(Text(file).find("<string>~/Documents/Notes.txt</string>"), std::string::npos);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("\"RecentFiles \u203A 1\" no longer holds what the window showed"),
              std::string::npos)
        << refusals[0];

    // Another program makes a dictionary an array: its key is read as no index.
    DefaultsTool({"write", "com.vellumark.Sample", "Window", "-array", "keep0", "keep1"});
    refusals.clear();
    ASSERT_TRUE(TypeValueInRow(list, RowAtPath(list, "Window\tFrame"), "typed"));
    QCoreApplication::processEvents();
    EXPECT_NE(Text(file).find("<string>keep0</string>"), std::string::npos) << "nothing written";
    EXPECT_EQ(Text(file).find("<string>typed</string>"), std::string::npos);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("\"Window \u203A Frame\" is no longer in the domain"),
              std::string::npos)
        << refusals[0];
    ASSERT_NO_FATAL_FAILURE(Quit());
}

} // namespace
