// The program whole with its list sorted by the Value column: a nested value edited in the window
// and a container expanded by hand stand where a rebuild puts them. The domain is written by
// another program, the defaults tool, run as a process.
#include "ExpandByHand.h"
#include "ProgramTestSupport.h"
#include "ToolRunner.h"
#include "app/App.h"
#include "app/ShellWindows.h"
#include "app/Program.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include <optional>
#include <vector>

namespace {

using namespace program_test;
using Keys = std::vector<std::string>;

void DefaultsTool(const std::vector<std::string>& arguments) {
    const ToolResult run = runTool(VELLUMARK_DEFAULTS_TOOL, arguments);
    EXPECT_EQ(run.exit_code, 0) << run.error_output;
}

// The key column of the rows directly inside the entry at keyPath, top to bottom.
Keys ChildKeys(DefaultsListBox& list, const std::string& keyPath) {
    Keys keys;
    const std::int64_t parent = RowAtPath(list, keyPath);
    for (std::int64_t row = parent + 1;
         parent >= 0 && row < list.ListCount() && list.RowDepth(row) > list.RowDepth(parent);
         ++row) {
        if (list.RowDepth(row) == list.RowDepth(parent) + 1) {
            keys.push_back(list.Cell(row, 0));
        }
    }
    return keys;
}

TEST(ProgramSortTest, SortedByValueANestedEditAndAHandExpansionKeepTheOrderOfARebuild) {
    const TemporaryStoreRoot root;
    CopySampleStore(root);
    const std::string domain = "com.vellumark.Sorted";
    DefaultsTool({"write", domain, "gamma", "-dict", "a", "zzz", "b", "aaa", "c", "mmm"});
    DefaultsTool({"write", domain, "list", "-array", "zzz", "aaa", "mmm"});

    const ScopedShellWindows restored;
    Program::Prepare();
    std::optional<App> app(std::in_place);
    app->Start({});
    DefaultsWin* const window = OpenFromChooser("vellumark.sorted");
    ASSERT_NE(window, nullptr);
    DefaultsListBox& list = *window->lb();

    // A click on the Value header.
    list.SyncView();
    QHeaderView* const header = list.View()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
    ASSERT_EQ(list.SortedColumn(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.SortRestorePending(); }, 5000));

    ASSERT_NO_FATAL_FAILURE(ExpandByHand(list, RowAtPath(list, "gamma")));
    EXPECT_EQ(ChildKeys(list, "gamma"), (Keys{"b", "c", "a"}));
    ASSERT_NO_FATAL_FAILURE(ExpandByHand(list, RowAtPath(list, "list")));
    EXPECT_EQ(ChildKeys(list, "list"), (Keys{"Item 1", "Item 2", "Item 0"}));

    // gamma › c edited in its cell: the window refreshes the entry's rows.
    QLineEdit* const editor = EditorOpenedBy(list, RowAtPath(list, "gamma\tc"), Qt::Key_Space);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "mmn");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::int64_t row = RowAtPath(list, "gamma\tc");
            return row >= 0 && list.Cell(row, 2) == "mmn";
        },
        5000));
    EXPECT_EQ(ChildKeys(list, "gamma"), (Keys{"b", "c", "a"}));
    EXPECT_EQ(ChildKeys(list, "list"), (Keys{"Item 1", "Item 2", "Item 0"}));

    ASSERT_TRUE(app->Quit());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
