// The program whole beside another program that writes the same domain (the defaults tool, run
// as a process): undo, redo and a nested edit keep what the other program wrote.
#include "ProgramTestSupport.h"
#include "ToolRunner.h"
#include "app/App.h"
#include "app/Program.h"
#include "app/ShellWindows.h"
#include "framework/ui/MenuLayer.h"

#include <QLineEdit>
#include <QTreeView>

#include <optional>
#include <vector>

namespace {

using namespace program_test;

// In the domain's window: the row whose key is key, Space to edit its value, the text over the
// value, Return. False when no editor opened.
bool TypeValue(DefaultsListBox& list, const std::string& key, const char* text) {
    QLineEdit* const editor = EditorOpenedBy(list, RowOf(list, key), Qt::Key_Space);
    if (editor == nullptr) {
        ADD_FAILURE() << "no editor on " << key;
        return false;
    }
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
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

// The defaults tool run as another program on the same store.
void DefaultsTool(const std::vector<std::string>& arguments) {
    const ToolResult run = runTool(VELLUMARK_DEFAULTS_TOOL, arguments);
    EXPECT_EQ(run.exit_code, 0) << run.error_output;
}

TEST_F(ProgramUndoTest, UndoRedoAndANestedEditKeepWhatAnotherProgramWroteMeanwhile) {
    DefaultsWin* const window = OpenFromChooser("vellumark.sam");
    ASSERT_NE(window, nullptr);
    DefaultsListBox& list = *window->lb();
    const auto shortcut = [&](QKeySequence keys) {
        list.setFocus();
        EXPECT_TRUE(framework::MenuLayer::Instance().HandleShortcut(keys, window));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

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

} // namespace
