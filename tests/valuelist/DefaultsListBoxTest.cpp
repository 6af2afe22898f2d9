/*
 * Drives the defaults list as a user or its owner would and checks the resulting rows, cell kinds,
 * selection, expansion, column widths and painted pixels. A test typically fills a domain with
 * Open, changes it through RootDict, calls Rebuild or Refresh, and then Settle, because sorting,
 * state restoration and width changes may finish only on a later pass of the event loop. Rows are
 * addressed by key paths joined with tabs, and Rows gives one line per row, indented by two spaces
 * per level and ending in " +" when the row is expanded. The fixtures build on one another: the
 * base one records beeps and their reasons, and two derived ones add a nested domain for filtering
 * and helpers that read pixels.
 */
#include "CheckedItemModel.h"
#include "ValueListTestSupport.h"

#include "framework/ShownLine.h"
#include "../framework/ScopedTimeZone.h"

#include "corefoundation/CoreFoundation.h"
#include "framework/DebugLogCapture.h"
#include "framework/ShownLine.h"
#include "framework/ui/Services.h"
#include "framework/ui/TextWidths.h"
#include "valuelist/ValueDisplay.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace CoreFoundation;
using Lines = std::vector<std::string>;

CFTypePtr Bool(bool value) {
    return MakeCFBoolean(value);
}

CFTypePtr Bytes(const std::string& bytes) {
    return std::make_shared<CFData>(framework::MemoryBlock::FromString(bytes));
}

// Base fixture of all tests here. GoogleTest makes a new object for each test, so the beep count
// and the recorded reasons start at zero and empty every time.
class DefaultsListBoxTest : public ValueListTest {
protected:
    static void SetUpTestSuite() {
        // Singletons made on first use would count as leaks of the first test.
        (void)GetDisplayValue(MakeCFNumber(1.5)->Reference(), ValueFilter("x"));
        (void)Bool(true);
    }
    DefaultsListBoxTest() {
        // The replacements capture this and write into the fixture's own members, so a test can
        // check afterwards both that the list beeped and why.
        fake->beep = [this] { ++beeps; };
        fake->visualBell = [this](const QString& reason) {
            reasons.push_back(reason.toStdString());
        };
        // Does nothing, so no message box can open and hold up a run.
        fake->messageBox = [](const QString&, QWidget*) {};
    }
    framework::ScopedServices fake;
    int beeps = 0;
    std::vector<std::string> reasons;
};

TEST_F(DefaultsListBoxTest, EveryEntryHasARowWithItsKeyTypeValueTagsAndCellKinds) {
    // The expected text of the date row contains a clock time, so the time zone is fixed for the
    // whole test.
    const ScopedTimeZone utc("UTC");
    Open({{"str", Str("hello")},
          {"num", Num(42)},
          {"flag", Bool(true)},
          {"off", Bool(false)},
          {"dict", Dict({{"inner", Str("x")}})},
          {"empty", Dict({})},
          {"arr", Arr({Str("a"), Str("b")})},
          {"", Str("under the empty key")},
          {"data", Bytes("\x01\x02\x03\x04\x05")},
          {"when",
           std::make_shared<CFDate>(framework::Date::FromComponents(2024, 3, 5, 14, 30, 0, 0))}});
    // Stays in scope to the end of the test, so it is attached to the model during the expansions
    // further down as well as for the first rows.
    CheckedItemModel checked(list->View()->model());
    // The rows come in key order, not in the order given to Open. The first line starts with a
    // space because its key is empty and only the separator before the type is left.
    EXPECT_EQ(Rows(),
              (Lines{" String under the empty key", "arr Array (2 items)",
                     "data Data <01020304 05>", "dict Dictionary (1 item)",
                     "empty Dictionary (0 items)", "flag Boolean YES", "num Number 42",
                     "off Boolean NO", "str String hello", "when Date 2024-03-05 14:30:00"}));
    EXPECT_EQ(Owner().rowsChanged, 1);

    // The expected CellType of the key column and the value column, and the check state of the
    // value cell. The type column is expected to be 0 for every entry.
    struct Kinds {
        const char* keyPath;
        int keyType, valueType;
        bool check;
    };
    // Both Booleans have the same value kind, 2, and differ only in the check state; a
    // dictionary's value has kind 0, while text and data have 3.
    const Kinds kinds[] = {
        {"str", 3, 3, false},  {"flag", 3, 2, true},  {"off", 3, 2, false},
        {"dict", 3, 0, false}, {"data", 3, 3, false}, {"", 3, 3, false},
    };
    for (const Kinds& k : kinds) {
        const std::int64_t row = RowOf(k.keyPath);
        ASSERT_GE(row, 0) << k.keyPath;
        EXPECT_EQ(list->CellType(row, 0), k.keyType) << k.keyPath;
        EXPECT_EQ(list->CellType(row, 1), 0) << k.keyPath;
        EXPECT_EQ(list->CellType(row, 2), k.valueType) << k.keyPath;
        EXPECT_EQ(list->CellCheck(row, 2), k.check) << k.keyPath;
        EXPECT_EQ(list->CellTag(row, 0).StringValue(), k.keyPath);
    }
    const std::int64_t data = RowOf("data");
    const auto tag = list->CellTag(data, 2).ObjectAs<CFData>();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->Data().Size(), 5) << "a Data row's tag is the value itself";
    EXPECT_EQ(list->CellTag(RowOf("str"), 2).StringValue(), "hello");
    EXPECT_TRUE(list->RowInfoAt(RowOf("dict"))->IsContainer);
    EXPECT_FALSE(list->RowInfoAt(RowOf("str"))->IsContainer);

    // The domain has ten top rows. Opening arr adds its two elements and opening empty adds none,
    // although it then reports itself expanded, which makes the 12 rows counted at the end.
    list->SetExpanded(RowOf("arr"), true);
    list->SetExpanded(RowOf("empty"), true);
    // Below an array the path component is the element's index, so this path means the second
    // element. Its key tag is that index as an integer, whereas the entries of a dictionary carry
    // their key as text.
    const std::int64_t element = RowOf("arr\t1");
    ASSERT_GE(element, 0);
    EXPECT_EQ(list->Cell(element, 0), "Item 1");
    EXPECT_EQ(list->CellTag(element, 0).GetKind(), framework::Variant::Kind::Int64);
    EXPECT_EQ(list->CellTag(element, 0).Int64Value(), 1);
    EXPECT_EQ(list->CellType(element, 0), 0) << "an element's label is no key to edit";
    EXPECT_EQ(list->CellType(element, 2), 3);
    EXPECT_TRUE(list->Expanded(RowOf("empty")));
    EXPECT_EQ(list->ListCount(), 12) << "the empty dictionary expands to nothing";
}

TEST_F(DefaultsListBoxTest, KeysSortIgnoringCaseWithTheExactOrderBetweenCaseVariants) {
    // Plain byte order would give A, B, a, b, c. Ignoring case first brings the two spellings of a
    // letter together, and the exact order then puts the capital before the small letter.
    Open({{"b", Num(1)}, {"B", Num(2)}, {"a", Num(3)}, {"A", Num(4)}, {"c", Num(5)}});
    EXPECT_EQ(Rows(),
              (Lines{"A Number 4", "a Number 3", "B Number 2", "b Number 1", "c Number 5"}));
}

// Sorted by the key column, a key its row shows cut short sorts by what the row shows: "a\nz"
// shows as "a…", after "a b".
TEST_F(DefaultsListBoxTest, KeysSortedByTheirColumnSortByWhatTheirRowsShow) {
    // The case separates the two possible orders: a line feed is smaller than a space, so by whole
    // keys "a\nz" would come before "a b", but by the text its row shows it comes after.
    Open({{"a\nz", Num(1)}, {"a b", Num(2)}, {"A", Num(3)}});
    list->SetSortedColumn(0);
    list->SetColumnSortDirection(0, 1);
    // The filter "a" matches all three keys, so the count stays at 3 while the rows go through a
    // filtered rebuild and back to an unfiltered one.
    for (const char* filter : {"", "a", ""}) {
        SCOPED_TRACE(filter);
        list->Rebuild(filter);
        Settle();
        ASSERT_EQ(list->ListCount(), 3);
        EXPECT_EQ(list->Cell(0, 0), "A");
        EXPECT_EQ(list->Cell(1, 0), "a b");
        EXPECT_EQ(list->Cell(2, 0), framework::ShownLine("a\nz"));
    }
}

// The same for the entries of a dictionary as it is expanded, in either direction, and whole keys
// that differ by case only stand in their exact order.
TEST_F(DefaultsListBoxTest, EntriesOfAnExpandedDictionarySortByWhatTheirRowsShow) {
    Open({{"d", Dict({{"a\nz", Num(1)}, {"a b", Num(2)}, {"A", Num(3)}})},
          {"e", Dict({{"b", Num(1)}, {"B", Num(2)}, {"a", Num(3)}})},
          {"f", Dict({{"b", Num(1)}, {"c", Num(2)}, {"a", Num(3)}})}});
    list->SetSortedColumn(0);
    const std::string cut = framework::ShownLine("a\nz");
    struct Case {
        int direction;
        const char* dictionary;
        Lines entries;
    };
    // Dictionary d has a key that is shown cut short, e has two keys that differ only in case, and
    // f has neither, so each ordering rule is tried alone.
    const Case cases[] = {{1, "d", {"A", "a b", cut}},
                          {-1, "d", {cut, "a b", "A"}},
                          {1, "e", {"a", "B", "b"}},
                          {1, "f", {"a", "b", "c"}},
                          {-1, "f", {"c", "b", "a"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dictionary) + " " + std::to_string(c.direction));
        // Everything is collapsed first, so that the rebuild has no open dictionary to restore.
        // The entries checked below are then made by the expansion that follows it, and the list
        // has exactly three top rows plus three entries.
        for (const char* each : {"d", "e", "f"}) {
            list->SetExpanded(RowOf(each), false);
        }
        list->SetColumnSortDirection(0, c.direction);
        list->Rebuild("");
        Settle();
        list->SetExpanded(RowOf(c.dictionary), true);
        // The row is looked up again for each case because the direction also turns the top rows
        // round: with -1 they stand f, e, d, so d is the last of them.
        const std::int64_t at = RowOf(c.dictionary);
        ASSERT_EQ(list->ListCount(), 6);
        EXPECT_EQ((Lines{list->Cell(at + 1, 0), list->Cell(at + 2, 0), list->Cell(at + 3, 0)}),
                  c.entries);
    }
}

TEST_F(DefaultsListBoxTest, ElevenElementsAreLabelledItem00ToItem10) {
    std::initializer_list<CFTypePtr> none{};
    auto array = Arr(none);
    for (int i = 0; i < 11; ++i) {
        array->Append(Num(i));
    }
    // The indexes run from 0 to 10 and the longest has two digits, so every label is padded to
    // two. Row 0 is the array itself, which puts element 0 in row 1 and element 10 in row 11.
    // Arrays with fewer elements, as in the other tests, get labels such as "Item 1".
    Open({{"arr", array}});
    list->SetExpanded(0, true);
    EXPECT_EQ(list->Cell(1, 0), "Item 00");
    EXPECT_EQ(list->Cell(11, 0), "Item 10");
}

// alpha, xabcx, arr, list, flag and off: three levels with matches at every depth.
class FilterTest : public DefaultsListBoxTest {
protected:
    // The text needle lies below two nested dictionaries in alpha and inside a dictionary that is
    // an array element in list, so the path to a match has to be opened through both kinds of
    // container. The entries other, one and the like are siblings that must disappear.
    void OpenFixture() {
        Open(
            {{"alpha", Dict({{"beta", Dict({{"gamma", Str("needle")}})}, {"other", Str("plain")}})},
             {"xabcx", Dict({{"inner", Str("plain")}, {"deeper", Dict({{"z", Str("q")}})}})},
             {"arr", Arr({Str("x1"), Str("y"), Str("z")})},
             {"list", Arr({Str("one"), Dict({{"name", Str("needle two")}})})},
             {"flag", Bool(true)},
             {"off", Bool(false)}});
    }
};

TEST_F(FilterTest, TheFilterDecidesWhichRowsExistAndOpensThePathToEachMatch) {
    OpenFixture();
    struct Case {
        const char* filter;
        Lines rows;
    };
    // A Boolean matches only by a whole word, in any case: "yes" and "TRUE" find flag, but "ye"
    // finds nothing. With the filter "1", the value x1 brings up arr, element 1 then stays because
    // of its label, and element 2 is dropped. The array list has an element 1 too, but nothing
    // inside it matches, so it does not appear.
    const Case cases[] = {
        {"",
         {"alpha Dictionary (2 items)", "arr Array (3 items)", "flag Boolean YES",
          "list Array (2 items)", "off Boolean NO", "xabcx Dictionary (2 items)"}},
        {"needle",
         {"alpha Dictionary (2 items) +", "  beta Dictionary (1 item) +", "    gamma String needle",
          "list Array (2 items) +", "  Item 1 Dictionary (1 item) +",
          "    name String needle two"}},
        // A key that matches shows its container collapsed.
        {"abc", {"xabcx Dictionary (2 items)"}},
        {"yes", {"flag Boolean YES"}},
        {"TRUE", {"flag Boolean YES"}},
        {"no", {"off Boolean NO"}},
        {"ye", {}},
        // Element labels count for the rows of a shown array, not in the search below it.
        {"Item", {}},
        {"1", {"arr Array (3 items) +", "  Item 0 String x1", "  Item 1 String y"}},
    };
    for (const Case& c : cases) {
        list->Rebuild(c.filter);
        Settle();
        EXPECT_EQ(Rows(), c.rows) << '"' << c.filter << '"';
    }
}

TEST_F(FilterTest, AContainerWhoseKeyMatchedShowsEverythingBelowItUnfiltered) {
    OpenFixture();
    // Only the key xabcx contains the filter text. None of deeper, z and inner does, yet all of
    // them must show once their container has been opened by hand.
    list->Rebuild("abc");
    list->SetExpanded(0, true);
    list->SetExpanded(RowOf("xabcx\tdeeper"), true);
    EXPECT_EQ(Rows(), (Lines{"xabcx Dictionary (2 items) +", "  deeper Dictionary (1 item) +",
                             "    z String q", "  inner String plain"}));
}

TEST_F(FilterTest, ALargeValueIsSearchedOncePerRebuildAtAnyDepth) {
    // The value lies two dictionaries deep, so a search repeated for each level on the way down
    // would count it more than once.
    std::string large(100000, '\x11');
    Open({{"a", Dict({{"b", Dict({{"c", Bytes(large)}})}})}, {"zz", Str("zz")}});
    list->Rebuild("zz");
    EXPECT_EQ(list->Filter().LargeValueSearches(), 1);
    EXPECT_EQ(Rows(), (Lines{"zz String zz"}));
    // The data is shown as hexadecimal digits in groups of eight, so this filter can match only
    // across the space between two groups. The count is 1 again and not 2, because it starts over
    // with each rebuild.
    list->Rebuild("1111 1111");
    EXPECT_EQ(list->Filter().LargeValueSearches(), 1);
    EXPECT_EQ(list->ListCount(), 3) << "a, b and c on the path to the match";
    EXPECT_EQ(list->Cell(2, 2).substr(0, 10), "<11111111 ") << "only the start is shown";
}

TEST_F(DefaultsListBoxTest, ExpandingWithOptionHeldOpensEverythingBelow) {
    // Containers are nested four deep, dictionaries and an array mixed, and only the topmost is
    // expanded by the call below. The entry s is a plain sibling that must still follow the whole
    // opened branch.
    Open({{"top", Dict({{"a", Dict({{"b", Arr({Dict({{"c", Num(1)}})})}})}, {"s", Str("t")}})}});
    fake->keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::AltModifier); };
    list->SetExpanded(0, true);
    EXPECT_EQ(Rows(), (Lines{"top Dictionary (2 items) +", "  a Dictionary (1 item) +",
                             "    b Array (1 item) +", "      Item 0 Dictionary (1 item) +",
                             "        c Number 1", "  s String t"}));
}

// Asking for the modifier keys is a round trip to the window system: a rebuild that opens a
// folder for each match asks once, and an expansion by hand after it asks again.
TEST_F(DefaultsListBoxTest, ARebuildThatOpensManyFoldersAsksForTheModifierKeysOnce) {
    Open({{"a", Dict({{"x", Num(12)}})},
          {"b", Dict({{"x", Num(12)}})},
          {"c", Dict({{"x", Num(12)}})},
          {"d", Dict({{"y", Num(7)}})}});
    // Counts the calls of the replaced service. The filtered rebuild opens three folders and adds
    // one; the unfiltered rebuild and the expansion of d together add two more, which gives the 3
    // at the end. Without this, a filter with many matches would wait for the window system once
    // for each folder.
    int asked = 0;
    fake->keyboardModifiers = [&asked] {
        ++asked;
        return Qt::KeyboardModifiers();
    };
    list->Rebuild("12");
    EXPECT_EQ(list->ListCount(), 6) << "a, b and c opened to their matches";
    EXPECT_EQ(asked, 1);
    list->Rebuild("");
    list->SetExpanded(RowOf("d"), true);
    EXPECT_EQ(asked, 3);
}

TEST_F(DefaultsListBoxTest, ExpandingAnEntryThatIsNoLongerAContainerBeepsAndAddsNothing) {
    Open({{"d", Dict({{"k", Str("v")}})}});
    // The domain changes without a rebuild, so the row still looks like a container. The expansion
    // has to look at the current value, find text there, and report it instead of adding rows.
    list->RootDict()->SetCFValue(Str("d"), Str("now a text"));
    list->SetExpanded(0, true);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(reasons, std::vector<std::string>{"\"d\" is no longer a dictionary or an array"});
    EXPECT_EQ(list->ListCount(), 1);
}

TEST_F(DefaultsListBoxTest, AnImmutableContainerIsLoggedAndShownAndATextSayingSoIsNot) {
    Open({{"text", Dict({{"note", Str("immutable")}})}});
    // This array is built directly as a CFArray, which makes it the immutable container of the
    // test. The other entry only holds the word "immutable" as text and must not cause a log line.
    list->RootDict()->SetCFValue(Str("frozen"),
                                 std::make_shared<CFArray>(std::vector<CFTypePtr>{Str("x")}));
    // Capturing starts after the domain has been filled, so the comparison covers just the lines
    // written by the rebuild.
    const framework::DebugLogCapture log;
    list->Rebuild("");
    EXPECT_EQ(log.Lines(), (Lines{"Oops - adding an immutable container with key frozen to "}));
    EXPECT_EQ(list->ListCount(), 2);
}

TEST_F(DefaultsListBoxTest, ARebuildKeepsSelectionAndExpansionByExactKeyPaths) {
    // The key a<TAB>b and the path from a to b read the same once joined with tabs, and Foo and
    // foo are equal when case is ignored. State kept under a joined or folded string would
    // therefore come back on the wrong row.
    Open({{"Foo", Dict({{"in", Str("1")}})},
          {"foo", Dict({{"in", Str("2")}})},
          {"a\tb", Str("a key with a tab")},
          {"a", Dict({{"b", Str("a path")}})}});
    list->SetExpanded(RowOf("Foo"), true);
    list->SetExpanded(RowOf("a"), true);
    list->SetSelected(RowOf("Foo"), true);
    list->SetSelected(RowOf("Foo\tin"), true);
    list->SetSelected(RowOf("a\tb"), true);
    ASSERT_EQ(RowOf("a\tb"), 1) << "the key a<TAB>b, not the path a, b";
    list->Rebuild("");
    Settle();
    EXPECT_EQ(SelectedKeys(), (Lines{"a\tb", "Foo", "Foo\tin"}));
    EXPECT_TRUE(list->Expanded(RowOf("Foo")));
    EXPECT_FALSE(list->Expanded(RowOf("foo"))) << "a case variant is another row";
    EXPECT_TRUE(list->Expanded(RowOf("a")));
    EXPECT_EQ(list->IgnoreStateRestoredCount(), 0);
}

// More open rows than a restore looks for one by one: nested, in arrays, keys not ASCII, keys that
// differ by case only; the domain changed under some of them.
TEST_F(DefaultsListBoxTest, ARebuildOpensExactlyTheRowsThatWereOpenAtAnyDepth) {
    Open({{"a", Dict({{"b", Dict({{"c", Str("deep")}})}, {"n", Num(1)}})},
          {"arr", Arr({Dict({{"k", Str("v")}}), Arr({Num(1), Num(2)}), Str("s")})},
          {"\xC3\xBCmlaut", Dict({{"x", Str("u")}})},
          {"Case", Dict({{"x", Str("upper")}})},
          {"case", Dict({{"x", Str("lower")}})},
          {"d0", Dict({{"x", Num(0)}})},
          {"d1", Dict({{"x", Num(1)}})},
          {"d2", Dict({{"x", Num(2)}})},
          {"d3", Dict({{"x", Num(3)}})},
          {"gone", Dict({{"x", Num(4)}})},
          {"swapped", Dict({{"x", Num(5)}})}});
    for (const char* path : {"a", "a\tb", "arr", "arr\t0", "arr\t1", "\xC3\xBCmlaut", "Case", "d0",
                             "d1", "d2", "d3", "gone", "swapped"}) {
        list->SetExpanded(RowOf(path), true);
    }
    list->SetSelected(RowOf("arr\t1\t1"), true);
    // The complete list is kept as text, so the comparison after the rebuild finds a row that
    // wrongly opened as well as one that wrongly closed.
    const Lines open = Rows();
    list->Rebuild("");
    Settle();
    EXPECT_EQ(Rows(), open);
    EXPECT_EQ(SelectedKeys(), (Lines{"arr\t1\t1"}));

    // A key that matches shows its container, open where it was open.
    list->Rebuild("ase");
    Settle();
    EXPECT_EQ(Rows(), (Lines{"Case Dictionary (1 item) +", "  x String upper",
                             "case Dictionary (1 item)"}));
    list->Rebuild("");
    Settle();
    // The filtered rebuild left only Case and case in the list, and the state carried on from it
    // knew of no other open rows. Clearing the filter therefore brings the rest back collapsed,
    // and just Case is still open.
    EXPECT_EQ(Rows(),
              (Lines{"a Dictionary (2 items)", "arr Array (3 items)", "Case Dictionary (1 item) +",
                     "  x String upper", "case Dictionary (1 item)", "d0 Dictionary (1 item)",
                     "d1 Dictionary (1 item)", "d2 Dictionary (1 item)", "d3 Dictionary (1 item)",
                     "gone Dictionary (1 item)", "swapped Dictionary (1 item)",
                     "\xC3\xBCmlaut Dictionary (1 item)"}));

    // Opens the rows again that the filter had closed. Case is left out because it is still open,
    // and the key with the umlaut is left out so that one formerly open row has to stay closed.
    for (const char* path :
         {"a", "a\tb", "arr", "arr\t0", "arr\t1", "d0", "d1", "d2", "d3", "gone", "swapped"}) {
        list->SetExpanded(RowOf(path), true);
    }
    // One open container turns into text and another gets different entries before the rebuild:
    // the first must lose its expansion, while the second stays open and shows the new entries.
    list->RootDict()->SetCFValue(Str("gone"), Str("now a text"));
    list->RootDict()->SetCFValue(Str("swapped"), Dict({{"y", Str("new")}, {"z", Num(6)}}));
    list->Rebuild("");
    Settle();
    // The sum is 11 top rows, 3 rows below a, 6 below arr, 1 below Case, 4 below d0 to d3, and the
    // 2 new entries of swapped. The rows gone, case and the umlaut key add nothing.
    EXPECT_EQ(list->ListCount(), 27);
    EXPECT_EQ(list->Cell(RowOf("gone"), 2), "now a text");
    EXPECT_FALSE(list->Expanded(RowOf("gone")));
    EXPECT_TRUE(list->Expanded(RowOf("swapped")));
    EXPECT_EQ(list->Cell(RowOf("swapped") + 2, 0), "z");
    for (const char* path : {"a", "a\tb", "arr", "arr\t0", "arr\t1", "Case", "d3"}) {
        EXPECT_TRUE(list->Expanded(RowOf(path))) << path;
    }
    EXPECT_FALSE(list->Expanded(RowOf("case")));
    EXPECT_FALSE(list->Expanded(RowOf("\xC3\xBCmlaut")));
}

TEST_F(DefaultsListBoxTest, ARebuildAfterTheSelectedEntryWentSelectsTheRowThatFollowedIt) {
    Open({{"a", Num(1)}, {"b", Num(2)}, {"c", Num(3)}});
    // Row 1 is b. Once it is removed, c moves up to index 1, and the selection is expected there
    // instead of being lost.
    list->SetListIndex(1);
    list->RootDict()->Remove(Str("b"));
    list->Rebuild("");
    Settle();
    EXPECT_EQ(SelectedKeys(), (Lines{"c"}));
}

TEST_F(DefaultsListBoxTest, ARebuildKeepsTheScrollPositionAndTheSortColumn) {
    // Writes 300 entries straight into the store before the list opens. Odd numbers get a Number
    // and even ones a text, so 150 of each kind alternate in key order, and the three-digit
    // padding makes that order match the counting.
    for (int i = 0; i < 300; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "key%03d", i);
        DomainStore::System()->SetValueForApp(
            key, id.FullID(), false,
            std::dynamic_pointer_cast<CFPropertyList>(i % 2 ? Num(i) : Str("text")));
    }
    ASSERT_TRUE(DomainStore::System()->SyncForApp(id.FullID(), false));
    _CFPreferencesResetForTests();
    OpenList();
    // Sorting by type moves all Numbers before all Strings. The first and the last row therefore
    // show whether the sort is still in force, since in key order row 0 would be key000, a String.
    list->PressHeader(1);
    Settle();
    EXPECT_EQ(list->Cell(0, 1), "Number");
    list->SetScrollPosition(120);
    list->Rebuild("");
    Settle();
    EXPECT_EQ(list->ScrollPosition(), 120);
    EXPECT_EQ(list->Cell(0, 1), "Number") << "still sorted by type";
    EXPECT_EQ(list->Cell(299, 1), "String");
}

// The rebuild's rows come in key order; sorted by type they move, with the rows below them.
TEST_F(DefaultsListBoxTest, ARebuildSortedByAnotherColumnKeepsNestedExpansionAndSelection) {
    Open({{"a", Dict({{"inner", Dict({{"x", Num(1)}})}})},
          {"b", Str("text")},
          {"c", Arr({Dict({{"y", Str("deep")}})})},
          {"d", Num(4)}});
    // By type, the Array c comes before the Dictionary a, the reverse of their key order. Rows
    // found again by their position in the freshly built list would be the wrong ones after the
    // sort.
    list->PressHeader(1);
    Settle();
    list->SetExpanded(RowOf("a"), true);
    list->SetExpanded(RowOf("a\tinner"), true);
    list->SetExpanded(RowOf("c"), true);
    list->SetExpanded(RowOf("c\t0"), true);
    list->SetSelected(RowOf("a\tinner\tx"), true);
    list->SetSelected(RowOf("c\t0\ty"), true);
    list->Rebuild("");
    Settle();
    EXPECT_EQ(list->Cell(0, 1), "Array") << "still sorted by type";
    for (const char* path : {"a", "a\tinner", "c", "c\t0"}) {
        EXPECT_TRUE(list->Expanded(RowOf(path))) << path;
    }
    // The selected rows are listed from top to bottom, so the entry below c comes first here.
    EXPECT_EQ(SelectedKeys(), (Lines{"c\t0\ty", "a\tinner\tx"}));
}

TEST_F(DefaultsListBoxTest, TheRestorationAfterTheSortSelectsTheRowAnInsertionAskedFor) {
    Open({{"a", Num(1)}, {"b", Str("text")}});
    // The first argument is a key path, one component per element; the second asks for the value
    // of that row to be opened for editing.
    list->SelectAfterStateRestoration({"b"}, true);
    list->Rebuild("");
    // Nothing may be selected between the rebuild and the next pass. The sort is still to come at
    // this point, and the request is held for the restoration after it.
    EXPECT_EQ(list->SelCount(), 0) << "not the rebuild's own restoration";
    Settle();
    EXPECT_EQ(SelectedKeys(), (Lines{"b"}));
    // The editor opens at some later time than the selection, so the test waits for it, up to two
    // seconds, instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->CellEditorOpen(); }, 2000))
        << "the new row's value opens for editing";
}

TEST_F(DefaultsListBoxTest, AStateLeftForAfterTheSortIsAppliedOnceAndEndsItsSuppression) {
    Open({{"a", Num(1)}, {"b", Num(2)}, {"c", Num(3)}});
    list->SetListIndex(0);
    // Takes two snapshots that differ only in the selected row: the first has a selected, the
    // second c.
    auto first = std::make_shared<ListBoxState>(list->StateList(), false);
    first->SaveState(true);
    list->SetListIndex(2);
    auto second = std::make_shared<ListBoxState>(list->StateList(), false);
    second->SaveState(true);

    // Clears the selection, so whatever is selected later can only come from a restoration.
    list->SetListIndex(-1);
    list->RestoreAfterNextSort(first);
    list->RestoreAfterNextSort(second);
    EXPECT_EQ(list->IgnoreStateRestoredCount(), 1) << "one suppression for any number of undos";
    // Competes with the queued states on purpose. While the suppression lasts, this request must
    // not win, and the later snapshot selects c.
    list->SelectAfterStateRestoration({"a"}, false);
    list->Rebuild("");
    Settle();
    EXPECT_EQ(SelectedKeys(), (Lines{"c"})) << "the later state, not the insertion's row";
    EXPECT_EQ(list->IgnoreStateRestoredCount(), 0);

    // The same request as before, now with no state queued: this time it must select a, which
    // shows that the suppression was lifted and did not outlast one sort.
    list->SelectAfterStateRestoration({"a"}, false);
    list->Rebuild("");
    Settle();
    EXPECT_EQ(SelectedKeys(), (Lines{"a"})) << "afterwards the list acts on restorations again";
}

TEST_F(DefaultsListBoxTest, TheOwnersSaveRebuildsOnTheNextPassKeepingTheSelection) {
    Open({{"a", Str("old")}, {"b", Num(2)}});
    list->SetListIndex(0);
    list->RootDict()->SetCFValue(Str("a"), Str("new"));
    Owner().Save(false);
    EXPECT_EQ(list->Cell(0, 2), "old") << "the rebuild waits for the next pass";
    Settle();
    EXPECT_EQ(list->Cell(0, 2), "new");
    EXPECT_EQ(SelectedKeys(), (Lines{"a"}));
    // Opening the list accounts for one notification and the rebuild after the save for the other.
    // A third would mean that the save had caused more than one rebuild.
    EXPECT_EQ(Owner().rowsChanged, 2);
}

TEST_F(DefaultsListBoxTest, ArrowKeysExpandAndCollapseTheSelectedRowsAndTheOwnerSeesKeysFirst) {
    Open({{"d1", Dict({{"x", Num(1)}})}, {"d2", Dict({{"y", Num(2)}})}, {"s", Str("t")}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    // No row is selected yet. The key goes to the owner before the tree view handles it, and the
    // owner answers by selecting the last row.
    QTest::keyClick(list->View(), Qt::Key_Up);
    EXPECT_EQ(SelectedKeys(), (Lines{"s"})) << "the owner selects the last row";
    list->SetListIndex(-1);
    list->SetSelected(0, true);
    list->SetSelected(1, true);
    // Opening d1 pushes d2 from row 1 to row 2. Its selection has to move with it, or the Left key
    // below would collapse only one of the two. The count goes from 3 to 5 and back to 3.
    QTest::keyClick(list->View(), Qt::Key_Right);
    EXPECT_EQ(list->ListCount(), 5);
    QTest::keyClick(list->View(), Qt::Key_Left);
    EXPECT_EQ(list->ListCount(), 3);
}

TEST_F(DefaultsListBoxTest, AClickJustLeftOfASelectedRowsKeyTogglesItAndFurtherLeftDoesNothing) {
    Open({{"top", Dict({{"mid", Dict({{"leaf", Num(1)}})}})}});
    list->SetExpanded(0, true);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->SetListIndex(1);
    list->grab(); // paints, which records where each key starts
    const std::int64_t indent = list->RowIndent(1);
    // The clicks below land 30 and 10 pixels left of the key. An indent of 30 or less would put
    // the farther one outside the viewport, so the test needs the nested row and not the top one.
    ASSERT_GT(indent, 30);
    QTreeView* const view = list->View();
    // The height comes from the model index of mid, the first child of the first top row, which is
    // the same row as list row 1.
    const int y =
        view->visualRect(view->model()->index(0, 0, view->model()->index(0, 0))).center().y();
    const QPoint farLeft(static_cast<int>(indent - 30), y);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, farLeft);
    EXPECT_FALSE(list->Expanded(1));
    EXPECT_EQ(SelectedKeys(), (Lines{"top\tmid"})) << "consumed without effect";
    // The same height, but now within reach of the key: the click toggles the row without changing
    // what is selected.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(indent - 10), y));
    EXPECT_TRUE(list->Expanded(1));

    // The same click would now collapse the row, so its staying open shows that the click was
    // ignored.
    Owner().activationState = 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(indent - 10), y));
    EXPECT_TRUE(list->Expanded(1)) << "ignored while the window is being activated";
}

TEST_F(DefaultsListBoxTest, TheValueColumnFillsTheRestOrFitsTheWidestTextUpTo10000) {
    Open({{"short", Str("x")}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    Settle();
    const std::int64_t space = list->Width() - 250 - 100 - 2 - list->VerticalScrollerWidth();
    EXPECT_EQ(list->WidthExpression(2), std::to_string(space));

    // A run of 3000 wide letters is certain to need more than 10000 pixels, so the upper limit
    // decides the width and not the measured text.
    list->RootDict()->SetCFValue(Str("long"), Str(std::string(3000, 'W')));
    list->Rebuild("");
    Settle();
    EXPECT_EQ(list->WidthExpression(2), "10000");
    EXPECT_EQ(list->WidthActual(2), 10000);

    list->RootDict()->Remove(Str("long"));
    list->RootDict()->Remove(Str("short"));
    // At a width of 300, taking off 250, 100 and 2 already leaves -52 before the scroller is
    // counted. The width has to stop at 0, and with no rows left there is no text that could widen
    // the column.
    list->resize(300, 200);
    list->Rebuild("");
    Settle();
    EXPECT_EQ(list->WidthExpression(2), "0");
}

// Rows made again in place of a rebuild: the value column follows the widest text that comes,
// and, when most rows go at once with the widest among them, the widest of the rows that stay.
TEST_F(DefaultsListBoxTest, TheValueColumnFollowsRowsThatComeAndGoWithoutARebuild) {
    Open({{"short", Str("x")}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    Settle();
    // The width with only the short text present. The column has to come back to exactly this
    // value once the added rows are gone.
    const std::string space = list->WidthExpression(2);
    const std::vector<std::string> added = {"a", "b", "long"};
    for (const std::string& key : added) {
        list->RootDict()->SetCFValue(Str(key), Str(key == "long" ? std::string(3000, 'W') : key));
    }
    ASSERT_TRUE(list->Refresh(""));
    Settle();
    EXPECT_EQ(list->WidthExpression(2), "10000");
    for (const std::string& key : added) {
        // Three of the four rows go at once, the widest among them, so the earlier maximum no
        // longer holds and has to be found again from the one row that stays.
        list->RootDict()->Remove(Str(key));
    }
    ASSERT_TRUE(list->Refresh(""));
    Settle();
    EXPECT_EQ(list->ListCount(), 1);
    EXPECT_EQ(list->WidthExpression(2), space);
}

// Most rows going in one change, in runs here and there, with the widest among those that stay:
// the value column keeps its width, and a text wider still that comes later widens it.
TEST_F(DefaultsListBoxTest, TheValueColumnKeepsTheWidestThatStaysWhenMostRowsGo) {
    Open({{"long", Str(std::string(200, 'W'))}, {"m", Str("x")}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    Settle();
    const std::string wide = list->WidthExpression(2);
    // In key order the rows become a, c, e, long, m, n, p. Removing the added keys takes out five
    // of seven rows as two separate runs, one before long and one after m.
    const std::vector<std::string> added = {"a", "c", "e", "n", "p"};
    for (const std::string& key : added) {
        list->RootDict()->SetCFValue(Str(key), Str(key));
    }
    ASSERT_TRUE(list->Refresh(""));
    Settle();
    for (const std::string& key : added) {
        list->RootDict()->Remove(Str(key));
    }
    ASSERT_TRUE(list->Refresh(""));
    Settle();
    EXPECT_EQ(list->ListCount(), 2);
    EXPECT_EQ(list->WidthExpression(2), wide);
    // Checks that the maximum kept through the removal is still compared with new rows: this text
    // is wider than the 200 letters and brings the column to its upper limit.
    list->RootDict()->SetCFValue(Str("z"), Str(std::string(3000, 'W')));
    ASSERT_TRUE(list->Refresh(""));
    Settle();
    EXPECT_EQ(list->WidthExpression(2), "10000");
}

// Numbers, dates and data coming and going: the value column fits the widest of their texts as
// they are measured one by one, also where most rows are passed over as narrower than the widest.
TEST_F(DefaultsListBoxTest, TheValueColumnFitsTheWidestNumberDateOrDataAsTheyComeAndGo) {
    const ScopedTimeZone utc("UTC");
    Open({{"n", Num(7)}});
    list->resize(300, 200); // a column narrower than any of the texts: it fits the widest
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    Settle();
    // Works out the expected width independently of the list's own bookkeeping: it measures the
    // value text of every row in the list's font, takes the largest, rounds it up to a whole pixel
    // and adds 10.
    const auto fitted = [&] {
        framework::TextWidths widths(list->font(), list.get());
        double widest = 0;
        for (std::int64_t row = 0; row < list->ListCount(); ++row) {
            widest = std::max(widest, widths.Estimate(list->CellText(row, 2)));
        }
        return std::to_string(static_cast<std::int64_t>(std::ceil(widest)) + 10);
    };
    const CFTypePtr date =
        std::make_shared<CFDate>(framework::Date::FromComponents(2024, 3, 5, 14, 30, 0, 0));
    // The steps build on each other, each starting with the rows the one before left behind.
    // Taking away wide makes an earlier value the widest again, and taking away big does the same
    // once more. The smallest 64-bit integer takes 20 characters with its sign, far more than the
    // 7 the list opens with.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, CFTypePtr>> set;
        std::vector<std::string> removed;
    } steps[] = {
        {"a wider number", {{"big", Num(std::numeric_limits<std::int64_t>::min())}}, {}},
        {"narrower ones", {{"d", date}, {"s", Num(5)}, {"b", Bytes("12345")}}, {}},
        {"the widest data", {{"wide", Bytes(std::string(33, 'x'))}}, {}},
        {"many narrower", {{"m1", Num(1)}, {"m2", Num(-22)}, {"m3", Bytes("")}}, {}},
        {"the widest gone", {}, {"wide"}},
        {"the widest number gone", {}, {"big"}},
        {"a wider date", {{"d2", std::make_shared<CFDate>(-1e14)}}, {}},
    };
    for (const auto& step : steps) {
        for (const auto& [key, value] : step.set) {
            list->RootDict()->SetCFValue(Str(key), value);
        }
        for (const std::string& key : step.removed) {
            list->RootDict()->Remove(Str(key));
        }
        ASSERT_TRUE(list->Refresh("")) << step.name;
        Settle();
        EXPECT_EQ(list->WidthExpression(2), fitted()) << step.name;
        // A rebuild makes all rows anew. It has to arrive at the same width as the step by step
        // changes did, otherwise the column would jump when the list is rebuilt.
        list->Rebuild("");
        Settle();
        EXPECT_EQ(list->WidthExpression(2), fitted()) << step.name << ", rebuilt";
    }
}

// The colours of the grid lines and item counts, read from pixels of the rendered list.
class PaintTest : public DefaultsListBoxTest {
protected:
    // The palette belongs to the whole application. Restoring it here and not at the end of each
    // test also covers a test that stops early at a failed assertion.
    void TearDown() override {
        QApplication::setPalette(mSaved);
        DefaultsListBoxTest::TearDown();
    }
    QImage Render() {
        list->View()->viewport()->update();
        return list->View()->viewport()->grab().toImage();
    }
    // Finds cells of top-level rows only, because the index is made without a parent. The
    // rectangle is in viewport coordinates, the same as those of the image from Render.
    QRect Cell(std::int64_t row, int column) const {
        QTreeView* const view = list->View();
        return view->visualRect(view->model()->index(static_cast<int>(row), column));
    }
    // The darkest (or lightest) grey inside a rectangle: the core of the text drawn there.
    static int Extreme(const QImage& image, const QRect& area, bool darkest) {
        // Starts at the opposite end of the scale, so the first pixel already replaces it. An
        // empty rectangle would return that start value, 255 or 0.
        int extreme = darkest ? 255 : 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                extreme = darkest ? std::min(extreme, grey) : std::max(extreme, grey);
            }
        }
        return extreme;
    }
    // How many pixels inside the rectangle are yellow (red and green high, blue low): a colour
    // that no blend of grey, black or white with the blue selection makes.
    static int YellowPixels(const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // The limits leave out the blurred edges of letters: halfway between the yellow
                // text and the blue selection used below, red is about 0x8F, which is under 0xC0,
                // so only nearly pure text colour counts.
                count += qRed(pixel) > 0xC0 && qGreen(pixel) > 0xC0 && qBlue(pixel) < 0x60 ? 1 : 0;
            }
        }
        return count;
    }
    // Where the style puts the check box of a value cell.
    QRect CheckArea(std::int64_t row) const {
        QTreeView* const view = list->View();
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = Cell(row, 2);
        option.font = view->font();
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("YES");
        return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    }
    // Read when the fixture is constructed, before a test can change the palette.
    QPalette mSaved = QApplication::palette();
};

TEST_F(PaintTest, GridLinesAndItemCountsHaveTheirColoursInLightAndDarkPalettes) {
    Open({{"dict", Dict({{"a", Num(1)}, {"b", Num(2)}})}, {"text", Str("WWWWW")}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    Settle();
    struct Case {
        const char* name;
        QColor window, base, text;
        QRgb bottom, right;
        bool darkText; // the text is darker than the background
    };
    const Case cases[] = {
        {"light", Qt::white, Qt::white, Qt::black, qRgb(0xBB, 0xBB, 0xBB), qRgb(0xEE, 0xEE, 0xEE),
         true},
        {"dark", QColor(0x20, 0x20, 0x20), QColor(0x20, 0x20, 0x20), Qt::white,
         qRgb(0x55, 0x55, 0x55), qRgb(0x33, 0x33, 0x33), false},
    };
    for (const Case& c : cases) {
        QPalette palette = mSaved;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::Base, c.base);
        palette.setColor(QPalette::Text, c.text);
        QApplication::setPalette(palette);
        // Lets the change of palette reach the widgets before the list is painted.
        Settle();
        const QImage image = Render();
        // The bottom line is read at the middle of the cell's width and the right line at the
        // middle of its height, well away from the corner where the two meet. The mask drops the
        // alpha byte, so only red, green and blue are compared.
        const QRect type = Cell(1, 1);
        EXPECT_EQ(image.pixel(type.center().x(), type.bottom()) & 0xFFFFFF, c.bottom & 0xFFFFFF)
            << c.name;
        EXPECT_EQ(image.pixel(type.right(), type.center().y()) & 0xFFFFFF, c.right & 0xFFFFFF)
            << c.name;
        // The rectangle is cut by two pixels on the right and at the bottom to keep the grid lines
        // out. The count's grey may lie between 128 and 144, and it is the same in both palettes
        // although the background changes from white to nearly black.
        const QRect count = Cell(0, 2).adjusted(0, 0, -2, -2);
        EXPECT_NEAR(Extreme(image, count, c.darkText), 0x88, 8)
            << c.name << ": the item count is grey";
    }
    // Goes back to the palette found at the start and reads the ordinary text in row 1. The limit
    // of 0x40 assumes that this palette has dark text on a light ground.
    QApplication::setPalette(mSaved);
    Settle();
    const QImage light = Render();
    EXPECT_LT(Extreme(light, Cell(1, 2).adjusted(0, 0, -2, -2), true), 0x40)
        << "other values in the text colour";
}

TEST_F(PaintTest, ASelectedRowsItemCountAndCheckBoxTakeTheHighlightedTextColour) {
    Open(
        {{"dict", Dict({{"a", Num(1)}, {"b", Num(2)}})}, {"off", Bool(false)}, {"on", Bool(true)}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QPalette palette = mSaved;
    // Both groups are set because the style picks one by whether the window is active, which a
    // test run cannot count on.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0x20, 0x40, 0x80));
        palette.setColor(group, QPalette::HighlightedText, QColor(0xFF, 0xFF, 0x00));
    }
    QApplication::setPalette(palette);
    // SetSelected adds to the selection, so all three rows are highlighted in the one image read
    // below.
    for (const char* key : {"dict", "off", "on"}) {
        list->SetSelected(RowOf(key), true);
    }
    Settle();
    const QImage image = Render();
    EXPECT_GT(YellowPixels(image, Cell(RowOf("dict"), 2)), 0) << "the item count";
    // One box is empty and the other is checked, so the outline and the check mark both have to
    // follow the highlighted text colour.
    for (const char* key : {"off", "on"}) {
        EXPECT_GT(YellowPixels(image, CheckArea(RowOf(key))), 0) << key << "'s check box";
    }
}

} // namespace
