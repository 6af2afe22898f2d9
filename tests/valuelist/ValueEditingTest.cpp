// Editing cells of the value list: its keys, Tab between cells, the focus of an editor, and the
// commit of keys, texts, Booleans and data.
#include "EditingTestSupport.h"

#include "../framework/ScopedEnvironment.h"
#include "../framework/ScopedTimeZone.h"

namespace {

using Lines = std::vector<std::string>;
using Cell = std::pair<std::int64_t, std::int64_t>;
using CoreFoundation::CFNumber;

// The list, the recording owner and the counters come from the test support. A test usually opens
// values with OpenShown, acts on a cell, calls Settle to run deferred work, and then compares the
// stored value, the undo steps and the flags passed to the owner's save.
class ValueEditingTest : public EditingTest {};

TEST_F(ValueEditingTest, TheKeysOfTheListByKeyAndKindOfRow) {
    struct Case {
        const char* key;
        const char* selected; // key path, "" for none
        Qt::KeyboardModifiers held;
        bool answer;
        const char* effect;
    };
    // These strings must outlive the table, which keeps their c_str() pointers.
    const std::string tab = "\t", enter = "\x03", ret = "\r", del = "\x7f", back = "\x08";
    const std::string right = "\x1d", left = "\x1c", space = " ";
    // Answer tells whether the list consumed the key, effect what came of it, and the two can
    // differ: "t" on a Boolean that is already true is consumed but changes nothing. Tab enters
    // the key cell and Shift+Tab the value cell, columns 0 and 2. With no row selected, Tab is not
    // consumed, while Enter still asks to add.
    const Case cases[] = {
        {right.c_str(), "d", Qt::NoModifier, true, "rows 5"},
        {left.c_str(), "", Qt::NoModifier, true, ""},
        {tab.c_str(), "", Qt::NoModifier, false, ""},
        {tab.c_str(), "s", Qt::NoModifier, true, "edit s:0"},
        {tab.c_str(), "s", Qt::ShiftModifier, true, "edit s:2"},
        {enter.c_str(), "", Qt::NoModifier, true, "add"},
        {ret.c_str(), "s", Qt::NoModifier, true, "add"},
        {del.c_str(), "s", Qt::NoModifier, true, "delete"},
        {back.c_str(), "", Qt::NoModifier, true, "delete"},
        {space.c_str(), "", Qt::NoModifier, false, ""},
        {space.c_str(), "flag", Qt::NoModifier, true, "flag NO"},
        {space.c_str(), "s", Qt::NoModifier, true, "edit s:2"},
        {space.c_str(), "d", Qt::NoModifier, false, ""},
        {"0", "flag", Qt::NoModifier, true, "flag NO"},
        {"F", "flag", Qt::NoModifier, true, "flag NO"},
        {"t", "flag", Qt::NoModifier, true, ""},
        {"1", "s", Qt::NoModifier, false, ""},
        {"x", "flag", Qt::NoModifier, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key ") + std::to_string(int(c.key[0])) + " on " + c.selected);
        OpenShown({{"s", Str("t")},
                   {"flag", Bool(true)},
                   {"d", Dict({{"x", Num(1)}})},
                   {"arr", Arr({Str("a")})}});
        // The sheet answers that nothing is to be added, so an "add" shows as a recorded sheet
        // call while the rows stay as they are.
        sheet.add = false;
        sheetCalls.clear();
        if (*c.selected != '\0') {
            list->SetListIndex(RowOf(c.selected));
        }
        modifiers = c.held;
        // Counted before the key, as the effect is read from the difference: expanding d turns 4
        // rows into 5.
        const std::int64_t rows = list->ListCount();
        EXPECT_EQ(Exposed().Event_KeyDown(c.key), c.answer);
        // An editor opens on a later pass, so the focus is known only after this. The modifiers
        // are put back afterwards to keep Shift out of the next case.
        Settle();
        modifiers = Qt::NoModifier;

        std::string effect;
        // The order of these checks matters. A deletion also changes the number of rows, so it has
        // to be recognised by its undo label before the counts are compared.
        if (list->Undoer()->UndoLabel() == "Delete") {
            effect = "delete";
        } else if (list->ListCount() != rows) {
            effect = "rows " + std::to_string(list->ListCount());
        } else if (!sheetCalls.empty()) {
            effect = "add";
        } else if (!Owner().gotFocus.empty()) {
            const auto [row, column] = Owner().gotFocus.back();
            effect = "edit " + list->RowInfoAt(row)->KeyPath() + ":" + std::to_string(column);
        } else if (!StoredValue("flag")->Equals(Bool(true))) {
            effect = "flag NO";
            EXPECT_EQ(list->Cell(RowOf("flag"), 2), "NO");
            EXPECT_FALSE(list->CellCheck(RowOf("flag"), 2));
            EXPECT_EQ(list->Undoer()->UndoLabel(), "Change");
            EXPECT_EQ(Steps(), 1) << "one step for one change";
            EXPECT_EQ(Owner().saveFlags, std::vector<bool>{false}) << "saved as every value";
            // Core Foundation has one object for each Boolean value, so comparing the pointers
            // compares the values.
            EXPECT_EQ(CFDictionaryGetValue(FileValues().get(), CFSTR("flag")), kCFBooleanFalse)
                << "in the file at once";
        }
        EXPECT_EQ(effect, c.effect);
        // Closes an editor the key may have opened, so that the next case starts without one.
        list->ClearFocus();
    }
}

TEST_F(ValueEditingTest, TabMovesThroughTheEditableCellsAndWrapsAtTheEnds) {
    OpenShown({{"a", Str("1")}, {"b", Arr({Str("x")})}, {"c", Str("3")}});
    // Without this the array's element has no row, and the cases for row 2 would point at c.
    list->SetExpanded(RowOf("b"), true);
    // Rows: a, b, b/Item 0 (value only), c.
    struct Case {
        Cell from;
        bool backward;
        Cell to;
    };
    // The type column is skipped, and so are cells that cannot be edited. From b's key, (1,0), Tab
    // goes to (2,2): b is an array without an editable value, and its element has no editable key.
    // Going backward from (2,2) leads to (1,0) for the same reason.
    const Case cases[] = {
        {{0, 0}, false, {0, 2}}, {{0, 2}, false, {1, 0}}, {{1, 0}, false, {2, 2}},
        {{2, 2}, false, {3, 0}}, {{3, 2}, false, {0, 0}}, {{0, 0}, true, {3, 2}},
        {{2, 2}, true, {1, 0}},
    };
    for (const Case& c : cases) {
        modifiers = c.backward ? Qt::ShiftModifier : Qt::NoModifier;
        Owner().gotFocus.clear();
        // The key is consumed at once, but the editor opens later; the focus list must still be
        // empty here and is filled by Settle.
        EXPECT_TRUE(Exposed().Event_CellKeyDown(c.from.first, c.from.second, "\t"));
        EXPECT_TRUE(Owner().gotFocus.empty()) << "the edit starts on the next pass";
        Settle();
        ASSERT_FALSE(Owner().gotFocus.empty());
        EXPECT_EQ(Owner().gotFocus.back(), c.to)
            << c.from.first << "," << c.from.second << (c.backward ? " backward" : "");
        list->ClearFocus();
    }
    modifiers = Qt::NoModifier;
    EXPECT_FALSE(Exposed().Event_CellKeyDown(0, 0, "x")) << "only Tab";
}

TEST_F(ValueEditingTest, ADoubleClickEditsAnEditableCellAndOtherwiseTogglesTheRow) {
    OpenShown({{"d", Dict({{"x", Num(1)}})}, {"s", Str("t")}});
    QTreeView* view = list->View();
    const auto doubleClick = [&](std::int64_t row, int column) {
        list->SetListIndex(row);
        // Brings the tree view up to date with the list before the cell's rectangle is asked for,
        // since the click goes to that position in the viewport.
        list->SyncView();
        const QModelIndex index = view->model()->index(static_cast<int>(row), column);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        Settle();
    };
    // Both rows are at the top level, so a row's index is its place there.
    Owner().gotFocus.clear();
    doubleClick(RowOf("s"), 0);
    ASSERT_FALSE(Owner().gotFocus.empty()) << "a dictionary entry's key opens for editing";
    EXPECT_EQ(Owner().gotFocus.back(), (Cell{RowOf("s"), 0}));
    list->ClearFocus();
    doubleClick(RowOf("d"), 1);
    EXPECT_TRUE(list->Expanded(RowOf("d"))) << "the type cell toggles the row";
    // Collapsed again so that s is back at row 1. With d open, its child would come between them,
    // and a list row would no longer equal the place at the top level.
    list->SetExpanded(RowOf("d"), false);
    list->ClearFocus();

    list->SetListIndex(-1);
    list->SetSelected(RowOf("d"), true);
    list->SetSelected(RowOf("s"), true);
    Owner().gotFocus.clear();
    // Clicked directly, as the helper above would first call SetListIndex for one row and so
    // disturb the selection of two.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                       view->visualRect(view->model()->index(0, 1)).center());
    Settle();
    EXPECT_TRUE(Owner().gotFocus.empty()) << "nothing with two rows selected";
}

TEST_F(ValueEditingTest, CommittedTextsBecomeValuesOfTheRowsTypeOrAreRefused) {
    const ScopedTimeZone zone("UTC");
    struct Case {
        const char* locale;
        CFTypePtr before;
        const char* typed;
        CFTypePtr after; // nullptr: refused
    };
    // Num and Real in the last column state which kind of number is expected. 9223372036854775807
    // is the largest 64-bit integer, so one more becomes a real, while 1e309 is beyond a double
    // and is refused. In German the dot groups digits and the comma starts the fraction:
    // "12.345,5" is 12345.5, but "1.5" is refused. February 30 is refused, not moved into March.
    const Case cases[] = {
        {"C", Str("old"), "old", Str("old")},
        {"C", Str("old"), " a ", Str(" a ")},
        {"C", Num(1), "42", Num(42)},
        {"C", Num(1), "-7", Num(-7)},
        {"C", Num(1), "2.5", Real(2.5)},
        {"C", Num(1), "1e30", Real(1e30)},
        {"C", Num(1), "9223372036854775807", Num(INT64_MAX)},
        {"C", Num(1), "9223372036854775808", Real(9223372036854775808.0)},
        {"de_DE.UTF-8", Num(1), "12.345,5", Real(12345.5)},
        {"C", Num(1), "12abc", nullptr},
        {"C", Num(1), "", nullptr},
        {"de_DE.UTF-8", Num(1), "1.5", nullptr},
        {"C", Num(1), "1e309", nullptr},
        {"C",
         std::make_shared<CoreFoundation::CFDate>(
             framework::Date::FromComponents(2020, 1, 2, 3, 4, 5, 0)),
         "2024-03-05 14:30:00",
         std::make_shared<CoreFoundation::CFDate>(
             framework::Date::FromComponents(2024, 3, 5, 14, 30, 0, 0))},
        {"C",
         std::make_shared<CoreFoundation::CFDate>(
             framework::Date::FromComponents(2020, 1, 2, 3, 4, 5, 0)),
         "tomorrow", nullptr},
        {"C",
         std::make_shared<CoreFoundation::CFDate>(
             framework::Date::FromComponents(2020, 1, 2, 3, 4, 5, 0)),
         "2024-02-30 10:00:00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
        // Set before the values are opened, so that the shown text and the parsing of the typed
        // one follow the same locale.
        const ScopedEnvironment environment("LC_ALL", c.locale);
        OpenShown({{"v", c.before}});
        const std::string shown = list->Cell(0, 2);
        // Both add up over the cases, so they start from nothing before each text is typed.
        beeps = 0;
        refusals.clear();
        Type(0, 2, c.typed);
        // Typing the shown text again is no change: "old" over "old" must leave no undo step and
        // no save. Such a commit is accepted, though, so there is no refusal either.
        const bool unchanged = c.after && c.after->Equals(c.before) && shown == c.typed;
        if (!c.after) {
            EXPECT_EQ(beeps, 1);
            EXPECT_EQ(list->Cell(0, 2), shown) << "the old text is back";
            // Asserted, not just expected, because the next check reads the first element.
            ASSERT_EQ(refusals.size(), 1u) << "the reason is shown";
            EXPECT_NE(refusals[0].find("\"" + std::string(c.typed) + "\""), std::string::npos)
                << refusals[0];
        } else {
            EXPECT_TRUE(refusals.empty());
        }
        const CFTypePtr expected = c.after ? c.after : c.before;
        EXPECT_TRUE(
            _CFPropertyListEqualExactly(StoredValue("v")->Reference(), expected->Reference()))
            << StoredValue("v")->Description();
        // A step and a save belong together: either both happen, with the flag false, or neither
        // does.
        const bool written = c.after && !unchanged;
        EXPECT_EQ(Steps(), written ? 1 : 0);
        EXPECT_EQ(Owner().saveFlags, written ? std::vector<bool>{false} : std::vector<bool>{});
        if (written) {
            EXPECT_EQ(list->Undoer()->UndoLabel(), "Change");
            EXPECT_EQ(SelectedKeys(), Lines{"v"});
        }
    }
}

TEST_F(ValueEditingTest, ACommitBeforeTheDeferredFocusHandlingIsNotDropped) {
    OpenShown({{"k", Str("old")}});
    list->EditCell(0, 2);
    ASSERT_TRUE(list->EditCellInProgress()) << "set when the editor opens";
    Editor()->setText("new");
    // Commits before Settle has run the deferred focus handling. The edit must therefore count as
    // in progress from the moment the editor opens; a mark set by the later handling would come
    // too late for "new" to be stored.
    list->ClearFocus();
    EXPECT_TRUE(StoredValue("k")->Equals(Str("new")));
    Settle();
    EXPECT_FALSE(list->EditCellInProgress());
}

// The edit has to remember its entry, not its row. With "a" added, b moves from row 0 to row 1; an
// editor opened at the old row would show "first" where "text" is expected. If the entry is gone
// or has become a Boolean, no editor may open.
TEST_F(ValueEditingTest, ADeferredEditOpensOnItsEntryAfterARebuildMovedOrRemovedIt) {
    struct Case {
        const char* change;
        const char* editorText; // nullptr: no editor opens
    };
    const Case cases[] = {
        {"a key before it", "text"},
        {"its key removed", nullptr},
        {"its value now a Boolean", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        OpenShown({{"b", Str("text")}, {"c", Str("other")}});
        list->SetListIndex(RowOf("b"));
        ASSERT_TRUE(Exposed().Event_KeyDown(" "));
        // Before the deferred editor opens, the rows are built again from a changed domain.
        PrefsRoot& root = *list->RootDict();
        if (std::string(c.change) == "a key before it") {
            root.SetCFValue(CoreFoundation::MakeCFString("a"), Str("first"));
        } else if (std::string(c.change) == "its key removed") {
            root.Remove(CoreFoundation::MakeCFString("b"));
        } else {
            root.SetCFValue(CoreFoundation::MakeCFString("b"), Bool(true));
        }
        // Builds the rows from the changed values while the edit requested by the space key is
        // still waiting; Settle then lets it run.
        list->Rebuild("");
        Settle();
        QLineEdit* const editor = Editor();
        if (c.editorText == nullptr) {
            // The message is evaluated only when the check fails, and then the editor is not null,
            // so reading its text works.
            EXPECT_EQ(editor, nullptr) << editor->text().toStdString();
        } else {
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text().toStdString(), c.editorText);
        }
        list->ClearFocus();
    }
}

TEST_F(ValueEditingTest, RenamingChecksTheKeyExactlyAndRewritesWhatHoldsIt) {
    OpenShown({{"a", Num(1)}, {"b", Num(2)}, {"d", Dict({{"x", Str("v")}})}});
    // The key is taken, so the old one returns to the cell and no step is recorded; a message box
    // gives the reason.
    Type(RowOf("a"), 0, "b");
    Settle(); // the box shows once the edit has ended
    EXPECT_EQ(messages, Lines{"This key is already in use"});
    EXPECT_EQ(list->Cell(RowOf("a"), 0), "a");
    EXPECT_EQ(Steps(), 0);

    Type(RowOf("a"), 0, "A");
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(list->Undoer()->UndoLabel(), "Rename");
    EXPECT_TRUE(StoredValue("A")->Equals(Num(1)));
    EXPECT_FALSE(StoredValue("a")) << "keys differing in case are two keys";
    // A rename saves with true, unlike the changes of values in the other tests, which save with
    // false.
    EXPECT_EQ(Owner().saveFlags, std::vector<bool>{true});
    Settle();

    list->SetExpanded(RowOf("d"), true);
    // Forgets the writes made so far, so that the list below holds those of the nested rename
    // alone.
    store->Clear();
    // A tab separates the parts of a key path, so this is x inside d. An empty key is allowed and
    // gives the path "d" plus a tab, which is looked up at the end.
    Type(RowOf("d\tx"), 0, "");
    EXPECT_EQ(store->Writes(), (Lines{"remove d", "set d", "sync"}))
        << "a nested rename rewrites its top-level entry";
    EXPECT_TRUE(StoredValue("d")->Equals(Dict({{"", Str("v")}})));
    Settle();
    EXPECT_GE(RowOf("d\t"), 0) << "the renamed row is found again";
}

TEST_F(ValueEditingTest, ABooleanEditedAsTextTakesYesWordsAndReturnsToItsCheckBox) {
    struct Case {
        const char* typed;
        bool stored;
    };
    // Blanks around a word are ignored, and so is case. Words that are not recognised, and an
    // empty text, are not refused but store false.
    const Case cases[] = {{" yes ", true}, {"Y", true},  {"TRUE", true},   {"1", true},
                          {"no", false},   {"0", false}, {"maybe", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts from the opposite value, so that each commit is a real change and must give
        // exactly one undo step.
        OpenShown({{"flag", Bool(!c.stored)}});
        list->SetListIndex(0);
        list->EditCell(0, 2); // the check box has the focus
        Settle();
        // For the edit the cell turns from a check box into a text cell holding the old value as
        // YES or NO. The commit has to turn it back, with the check matching what was stored.
        ASSERT_EQ(list->CellType(0, 2), framework::Listbox::TypeEditable);
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->text().toStdString(), c.stored ? "NO" : "YES");
        Editor()->setText(QString::fromUtf8(c.typed));
        list->ClearFocus();
        EXPECT_TRUE(StoredValue("flag")->Equals(Bool(c.stored)));
        EXPECT_EQ(list->CellType(0, 2), framework::Listbox::TypeCheckbox);
        EXPECT_EQ(list->CellCheck(0, 2), c.stored);
        EXPECT_EQ(Steps(), 1);
        EXPECT_EQ(Owner().saveFlags, std::vector<bool>{false});
        EXPECT_EQ(CFDictionaryGetValue(FileValues().get(), CFSTR("flag")),
                  c.stored ? kCFBooleanTrue : kCFBooleanFalse);
    }
}

TEST_F(ValueEditingTest, ADataValueIsEditedInTheHexEditorAndItsTextIsNeverCommitted) {
    OpenShown({{"blob", Bytes("\x01\x02")}, {"other", Str("x")}});
    const std::int64_t row = RowOf("blob");

    // Cancel: nothing changes, also when the editor changed the bytes it was given.
    dataEditor = [](framework::MemoryBlock& bytes) {
        bytes.SetByte(0, 0x7F);
        return false;
    };
    list->EditCell(row, 2);
    // Text typed into the cell itself is dropped; for data, just the bytes from the hex editor
    // count.
    Editor()->setText("zz");
    Settle();
    EXPECT_EQ(dataNames, Lines{"blob"});
    EXPECT_TRUE(StoredValue("blob")->Equals(Bytes("\x01\x02")));
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(Owner().saveFlags.empty());

    // Save: one step, the new bytes, the row selected and Save(false).
    dataEditor = [](framework::MemoryBlock& bytes) {
        bytes.SetSize(3);
        // Valid only after the resize, since index 2 does not exist in the two original bytes.
        bytes.SetByte(2, 0xFF);
        return true;
    };
    list->EditCell(row, 2);
    Settle();
    EXPECT_TRUE(StoredValue("blob")->Equals(Bytes("\x01\x02\xFF")));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(list->Undoer()->UndoLabel(), "Change");
    EXPECT_EQ(Owner().saveFlags, std::vector<bool>{false});
    Settle();
    EXPECT_EQ(SelectedKeys(), Lines{"blob"});
    // One undo brings back the two bytes, so the step holds the state from before the editor
    // changed it.
    list->HandleUndo();
    Settle();
    EXPECT_TRUE(StoredValue("blob")->Equals(Bytes("\x01\x02")));
}

TEST_F(ValueEditingTest, BytesSavedInTheHexEditorGoToItsEntryWhateverTheRowsBecameMeanwhile) {
    // The hex editor runs an event loop of its own; meanwhile the rows are built again from a
    // changed domain (an activation's reload, another program's change).
    struct Case {
        const char* change;
        bool written;
    };
    const Case cases[] = {
        {"a key before it", true},
        {"its entry removed", false},
        {"its value now a string", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        OpenShown({{"blob", Bytes("\x01\x02")}, {"other", Str("x")}});
        refusals.clear();
        // Plays the outside change while the edit is under way: it alters the domain, rebuilds the
        // rows and only then changes the first byte and asks to save.
        dataEditor = [&](framework::MemoryBlock& bytes) {
            PrefsRoot& root = *list->RootDict();
            const std::string change = c.change;
            if (change == "a key before it") {
                root.SetCFValue(CoreFoundation::MakeCFString("a"), Str("first"));
            } else if (change == "its entry removed") {
                root.Remove(CoreFoundation::MakeCFString("blob"));
            } else {
                root.SetCFValue(CoreFoundation::MakeCFString("blob"), Str("text"));
            }
            list->Rebuild("");
            bytes.SetByte(0, 0x7F);
            return true;
        };
        list->EditCell(RowOf("blob"), 2);
        Settle();
        if (c.written) {
            // The added key "a" pushes blob from row 0 to row 1, and the bytes must follow the
            // entry.
            EXPECT_TRUE(StoredValue("blob")->Equals(Bytes("\x7F\x02")));
            EXPECT_EQ(Steps(), 1);
        } else {
            // With the entry gone or of another type there is nowhere to put the bytes, so they
            // are refused with one message and no undo step.
            EXPECT_TRUE(refusals.size() == 1) << "nothing written, and why";
            EXPECT_EQ(Steps(), 0);
        }
        // Catches bytes written by row number: the old row 0 now belongs to "a", which must be
        // absent or still hold "first".
        EXPECT_TRUE(StoredValue("a") == nullptr || StoredValue("a")->Equals(Str("first")));
        EXPECT_TRUE(StoredValue("other")->Equals(Str("x")));
        if (std::string(c.change) == "its value now a string") {
            EXPECT_TRUE(StoredValue("blob")->Equals(Str("text")));
        }
    }
}

} // namespace
