/*
 * Tests a list widget both through calls a program makes and through keys, clicks and drops sent
 * to its view. A recording owner answers the list's events, adds the children of folders that
 * expand, and writes events down so that tests can compare their order. The fixture ties list and
 * owner together, and its helpers that read the view call SyncView first so that they see the
 * program's latest changes. Later tests attach a source that supplies cell texts from items, and
 * count the items handed back as rows go.
 */
#include "CheckedItemModel.h"
#include "MenuFixture.h"
#include "SameText.h"

#include "framework/ShownLine.h"
#include "framework/ui/Listbox.h"
#include "framework/ui/TextEditCommands.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <map>
#include <stdexcept>

namespace vmtest {
namespace {

using framework::Listbox;

// Answers the list's events as a window would and writes each one down. Folders are expanded from
// a table of children: a child whose name ends in "/" is a folder, one whose name ends in "/+" a
// folder expanded as soon as it is added.
class RecordingOwner : public framework::ListboxOwner {
public:
    // Must be set before events arrive, as several overrides read cells or add rows through it.
    Listbox* list = nullptr;
    // Keyed by the text in column 0 of the folder's row. A folder without an entry simply gets no
    // children.
    std::map<std::string, std::vector<std::string>> children;
    std::vector<std::string> events;
    // These functions are a test's optional answers. While one is empty, its override returns
    // false, which leaves the event to the list.
    std::function<bool(const std::string&)> keyDown;
    std::function<bool(std::int64_t, std::int64_t, std::int64_t, std::int64_t)> cellClick;
    std::function<bool(std::int64_t, std::int64_t, std::int64_t&)> compareRows;
    std::function<bool(std::int64_t, std::string&)> editText;
    // Returned by SortColumn: true stops the sort that is about to run.
    bool stopSort = false;
    int changes = 0;

    void Change() override { ++changes; }
    // Adds the children listed for the row's text. It names no parent: rows added while this call
    // runs become children of the folder that is expanding.
    void ExpandRow(std::int64_t row) override {
        events.push_back("Expand " + list->Cell(row, 0));
        // The loop holds a reference into the map while a nested expansion may add entries to it.
        // That works because inserting into a std::map leaves references to its other entries
        // valid.
        for (const std::string& child : children[list->Cell(row, 0)]) {
            if (child.ends_with("/+")) {
                list->AddFolder(child);
                // This expands the child before its parent's expansion has finished, so ExpandRow
                // is entered again from within itself. LastIndex names the folder just added.
                list->SetExpanded(list->LastIndex(), true);
            } else if (child.ends_with('/')) {
                list->AddFolder(child);
            } else {
                list->AddRow(child);
            }
        }
    }
    void CollapseRow(std::int64_t row) override {
        events.push_back("Collapse " + list->Cell(row, 0));
    }
    bool KeyDown(const std::string& key) override {
        // Writes the code of the first character, so a Tab reads "Key 9" and the letter b "Key
        // 98".
        events.push_back("Key " + std::to_string(static_cast<int>(key[0])));
        // True means that the owner has dealt with the key and the view must not act on it.
        return keyDown && keyDown(key);
    }
    bool CellClick(std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y) override {
        events.push_back("Click " + std::to_string(row) + "," + std::to_string(column));
        // True makes the list ignore the click, so it selects nothing.
        return cellClick && cellClick(row, column, x, y);
    }
    void CellAction(std::int64_t row, std::int64_t column) override {
        events.push_back("Action " + std::to_string(row) + "," + std::to_string(column) + " " +
                         list->Cell(row, column));
    }
    void CellGotFocus(std::int64_t row, std::int64_t column) override {
        events.push_back("GotFocus " + std::to_string(row) + "," + std::to_string(column));
    }
    void CellLostFocus(std::int64_t row, std::int64_t column) override {
        events.push_back("LostFocus " + std::to_string(row) + "," + std::to_string(column));
    }
    void CellTextChange(std::int64_t, std::int64_t) override { events.push_back("TextChange"); }
    void EnableMenuItems() override {
        // Copy is enabled while at least one row is selected; otherwise the item is left alone.
        if (list->SelCount() > 0) {
            framework::FindMenuItem("EditCopy")->Enable();
        }
    }
    bool SortColumn(std::int64_t column) override {
        events.push_back("SortColumn " + std::to_string(column));
        return stopSort;
    }
    bool CompareRows(std::int64_t row1, std::int64_t row2, std::int64_t column,
                     std::int64_t& result) override {
        // False hands the pair to the list's own text comparison. That happens when no function is
        // set, when it gives no answer, and for a negative column.
        return compareRows && compareRows(row1, row2, result) && column >= 0;
    }
    void DoubleClick() override { events.push_back("DoubleClick"); }
    bool CellEditText(std::int64_t row, std::int64_t, std::string& text) override {
        // False lets the editor open with the cell's own text; true makes it take what was written
        // to text.
        return editText && editText(row, text);
    }
};

// Starts each test with an empty hierarchical list of two columns, the first 150 wide and the
// second taking the rest. The owner is attached before any row is added, so no event is missed.
class ListboxTest : public MenuTest {
protected:
    ListboxTest() {
        owner.list = &list;
        list.SetOwner(&owner);
        list.SetColumnCount(2);
        list.SetHierarchical(true);
        list.SetColumnWidths("150,*");
        list.resize(400, 300);
    }

    // Reads the rows from the list's own data by flat index, without going through the view.
    std::vector<std::string> Texts(std::int64_t column = 0) const {
        std::vector<std::string> texts;
        for (std::int64_t i = 0; i < list.ListCount(); ++i) {
            texts.push_back(list.Cell(i, column));
        }
        return texts;
    }
    // The rows as the view shows them, in order.
    std::vector<std::string> ViewTexts() const {
        list.SyncView();
        std::vector<std::string> texts;
        QTreeView* const view = list.View();
        // indexBelow steps from a row into its children when it is expanded, then on to the next
        // row, which gives the same flat order that Texts reads from the list.
        for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i)) {
            texts.push_back(i.data().toString().toStdString());
        }
        return texts;
    }
    // Gives the middle of a cell in viewport coordinates, ready for a mouse event. The row number
    // is flat while model indexes are relative to a parent, so the row is found by stepping down
    // from the top. The row must exist, and must be scrolled into view for a click to reach it.
    QPoint CellCenter(std::int64_t row, int column) {
        list.SyncView();
        QTreeView* const view = list.View();
        QModelIndex index = view->model()->index(0, 0);
        for (std::int64_t i = 0; i < row; ++i) {
            index = view->indexBelow(index);
        }
        return view->visualRect(index.siblingAtColumn(column)).center();
    }
    // The ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    void Show() {
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Declared before the list, so it is destroyed after it and the list's pointer to its owner
    // holds for the list's whole life.
    RecordingOwner owner;
    // Mutable so that const helpers such as ViewTexts can use it as a list that is not const.
    mutable Listbox list;
    // Built from the view's model, so it has to stand after the list.
    CheckedItemModel checked{list.View()->model()};
};

// Follows two nested expansions and one collapse through the list's rows, the view's rows and the
// events, which must all agree.
TEST_F(ListboxTest, RowsAddedWhileAFolderExpandsBecomeItsChildrenAndCollapseRemovesThem) {
    owner.children = {{"F/", {"F1", "G/", "F3"}}, {"G/", {"G1", "G2"}}};
    list.AddRow("A");
    list.AddFolder("F/");
    list.AddRow("Z");
    list.SetExpanded(1, true);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "F/", "F1", "G/", "F3", "Z"}));
    // G/ stands at flat index 3 by now, after A, F/ and F1.
    list.SetExpanded(3, true);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "F/", "F1", "G/", "G1", "G2", "F3", "Z"}));
    EXPECT_EQ(ViewTexts(), Texts()) << "the view shows the same rows in the same order";
    EXPECT_EQ(list.RowDepth(4), 2);
    EXPECT_TRUE(list.Expanded(3));

    // Collapsing F/ also removes G/ with its rows. The events below show a Collapse for F/ alone,
    // none for the folder inside it.
    list.SetExpanded(1, false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "F/", "Z"}));
    EXPECT_EQ(ViewTexts(), Texts());
    EXPECT_EQ(owner.events, (std::vector<std::string>{"Expand F/", "Expand G/", "Collapse F/"}));

    owner.events.clear();
    list.SetExpanded(0, true);  // no folder
    list.SetExpanded(2, false); // not expanded
    EXPECT_TRUE(owner.events.empty());
    // Three rows are left, at 0 to 2, so index 3 is the first one out of range.
    EXPECT_THROW(list.SetExpanded(3, true), framework::OutOfBoundsException);
}

TEST_F(ListboxTest, RowsAddedDuringAnExpansionOfTheLastRowGoAtItsEndAndLastIndexFollows) {
    owner.children = {{"F/", {"F1", "F2"}}};
    list.AddFolder("F/");
    list.SetExpanded(0, true);
    // The index counts children too: F/ is 0, F1 is 1 and F2 is 2.
    EXPECT_EQ(list.LastIndex(), 2);
    list.AddRow("after");
    EXPECT_EQ(list.LastIndex(), 3);
    EXPECT_EQ(list.RowDepth(3), 0) << "outside an expansion rows go to the top level";
}

TEST_F(ListboxTest, UserExpansionInTheViewRaisesExpandAndCollapse) {
    owner.children = {{"F/", {"F1"}}};
    list.AddFolder("F/");
    // Gives the view its rows, so that the model index used below names the folder.
    list.SyncView();
    QTreeView* const view = list.View();
    // Expanding through the view takes the user's path into the list, which has to ask the owner
    // for children just as SetExpanded does.
    view->expand(view->model()->index(0, 0));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"F/", "F1"}));
    view->collapse(view->model()->index(0, 0));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"F/"}));
    EXPECT_EQ(owner.events, (std::vector<std::string>{"Expand F/", "Collapse F/"}));
}

// Checks that many selection calls within one batch are told to the owner once, and to the view
// once.
TEST_F(ListboxTest, SelectionBatchReachesOwnerAndViewAsOneChange) {
    for (int i = 0; i < 50; ++i) {
        list.AddRow("row " + std::to_string(i));
    }
    list.SyncView();
    QSignalSpy viewChanges(list.View()->selectionModel(), &QItemSelectionModel::selectionChanged);
    {
        // Change is held back until the batch goes out of scope, which is why the inner braces
        // matter: the counts checked after them include its end.
        Listbox::SelectionBatch batch(list);
        list.SetListIndex(-1);
        // Rows 10, 12 and so on up to 38 make 15 selected rows, and the first of them is what
        // ListIndex gives afterwards.
        for (int i = 10; i < 40; i += 2) {
            list.SetSelected(i, true);
        }
        EXPECT_EQ(owner.changes, 0);
    }
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(list.SelCount(), 15);
    EXPECT_EQ(list.ListIndex(), 10);
    list.SyncView();
    EXPECT_EQ(viewChanges.count(), 1);
    EXPECT_EQ(list.View()->selectionModel()->selectedRows().size(), 15);

    // SetListIndex replaces the whole selection, so the 15 rows give way to row 7 in one change.
    list.SetListIndex(7);
    EXPECT_EQ(owner.changes, 2);
    EXPECT_EQ(list.SelCount(), 1);
    EXPECT_TRUE(list.Selected(7));
    list.SetListIndex(7);
    EXPECT_EQ(owner.changes, 2) << "selecting what is selected changes nothing";
}

TEST_F(ListboxTest, SelectionMadeInTheViewReachesTheRows) {
    for (const char* text : {"a", "b", "c", "d"}) {
        list.AddRow(text);
    }
    ASSERT_NO_FATAL_FAILURE(Show());
    // The plain click selects row 1 and the Shift click extends from it to row 3, which makes
    // three rows with row 1 as the first.
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, CellCenter(1, 0));
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(3, 0));
    EXPECT_EQ(list.SelCount(), 3);
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_FALSE(list.Selected(0));
    // A lower bound, because the two clicks change the selection at least once each.
    EXPECT_GE(owner.changes, 2);
}

// Tries the three ways in which a second row could become selected: a switch from multiple
// selection, a call by the program, and a Shift click.
TEST_F(ListboxTest, SingleSelectionKeepsOneRowWhateverSelectsIt) {
    for (const char* text : {"a", "b", "c", "d"}) {
        list.AddRow(text);
    }
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    ASSERT_EQ(list.SelCount(), 2);
    list.SetSelectionType(Listbox::SelectionSingle);
    EXPECT_EQ(list.SelCount(), 1) << "switching keeps the first selected row";
    EXPECT_TRUE(list.Selected(0));

    // Under single selection this call moves the selection from row 0 to row 3 and adds nothing to
    // it.
    list.SetSelected(3, true);
    EXPECT_EQ(list.SelCount(), 1);
    EXPECT_EQ(list.ListIndex(), 3);
    ASSERT_NO_FATAL_FAILURE(Show());
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, CellCenter(1, 0));
    // Shift does not extend here: the selection moves from row 1 to row 2.
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(2, 0));
    EXPECT_EQ(list.SelCount(), 1);
    EXPECT_EQ(list.ListIndex(), 2);
}

TEST_F(ListboxTest, SortOrdersEachLevelStablyByTextIgnoringCaseAndHeaderPressesReverse) {
    owner.children = {{"F/", {"z", "Y", "x"}}};
    for (const char* text : {"F/", "b", "C", "a", "B"}) {
        list.AddFolder(text);
    }
    // F/ is still the first row, and its children are added unsorted as z, Y, x because no sort
    // column has been chosen yet.
    list.SetExpanded(0, true);
    // The first press on a header sorts ascending, and the next press on the same one turns the
    // direction round.
    list.PressHeader(0);
    // b and B compare as equal, so b stays first because it was added first. The children of F/
    // are ordered among themselves and stay below their folder.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "B", "C", "F/", "x", "Y", "z"}));
    EXPECT_EQ(ViewTexts(), Texts());
    EXPECT_EQ(list.ColumnSortDirection(0), Listbox::SortAscending);
    list.PressHeader(0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"F/", "z", "Y", "x", "C", "b", "B", "a"}))
        << "b and B keep their order among themselves whatever the direction";
    EXPECT_EQ(ViewTexts(), Texts());
    EXPECT_EQ(list.View()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(owner.events.back(), "SortColumn 0");
}

// Checks where children land when a sort column is already chosen: by an expansion from the
// program, by one in the view, with the direction reversed, and with the owner comparing.
TEST_F(ListboxTest, TheChildrenOfAnExpansionStandWhereTheSortColumnPutsThem) {
    using Lines = std::vector<std::string>;
    // H/+ opens while F/ is being expanded: the view hears of F's first children before the rest.
    owner.children = {
        {"F/", {"z", "H/+", "Y", "x", "G/"}}, {"G/", {"b", "a"}}, {"H/+", {"2", "1"}}};
    list.AddFolder("F/");
    // Chooses the column without a call to Sort; from here on, expansions place their children by
    // it.
    list.SetSortedColumn(0);
    ASSERT_NO_FATAL_FAILURE(Show());
    list.SetExpanded(0, true);
    EXPECT_EQ(Texts(), (Lines{"F/", "G/", "H/+", "1", "2", "x", "Y", "z"}));
    EXPECT_EQ(ViewTexts(), Texts());
    // G/ was added last but sorts first among the children, so LastIndex has to follow it to index
    // 1.
    EXPECT_EQ(list.Cell(list.LastIndex(), 0), "G/") << "the row added last, where it went";
    // Row 3 is "1", a child of H/+ which is itself a child of F/.
    EXPECT_EQ(list.RowDepth(3), 2);

    // By hand, in the view.
    list.SyncView();
    QTreeView* const view = list.View();
    // The inner index is F/ at the top level and the outer one is its first child, which the sort
    // has made G/.
    view->expand(view->model()->index(0, 0, view->model()->index(0, 0)));
    EXPECT_EQ(Texts(), (Lines{"F/", "G/", "a", "b", "H/+", "1", "2", "x", "Y", "z"}));
    EXPECT_EQ(ViewTexts(), Texts());

    // The other direction; no sort runs for an expansion.
    list.SetExpanded(0, false);
    list.PressHeader(0);
    // Drops the events of the collapse and the header press, so that the comparison below sees
    // what the expansion alone raises.
    owner.events.clear();
    list.SetExpanded(0, true);
    // The children of H/+ are reversed as well, with 2 before 1, so the direction holds at each
    // level opened.
    EXPECT_EQ(Texts(), (Lines{"F/", "z", "Y", "x", "H/+", "2", "1", "G/"}));
    EXPECT_EQ(ViewTexts(), Texts());
    EXPECT_EQ(owner.events, (Lines{"Expand F/", "Expand H/+"}));

    // The owner's order where it answers, asked of the rows by their indexes as they stand.
    owner.children = {{"N/", {"10", "9", "100"}}};
    list.DeleteAllRows();
    list.AddRow("before");
    list.AddFolder("N/");
    list.SetColumnSortDirection(0, Listbox::SortAscending);
    owner.compareRows = [&](std::int64_t a, std::int64_t b, std::int64_t& result) {
        // std::stoll throws on a text that is no number, so this relies on the comparison being
        // limited to the children of N/. By number they give 9, 10, 100; by text 9 would come
        // last.
        result = std::stoll(list.Cell(a, 0)) - std::stoll(list.Cell(b, 0));
        return true;
    };
    list.SetExpanded(1, true);
    EXPECT_EQ(Texts(), (Lines{"before", "N/", "9", "10", "100"}));
    EXPECT_EQ(ViewTexts(), Texts());
}

TEST_F(ListboxTest, SortColumnRunsForEverySortAndCanStopIt) {
    for (const char* text : {"b", "a"}) {
        list.AddRow(text);
    }
    // SortColumn is raised even with no column chosen, and then carries -1.
    list.Sort();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"SortColumn -1"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "a"})) << "no column chosen: no order";
    owner.stopSort = true;
    // The owner stops this sort, so the rows stay as they were, but the press has still chosen
    // column 0.
    list.PressHeader(0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "a"}));
    owner.stopSort = false;
    // Orders by the column that the stopped press chose, now that the owner lets the sort run.
    list.Sort();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b"}));
}

// Mixes the owner's comparison with the list's own: numbers are compared by value, and a pair with
// x in it goes back to the list.
TEST_F(ListboxTest, CompareRowsDecidesWhereItAnswersAndSeesRowsAsBeforeTheSort) {
    for (const char* text : {"10", "9", "100", "x"}) {
        list.AddRow(text);
    }
    owner.compareRows = [&](std::int64_t a, std::int64_t b, std::int64_t& result) {
        // The two indexes name rows as they stood before the sort, so Cell gives the matching
        // texts while the new order is being worked out.
        const std::string left = list.Cell(a, 0);
        const std::string right = list.Cell(b, 0);
        if (left == "x" || right == "x") {
            return false;
        }
        // Only the sign matters: 9 against 10 gives -1, so 9 goes first.
        result = std::stoll(left) - std::stoll(right);
        return true;
    };
    list.SetSortedColumn(0);
    list.Sort();
    // x ends up last because text comparison puts it after the digits.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"9", "10", "100", "x"}));
}

TEST_F(ListboxTest, OnlyTheUsersChangeOfACheckBoxRaisesCellAction) {
    list.AddRow(std::vector<std::string>{"flag", "YES"});
    list.SetCellType(0, 1, Listbox::TypeCheckbox);
    // A change made by the program must stay silent; it also turns the box on, so the click
    // further down turns it off.
    list.SetCellCheck(0, 1, true);
    EXPECT_TRUE(owner.events.empty());
    ASSERT_NO_FATAL_FAILURE(Show());
    QTreeView* const view = list.View();
    const QModelIndex cell = view->model()->index(0, 1);
    // Describes the cell to the style in order to learn where its check box is drawn. The click
    // has to hit the box itself, as a click elsewhere in the cell would not toggle it.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(cell);
    // Tells the style that the item has a check box, so that it lays out a rectangle for one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_FALSE(list.CellCheck(0, 1));
    // The click is reported before the change it causes. The action carries the cell's text, which
    // stays YES although the check is now off.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"Click 0,1", "Action 0,1 YES"}));
}

// Ends the same edit in four ways and compares the events. When the text is committed, the action
// comes before the loss of focus; Escape gives no action and leaves the cell as it was.
TEST_F(ListboxTest, AnEditEndsWithItsActionBeforeItsLossOfFocus) {
    struct Case {
        // Names the case in failure messages, as all cases run in one loop.
        const char* name;
        std::function<void(Listbox&, QLineEdit&)> end;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ClearFocus",
         [](Listbox& l, QLineEdit&) { l.ClearFocus(); },
         {"GotFocus 1,0", "TextChange", "TextChange", "Action 1,0 ne", "LostFocus 1,0"}},
        {"Return",
         [](Listbox&, QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Return); },
         {"GotFocus 1,0", "TextChange", "TextChange", "Action 1,0 ne", "LostFocus 1,0"}},
        {"Tab",
         [](Listbox&, QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Tab); },
         {"GotFocus 1,0", "TextChange", "TextChange", "Action 1,0 ne", "LostFocus 1,0"}},
        {"Escape",
         [](Listbox&, QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Escape); },
         {"GotFocus 1,0", "TextChange", "TextChange", "LostFocus 1,0"}},
    };
    list.AddRow("first");
    list.AddRow("old");
    list.SetCellType(1, 0, Listbox::TypeEditable);
    ASSERT_NO_FATAL_FAILURE(Show());
    for (const Case& c : cases) {
        // An earlier case may have committed "ne", so the text is put back for the editor to start
        // from "old" again.
        list.SetCell(1, 0, "old");
        owner.events.clear();
        list.EditCell(1, 0);
        ASSERT_TRUE(list.CellEditorOpen()) << c.name;
        // A closed editor stays a child of the view until its deferred delete runs. The end of the
        // loop sends those deletes, or this search could return the editor of the case before.
        auto* const editor = list.View()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "old");
        // Typing replaces the selected text, so "n" and "e" give one TextChange each and the
        // result is "ne", not "oldne".
        editor->selectAll();
        QTest::keyClicks(editor, "ne");
        c.end(list, *editor);
        EXPECT_FALSE(list.CellEditorOpen()) << c.name;
        EXPECT_EQ(owner.events, c.expected) << c.name;
        // Five events mean that the action was among them and the text was committed; the four of
        // Escape mean that it was not.
        EXPECT_EQ(list.Cell(1, 0), c.expected.size() == 5 ? "ne" : "old") << c.name;
        // The closed editor goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ListboxTest, EditingACellWiderThanTheViewKeepsTheColumnsBeforeItInView) {
    // A value column sized for a long value: the editor opens where the cell starts, and the
    // keys beside it stay in view instead of the list jumping sideways.
    list.SetColumnWidths("150,2000");
    list.AddRow(std::vector<std::string>{"key", "value"});
    list.SetCellType(0, 1, Listbox::TypeEditable);
    ASSERT_NO_FATAL_FAILURE(Show());
    QScrollBar* const sideways = list.View()->horizontalScrollBar();
    // Columns of 150 and 2000 are far wider than the list's 400, so there is room to scroll and
    // the value of 0 checked below says something.
    ASSERT_GT(sideways->maximum(), 0);
    list.EditCell(0, 1);
    ASSERT_TRUE(list.CellEditorOpen());
    EXPECT_EQ(sideways->value(), 0);
    list.ClearFocus();

    // A cell that starts out of view is still scrolled to.
    list.SetColumnWidths("1000,2000");
    list.EditCell(0, 1);
    ASSERT_TRUE(list.CellEditorOpen());
    // The second column now starts at 1000, beyond the right edge of the view, so the list must
    // scroll to show where the cell begins.
    EXPECT_GT(sideways->value(), 0);
    list.ClearFocus();
}

// A check box cell has no text editor, yet it takes part in the same focus events as a cell that
// has one.
TEST_F(ListboxTest, ACheckBoxCellHasTheFocusFromEditCellUntilClearFocus) {
    list.AddRow(std::vector<std::string>{"flag", "NO"});
    list.SetCellType(0, 1, Listbox::TypeCheckbox);
    list.EditCell(0, 1);
    EXPECT_FALSE(list.CellEditorOpen());
    list.ClearFocus();
    // The second call finds no cell with the focus, so it must not raise LostFocus again.
    list.ClearFocus();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"GotFocus 0,1", "LostFocus 0,1"}));
}

TEST_F(ListboxTest, WithNothingSelectedTheFirstMovementKeyChoosesFromTheTopOrTheEnd) {
    // Qt makes the first row current, unselected, when the view gets the focus: the first Down
    // selects the first row all the same, not the one after the current row.
    list.AddRow("first");
    list.AddRow("second");
    list.AddRow("third");
    ASSERT_NO_FATAL_FAILURE(Show());
    // Without a selection, Down, Home and Page Up choose row 0, while Up, End and Page Down choose
    // row 2, the last one.
    const std::pair<Qt::Key, std::int64_t> cases[] = {
        {Qt::Key_Down, 0}, {Qt::Key_Home, 0}, {Qt::Key_PageUp, 0},
        {Qt::Key_Up, 2},   {Qt::Key_End, 2},  {Qt::Key_PageDown, 2},
    };
    for (const auto& [key, row] : cases) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Clears the row chosen by the case before, so each key starts with nothing selected.
        list.SetListIndex(-1);
        // Taking the focus away and giving it back makes Qt set its current row again for this
        // round.
        list.View()->clearFocus();
        list.View()->setFocus();
        QTest::keyClick(list.View(), key);
        EXPECT_EQ(list.SelCount(), 1);
        EXPECT_EQ(list.ListIndex(), row);
    }
    // With a row selected the keys move from it as usual.
    QTest::keyClick(list.View(), Qt::Key_Up);
    // The last case, Page Down, left row 2 selected, and Up goes one row back from there.
    EXPECT_EQ(list.ListIndex(), 1);
}

// Sends keys that a tree view would normally act on and checks that each reaches the owner, while
// the view itself acts on movement alone.
TEST_F(ListboxTest, KeysReachTheOwnerFirstAndTheViewKeepsOnlyMovement) {
    owner.children = {{"F/", {"F1"}}};
    list.AddFolder("F/");
    list.AddRow("apple");
    list.AddRow("banana");
    ASSERT_NO_FATAL_FAILURE(Show());
    list.SetListIndex(0);
    list.View()->setFocus();
    // A known text on the clipboard shows whether Ctrl+C made the view copy something.
    QApplication::clipboard()->setText("untouched");

    QTest::keyClick(list.View(), Qt::Key_Right);
    QTest::keyClick(list.View(), Qt::Key_Asterisk);
    // Still F/, apple and banana: an expansion would have added F1 as a fourth row.
    EXPECT_EQ(list.ListCount(), 3) << "arrow and * keys do not expand by themselves";
    QTest::keyClick(list.View(), Qt::Key_B);
    EXPECT_EQ(list.ListIndex(), 0) << "no type-ahead search";
    QTest::keyClick(list.View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched") << "no copy of its own";
    QTest::keyClick(list.View(), Qt::Key_Down);
    EXPECT_EQ(list.ListIndex(), 1) << "movement keys still move";

    // The owner now takes the up arrow, so row 1 must stay selected when that key is sent.
    owner.keyDown = [](const std::string& key) { return key == "\x1e"; }; // up arrow
    QTest::keyClick(list.View(), Qt::Key_Up);
    EXPECT_EQ(list.ListIndex(), 1) << "a key the owner handles goes no further";
    // The codes stand for right, *, b, c, down and up, in the order sent. Ctrl+C is told as the
    // plain letter c, 99, not as a control character.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"Key 29", "Key 42", "Key 98", "Key 99",
                                                      "Key 31", "Key 30"}));
}

// Places the list between two line edits and checks that an unhandled Tab or Shift+Tab moves the
// focus to the direct neighbour.
TEST_F(ListboxTest, ATabTheListLeavesMovesTheFocusOneStepAndNoFurther) {
    QWidget window;
    auto* const before = new QLineEdit(&window);
    RecordingOwner recorder;
    auto* const tabbed = new Listbox(&window);
    recorder.list = tabbed;
    tabbed->SetOwner(&recorder);
    tabbed->AddRow("row");
    auto* const after = new QLineEdit(&window);
    // The tab order is set on the inner view, because that is the widget holding the focus while
    // the list is in use.
    QWidget::setTabOrder(before, tabbed->View());
    QWidget::setTabOrder(tabbed->View(), after);
    window.show();
    window.activateWindow();
    // Key focus follows the active window, so focusWidget could not be relied on before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        QWidget* expected;
    };
    // Shift+Tab comes from Qt as the separate key Backtab. The owner hears of both as "Key 9".
    const Case cases[] = {{Qt::Key_Tab, Qt::NoModifier, after},
                          {Qt::Key_Backtab, Qt::ShiftModifier, before}};
    for (const Case& c : cases) {
        tabbed->View()->setFocus();
        recorder.events.clear();
        QTest::keyClick(tabbed->View(), c.key, c.held);
        EXPECT_EQ(recorder.events, std::vector<std::string>{"Key 9"}) << "the list is asked first";
        EXPECT_EQ(QApplication::focusWidget(), c.expected) << c.key;
    }
    // The owner takes the Tab this time, so the focus must not leave the view.
    recorder.keyDown = [](const std::string& key) { return key == "\t"; };
    tabbed->View()->setFocus();
    QTest::keyClick(tabbed->View(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tabbed->View()) << "a Tab the list takes stays there";
}

TEST_F(ListboxTest, AClickReachesTheOwnerWithCellCoordinatesAndCanBeIgnored) {
    list.AddRow("a");
    list.AddRow("b");
    ASSERT_NO_FATAL_FAILURE(Show());
    // A click inside a cell gives no negative position, so -1 would show that the callback was
    // never reached.
    std::int64_t seenX = -1;
    std::int64_t seenY = -1;
    owner.cellClick = [&](std::int64_t, std::int64_t, std::int64_t x, std::int64_t y) {
        seenX = x;
        seenY = y;
        return true;
    };
    const QPoint target = CellCenter(1, 1);
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, target);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"Click 1,1"}));
    // The x given to the owner counts from the left edge of the clicked column, so the column's
    // start is taken off the viewport position.
    EXPECT_EQ(seenX, target.x() - list.View()->columnViewportPosition(1));
    EXPECT_GE(seenY, 0);
    EXPECT_LT(seenY, list.View()->visualRect(list.View()->model()->index(1, 1)).height());
    EXPECT_EQ(list.SelCount(), 0) << "an ignored click does not select";

    // Without the function the owner answers false, and the same click selects the row.
    owner.cellClick = nullptr;
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, target);
    EXPECT_EQ(list.ListIndex(), 1);
}

TEST_F(ListboxTest, AClickOnTheSelectedRowsEditableCellOpensItsEditorButADoubleClickDoesNot) {
    list.AddRow("key");
    list.SetCellType(0, 0, Listbox::TypeEditable);
    ASSERT_NO_FATAL_FAILURE(Show());
    QTest::mouseDClick(list.View()->viewport(), Qt::LeftButton, {}, CellCenter(0, 0));
    // Waits past the double-click interval, so that an editor opened with a delay after the first
    // press would have shown by now.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_FALSE(list.CellEditorOpen()) << "double-click editing is off";
    EXPECT_EQ(owner.events.back(), "DoubleClick");

    list.ClearFocus();
    // The double click has left row 0 selected, so this single click is one on a selected row. The
    // editor opens with a delay, which is why the next line waits for it.
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, CellCenter(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.CellEditorOpen(); }, 3000));
}

TEST_F(ListboxTest, ScrollPositionIsTheFirstRowInViewAndSurvivesTheBuildOfTheRows) {
    for (int i = 0; i < 200; ++i) {
        list.AddRow("row " + std::to_string(i));
    }
    // Set before the list is first shown, so the position has to be kept until the view has rows
    // and a size.
    list.SetScrollPosition(120);
    EXPECT_EQ(list.ScrollPosition(), 120);
    ASSERT_NO_FATAL_FAILURE(Show());
    // A point just inside the top left corner of the viewport lies on the first row in view.
    EXPECT_EQ(list.View()->indexAt(QPoint(5, 2)).data().toString(), "row 120");
}

TEST_F(ListboxTest, AFailingEventFromTheUserIsReportedAndTheListGoesOn) {
    list.AddRow("a");
    ASSERT_NO_FATAL_FAILURE(Show());
    owner.cellClick = [](std::int64_t, std::int64_t, std::int64_t, std::int64_t) -> bool {
        // Thrown while a mouse event is being handled. The list has to catch it, as exceptions
        // must not pass through Qt's event handling.
        throw framework::NilObjectException("no row info");
    };
    QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, CellCenter(0, 0));
    // The message of the exception arrives once in the application's list of failures.
    EXPECT_EQ(app.failures, (std::vector<std::string>{"no row info"}));
    EXPECT_EQ(list.SelCount(), 0) << "the failed click counts as ignored";
}

// Checks that menu items follow the state of the list with the focus, through the owner's
// EnableMenuItems.
TEST_F(ListboxTest, TheMenusAskTheFocusedListWhatItCanDo) {
    list.AddRow("a");
    QWidget window;
    // Puts the fixture's list inside a window, so that the menus can find it by way of that
    // window's focus.
    list.setParent(&window);
    framework::WindowRegistry::Instance().Add(&window, framework::WindowKind::Document);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list.View()->setFocus();
    // Nothing is selected yet, so the owner leaves Copy disabled. The second Refresh asks again
    // after a row has been selected.
    framework::MenuLayer::Instance().Refresh(&window);
    EXPECT_FALSE(Enabled("EditCopy"));
    list.SetListIndex(0);
    framework::MenuLayer::Instance().Refresh(&window);
    EXPECT_TRUE(Enabled("EditCopy"));
    // Has to run before the window is destroyed: a QWidget deletes its children, and this list is
    // a member, not an object made with new.
    list.setParent(nullptr); // the fixture owns the list
}

TEST_F(ListboxTest, RowsAreOneLineHighWhateverTheFirstRowsText) {
    // All rows take the first row's height: a text of two lines there made every row twice as
    // high (a domain whose first key, or the only row a filter left, holds a line break).
    list.AddRow("two\nlines");
    list.AddRow("one line");
    ASSERT_NO_FATAL_FAILURE(Show());
    list.SyncView();
    QTreeView* const view = list.View();
    const QModelIndex first = view->model()->index(0, 0);
    // Two lines of text need at least twice the line spacing, so a smaller height means room for
    // one line.
    EXPECT_LT(view->visualRect(first).height(), 2 * view->fontMetrics().lineSpacing());
    // The row below has a one-line text and must come out at the same height as the one with two.
    EXPECT_EQ(view->visualRect(first).height(), view->visualRect(view->indexBelow(first)).height());
}

// Separates the shortened text a row shows from the whole text in the data, and checks that the
// editor works on the whole one.
TEST_F(ListboxTest, ACellShowsItsFirstLineShortenedAndItsEditorTakesTheWholeText) {
    // The view lays out the text of every cell it paints: it gets what a row shows of it.
    const std::string huge(3'000'000, 'x');
    const std::string whole(150000, 'w'); // far beyond the 32,767 characters Qt's editor takes
    list.AddRow("two\nlines");
    list.AddRow(huge);
    list.AddRow(whole);
    list.SetCellType(2, 0, Listbox::TypeEditable);
    ASSERT_NO_FATAL_FAILURE(Show());
    const std::vector<std::string> shown = ViewTexts();
    ASSERT_EQ(shown.size(), 3u);
    // The text is cut at the line break, and an ellipsis marks that more follows.
    EXPECT_EQ(shown[0], "two\u2026");
    EXPECT_TRUE(SameText(shown[1], framework::ShownLine(huge)));
    EXPECT_TRUE(SameText(shown[2], framework::ShownLine(whole)));
    EXPECT_TRUE(SameText(list.Cell(1, 0), huge)) << "the data stays whole";

    // The editor holds the whole text, and the commit reports all that was typed.
    list.EditCell(2, 0);
    auto* const editor = list.View()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(SameText(editor->text().toStdString(), whole));
    // Moves the cursor behind the last character without selecting anything, so the + is appended
    // and replaces nothing.
    editor->end(false);
    QTest::keyClicks(editor, "+");
    list.ClearFocus();
    // One character more than before, with nothing lost: the editor's text went in and came out
    // whole.
    EXPECT_TRUE(SameText(list.Cell(2, 0), whole + "+"));

    // A list that shows a text of its own in a cell answers the editor's: the whole one. When it
    // fails to, no editor opens (one that started empty would commit that).
    owner.editText = [](std::int64_t row, std::string& text) {
        // Row 0 stands for a list that fails to give its text; other rows get a text that differs
        // from what they show.
        if (row == 0) {
            throw framework::NilObjectException("no text");
        }
        text = "the whole text";
        return true;
    };
    list.SetCellType(1, 0, Listbox::TypeEditable);
    // The closed editor goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    list.EditCell(1, 0);
    ASSERT_NE(list.View()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(list.View()->findChild<QLineEdit*>()->text().toStdString(), "the whole text");
    list.ClearFocus();
    list.SetCellType(0, 0, Listbox::TypeEditable);
    list.EditCell(0, 0);
    EXPECT_FALSE(list.CellEditorOpen());
    // The failure is reported through the application, and no exception reaches the caller of
    // EditCell.
    EXPECT_EQ(app.failures, (std::vector<std::string>{"no text"}));
}

// Goes to the length limit and one step past it: a cell that is too long opens no editor, a text
// of exactly the limit is accepted, and each way of inserting more is refused with one beep and a
// reason.
TEST_F(ListboxTest, TextsLongerThanAnEditorTakesAreRefusedWithAReasonNeverCut) {
    std::vector<QString> reasons;
    // Collects the reason given with each refusal, so that the count can be compared with the
    // number of refused attempts.
    fake->visualBell = [&](const QString& reason) { reasons.push_back(reason); };
    const auto limit = static_cast<std::size_t>(Listbox::kLongestEditText);
    // One character over the limit is the shortest text that must be refused.
    list.AddRow(std::string(limit + 1, 'z'));
    list.AddRow("short");
    list.SetCellType(0, 0, Listbox::TypeEditable);
    list.SetCellType(1, 0, Listbox::TypeEditable);
    ASSERT_NO_FATAL_FAILURE(Show());

    // A cell longer than that: nothing opens, the beep and the reason.
    list.EditCell(0, 0);
    EXPECT_FALSE(list.CellEditorOpen());
    // Not even GotFocus was raised, so the edit is refused before it begins.
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(reasons.size(), 1u);
    // The reason states the actual length of the cell's text, limit + 1.
    EXPECT_TRUE(reasons[0].contains(QString::number(limit + 1))) << reasons[0].toStdString();

    // A paste that fits goes in whole...
    list.EditCell(1, 0);
    auto* const editor = list.View()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QApplication::clipboard()->setText(QString(static_cast<qsizetype>(limit), QChar(u'p')));
    // The paste replaces "short" entirely, so the result has exactly the limit's length and is
    // still allowed.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text().size(), static_cast<qsizetype>(limit));
    EXPECT_EQ(beeps, 1);

    // ...and every way of inserting more is refused, where Qt would cut it to fit.
    QApplication::clipboard()->setText(QStringLiteral("rr"));
    struct Case {
        const char* name;
        std::function<void(QLineEdit&)> insert;
    };
    // The editor is full at this point with nothing selected, so a single further character is
    // already too many.
    const Case cases[] = {
        {"typed", [](QLineEdit& e) { QTest::keyClicks(&e, "q"); }},
        {"Ctrl+V", [](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier); }},
        {"Edit menu", [](QLineEdit& e) { framework::RunTextWidgetCommand(&e, "EditPaste"); }},
        {"context menu",
         [](QLineEdit& e) {
             // Sent straight to the editor, so that its own handler opens the context menu, which
             // is then found as the active popup.
             QContextMenuEvent menu(QContextMenuEvent::Keyboard, {5, 5},
                                    e.mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(&e, &menu);
             auto* const popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_NE(popup, nullptr);
             for (QAction* const action : popup->actions()) {
                 // Compares just the start, because Qt may add the shortcut to the action's text.
                 if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
                     action->trigger();
                 }
             }
             popup->close();
         }},
        {"drop",
         [](QLineEdit& e) {
             QMimeData data;
             data.setText(QStringLiteral("rr"));
             // The enter event goes first, in the order of a real drag, and the drop follows it at
             // the same place.
             QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
             QApplication::sendEvent(&e, &enter);
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
             QApplication::sendEvent(&e, &drop);
         }},
    };
    for (const Case& c : cases) {
        // The count is taken anew for each case, because one attempt must beep once even when it
        // carries two characters.
        const int before = beeps;
        c.insert(*editor);
        EXPECT_EQ(editor->text().size(), static_cast<qsizetype>(limit)) << c.name;
        EXPECT_EQ(beeps, before + 1) << c.name;
    }
    // One reason for the cell that was too long to open, and one for each refused way of
    // inserting.
    EXPECT_EQ(reasons.size(), 1 + std::size(cases));
    list.ClearFocus();
    // The commit stores the accepted paste in full, with no trace of the refused attempts.
    EXPECT_TRUE(SameText(list.Cell(1, 0), std::string(limit, 'p')));
}

// Things shown by rows of items: a name, a flag as a check box, and children (by index into the
// table). The source tells the rows' cells from them and counts every item handed back.
struct Thing {
    std::string name;
    bool on = false;
    std::vector<std::size_t> children;
};

// Answers the list's questions about rows directly from a table of things. The answers are worked
// out at each call, so a change to a thing shows the next time the list asks.
class ThingSource : public framework::ListboxSource {
public:
    // Rows hold pointers into this vector, so it must not grow or be replaced while rows of its
    // items exist. Changing a name in place is fine.
    std::vector<Thing> things;
    // Counts by address how often each item was handed back; the release function passed to
    // SetSource fills it.
    std::map<const void*, int> released;
    int asked = 0;

    // Packs a thing for a row: its address, its place in the table as the number, and whether it
    // has children. The index must be within the table.
    framework::ListboxItem Item(std::size_t index) const {
        framework::ListboxItem item;
        item.item = &things[index];
        item.number = static_cast<std::int32_t>(index);
        item.folder = !things[index].children.empty();
        return item;
    }
    // The cast checks nothing, so the row must have been made from Item. A row of plain texts has
    // no thing behind it.
    static const Thing& Of(const framework::ListboxRow& row) {
        return *static_cast<const Thing*>(row.item);
    }
    std::string SourceCellText(const framework::ListboxRow& row, std::size_t column) override {
        ++asked;
        return column == 0 ? Of(row).name : (Of(row).on ? "on" : "off");
    }
    int SourceCellType(const framework::ListboxRow&, std::size_t column) override {
        // The type depends on the column alone: column 1 is a check box, others are editable text.
        return column == 1 ? Listbox::TypeCheckbox : Listbox::TypeEditable;
    }
    bool SourceCellCheck(const framework::ListboxRow& row, std::size_t column) override {
        return column == 1 && Of(row).on;
    }
    framework::Variant SourceCellTag(const framework::ListboxRow& row,
                                     std::size_t column) override {
        // The tags differ in type, a string for column 0 and a number otherwise, so a mix-up of
        // columns would show.
        return column == 0 ? framework::Variant(Of(row).name)
                           : framework::Variant(std::int64_t{row.itemNumber});
    }
    framework::Variant SourceRowTag(const framework::ListboxRow& row) override {
        return framework::Variant("tag of " + Of(row).name);
    }
};

// Follows rows of items through reading, overriding, refreshing, inserting, sorting and removal,
// with one row of plain texts among them for comparison.
TEST_F(ListboxTest, RowsOfItemsShowWhatTheirSourceTellsAndKeepOnlyWhatIsSetOnThem) {
    ThingSource source;
    // Things 2 and 3 are the children of a, which makes a a folder. They get rows later, when the
    // test inserts them itself.
    source.things = {{"b", true, {}}, {"a", false, {2, 3}}, {"a2", false, {}}, {"a1", true, {}}};
    int released = 0;
    // Called with the item of a row that goes away. It counts per item as well as in total, since
    // one item can stand in several rows.
    list.SetSource(&source, [&](const void* item) {
        ++source.released[item];
        ++released;
    });
    owner.children.clear();
    list.AddItemRow(source.Item(0));
    list.AddItemRow(source.Item(1));
    list.AddRow(std::vector<std::string>{"kept", "row"});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "a", "kept"}));
    EXPECT_EQ(Texts(1), (std::vector<std::string>{"on", "off", "row"}));
    EXPECT_EQ(list.CellType(0, 1), Listbox::TypeCheckbox);
    EXPECT_TRUE(list.CellCheck(0, 1));
    EXPECT_EQ(list.CellTag(1, 0).StringValue(), "a");
    EXPECT_EQ(list.CellTag(1, 1).Int64Value(), 1);
    EXPECT_EQ(list.RowTag(0).StringValue(), "tag of b");
    EXPECT_TRUE(list.RowIsFolder(1));
    EXPECT_EQ(ViewTexts(), (std::vector<std::string>{"b", "a", "kept"}));

    // The source's item changes: the row shows it when asked; a cell set is kept, and so is a
    // tag set, also when the row lets its cells go.
    list.SetRowTag(0, framework::Variant("own tag"));
    source.things[0].name = "B";
    EXPECT_EQ(list.Cell(0, 0), "B");
    // Setting one cell makes the row keep its cells, so the later change to the thing's name does
    // not show.
    list.SetCell(0, 0, "typed");
    source.things[0].name = "later";
    EXPECT_EQ(list.Cell(0, 0), "typed");
    EXPECT_EQ(list.Cell(0, 1), "on") << "the other cells as told when the first was set";
    // Lets go of the cells kept by the row, so the source is asked again. The row's own tag is
    // kept apart from them and survives.
    list.RefreshRow(0);
    EXPECT_EQ(list.Cell(0, 0), "later");
    EXPECT_EQ(list.RowTag(0).StringValue(), "own tag");
    EXPECT_EQ(list.RowTag(1).StringValue(), "tag of a");

    // Children inserted where asked, in the flat order; a sort reads the source's texts.
    list.SetExpanded(1, true); // the owner adds nothing
    // Takes the parent row and the place among its children, and returns the flat index: row 1 is
    // the folder, so its first child is row 2.
    EXPECT_EQ(list.InsertItemRow(1, 0, source.Item(2)), 2);
    // Also put at place 0, so a1 now stands before a2 and takes over flat index 2.
    EXPECT_EQ(list.InsertItemRow(1, 0, source.Item(3)), 2);
    // A parent of -1 means the top level. Thing 2 now has two rows, one here and one under a.
    EXPECT_EQ(list.InsertItemRow(-1, 0, source.Item(2)), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a2", "later", "a", "a1", "a2", "kept"}));
    EXPECT_EQ(list.RowDepth(3), 1);
    EXPECT_EQ(ViewTexts(), Texts());
    list.SetSortedColumn(0);
    list.Sort();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "a1", "a2", "a2", "kept", "later"}));

    // Every item goes back once: a row removed, a collapsed folder, the rest with the list.
    const auto* const first = &source.things[2];
    // After the sort, row 2 is the a2 below the folder. The other row of the same thing stays, so
    // one release is right.
    list.RemoveRow(2);
    EXPECT_EQ(source.released[first], 1);
    // a1 is the single child left in the folder, so the collapse brings the total from 1 to 2.
    list.SetExpanded(0, false);
    EXPECT_EQ(released, 2);
    // The rows of a, a2 and b go now, which makes 5 in total. The row of plain texts has no item
    // to hand back.
    list.DeleteAllRows();
    EXPECT_EQ(released, 5);
    for (std::size_t i = 0; i < source.things.size(); ++i) {
        // Thing 2 stood in two rows and so came back twice; the others had one row each.
        EXPECT_EQ(source.released[&source.things[i]], i == 2 ? 2 : 1) << "one per row of it";
    }
    list.AddItemRow(source.Item(0));
    list.SetSource(nullptr, [&](const void*) { ++released; });
    EXPECT_EQ(list.Cell(0, 0), "") << "without its source a row of an item shows nothing";
}

// Things in the order of their numbers where a sort finds them equal.
class NumberedThingSource : public ThingSource {
public:
    // A negative result puts a first. The numbers are small table positions, so the subtraction
    // can't overflow.
    int SourceCompareEqualRows(const framework::ListboxRow& a,
                               const framework::ListboxRow& b) override {
        return a.itemNumber - b.itemNumber;
    }
};

// Sorts by the second column, where two rows are on and two are off, so that ties have to be
// settled by the source.
TEST_F(ListboxTest, RowsASortFindsEqualStandInTheirSourcesOrderWhateverOrderTheyStoodIn) {
    using Lines = std::vector<std::string>;
    NumberedThingSource source;
    source.things = {{"c", true, {}}, {"a", false, {}}, {"b", true, {}}, {"d", false, {}}};
    list.SetSource(&source, [](const void*) {});
    for (std::size_t i = 0; i < source.things.size(); ++i) {
        list.AddItemRow(source.Item(i));
    }
    list.PressHeader(0);
    EXPECT_EQ(Texts(), (Lines{"a", "b", "c", "d"}));
    list.PressHeader(1);
    // The rows stood as a, b, c, d before this press, so keeping that order would put b before c.
    // The source settles it by their numbers, 0 for c and 2 for b.
    EXPECT_EQ(Texts(), (Lines{"a", "d", "c", "b"})) << "off before on, each in the source's order";
    list.PressHeader(1);
    // The on group now comes before the off group, but c still precedes b and a precedes d.
    EXPECT_EQ(Texts(), (Lines{"c", "b", "a", "d"})) << "the source's order in either direction";
    EXPECT_EQ(ViewTexts(), Texts());
    // The source is a local variable and the list belongs to the fixture, so the rows and the
    // pointer to the source have to go before this test returns.
    list.DeleteAllRows();
    list.SetSource(nullptr, [](const void*) {});
}

TEST_F(ListboxTest, ColumnWidthsFollowTheirExpressionsAndTheUsersDrag) {
    list.SetColumnWidths("150,*");
    ASSERT_NO_FATAL_FAILURE(Show());
    // The room to share is the viewport's width, which a frame or a scroll bar can make smaller
    // than the list's own.
    const int viewport = list.View()->viewport()->width();
    EXPECT_EQ(list.WidthActual(0), 150);
    EXPECT_EQ(list.WidthActual(1), viewport - 150);
    list.SetWidthExpression(1, "1000");
    // A fixed width is taken as it stands, even where it is wider than the room left.
    EXPECT_EQ(list.WidthActual(1), 1000);
    EXPECT_EQ(list.ColumnWidths(), "150,1000");
    list.SetWidthExpression(1, "*");
    list.View()->header()->resizeSection(0, 100); // as a drag of the column's edge does
    // The drag turns the column's expression into a fixed width, and the * beside it takes up the
    // room that this frees.
    EXPECT_EQ(list.WidthExpression(0), "100");
    EXPECT_EQ(list.WidthActual(1), viewport - 100);
}

} // namespace
} // namespace vmtest
