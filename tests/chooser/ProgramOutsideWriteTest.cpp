// The program whole beside another program (the defaults tool, run as a process) that rewrites the
// domain it shows in the same second, to a file of the same size whose replacement got the inode
// number of the file it replaced: the file's status stays as it was, so only its bytes tell.
#include "ProgramTestSupport.h"
#include "TestFileClock.h"
#include "ToolRunner.h"
#include "app/App.h"
#include "app/ShellWindows.h"
#include "app/Program.h"

#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <vector>

namespace {

using namespace program_test;

void DefaultsTool(const std::vector<std::string>& arguments) {
    const ToolResult run = runTool(VELLUMARK_DEFAULTS_TOOL, arguments);
    EXPECT_EQ(run.exit_code, 0) << run.error_output;
}

// The text of the key's value cell in the list; "(no row)" when no row shows the key.
std::string ValueCell(const DefaultsListBox& list, const std::string& key) {
    const std::int64_t row = RowOf(list, key);
    return row < 0 ? "(no row)" : list.Cell(row, 2);
}

// Makes the window the active one, after another window was.
void Reactivate(QWidget& window, QWidget& other) {
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(ProgramOutsideWriteTest, ARewriteThatKeepsTheFilesStatusShowsAndIsKept) {
    const TemporaryStoreRoot root;
    CopySampleStore(root);
    const char* const domain = "com.example.Outside";
    const fs::path file = root.UserPreferences() / (std::string(domain) + ".plist");
    DefaultsTool({"write", domain, "k", "-string", "one"});
    DefaultsTool({"write", domain, "other", "-string", "x"});
    // In this process every file shows one whole second, 150 ms ago, and one inode number.
    TestFileClock clock;
    clock.ShowInode(1);

    const ScopedShellWindows restored;
    Program::Prepare();
    std::optional<App> app(std::in_place);
    app->Start({});
    DefaultsWin* const window = OpenFromChooser(domain);
    ASSERT_NE(window, nullptr);
    DefaultsListBox& list = *window->lb();
    ASSERT_EQ(ValueCell(list, "k"), "one");

    const std::size_t size = Text(file).size();
    DefaultsTool({"write", domain, "k", "-string", "two"});
    ASSERT_EQ(Text(file).size(), size) << "the same size";
    QWidget other;
    ASSERT_NO_FATAL_FAILURE(Reactivate(*window, other));
    EXPECT_EQ(ValueCell(list, "k"), "two") << "the activation shows the other program's value";

    // An edit in the window, after another rewrite of the same kind, keeps the other's value too.
    DefaultsTool({"write", domain, "k", "-string", "six"});
    QLineEdit* const editor = EditorOpenedBy(list, RowOf(list, "other"), Qt::Key_Space);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "y");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(app->Quit());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    const ToolResult read = runTool(VELLUMARK_DEFAULTS_TOOL, {"read", domain});
    EXPECT_NE(read.output.find("k = six;"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("other = y;"), std::string::npos) << read.output;
}

} // namespace
