// Adding and deleting entries, the Edit menu of the list, and undo and redo end to end.
#include "EditingTestSupport.h"

#include "corefoundation/PlatformStrings.h"
#include "framework/ui/Clipboard.h"
#include "platform/cf/CFDate.h"

#include <functional>

namespace {

using Lines = std::vector<std::string>;

// Each test opens a list on seeded values, changes it through the calls a user's action would
// reach, and then compares the stored domain, the rows, the undo steps and the messages. The
// answer of the add sheet is set beforehand in sheet, and its calls, the beeps and the refusals
// are collected for checking. A save only starts a timer for the rebuild, so Settle has to run
// before rows, selection or an editor are looked at, while stored values can be read at once.
// Several tests also write the domain file as another program would, to check that the list keeps
// those changes.
class ValueUndoTest : public EditingTest {};

// An expanded container that is selected receives the new entry itself; a closed one, like a plain
// value, gets it beside itself in its own container.
TEST_F(ValueUndoTest, TheInsertionLocationFollowsTheSelection) {
    OpenShown({{"s", Str("x")},
               {"d", Dict({{"x", Num(1)}})},
               {"e", Arr({})},
               {"arr", Arr({Str("a"), Dict({})})}});
    struct Case {
        const char* selected;          // "" for none
        std::vector<const char*> open; // rows expanded first
        const char* container;         // key path of the receiving container ("" the domain)
        // Position in a receiving array; -1 where the container is a dictionary, which has no
        // order to insert at.
        std::int64_t index;
        // The top-level key above the selected row. It is set even when the domain receives the
        // entry: a closed "d" gives container "" and root key "d".
        const char* rootKey;
    };
    // The element "arr\t1" is an empty dictionary and appears twice. Expanded, it takes the entry
    // itself at -1; closed, the entry goes after it in the array, at 2. An expanded array that is
    // itself selected takes the entry in front, at 0.
    const Case cases[] = {
        {"", {}, "", -1, ""},
        {"d", {"d"}, "d", -1, "d"},
        {"d", {}, "", -1, "d"},
        {"e", {"e"}, "e", 0, "e"},
        {"arr\t0", {"arr"}, "arr", 1, "arr"},
        {"arr\t1", {"arr", "arr\t1"}, "arr\t1", -1, "arr"},
        {"arr\t1", {"arr"}, "arr", 2, "arr"},
        {"d\tx", {"d"}, "d", -1, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        list->Rebuild("");
        // The cases share one list, so expansion left by the case before is cleared. Going from
        // the last row up keeps the remaining row numbers valid, since closing a row removes only
        // rows below it.
        for (std::int64_t row = list->ListCount() - 1; row >= 0; --row) {
            list->SetExpanded(row, false);
        }
        // Parents have to be listed before their children: "arr\t1" has no row until "arr" is
        // expanded.
        for (const char* path : c.open) {
            list->SetExpanded(RowOf(path), true);
        }
        list->SetListIndex(*c.selected ? RowOf(c.selected) : -1);
        // All three are results of the call. Starting row and index at 0 makes a call that leaves
        // them alone fail wherever -1 is expected.
        std::int64_t row = 0;
        std::shared_ptr<RowInfo> target;
        std::int64_t index = 0;
        list->determineInsertionLocation(row, target, index);
        EXPECT_EQ(row, *c.selected ? RowOf(c.selected) : -1);
        const CFTypePtr expected = *c.container ? At(c.container) : list->RootDict();
        // References are compared, so the target has to be the very container the list works on;
        // an equal copy would not pass.
        EXPECT_EQ(target->Container()->Reference(), expected->Reference());
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(target->RootKey(), c.rootKey);
    }
}

// Each type is added to a newly opened list, so no type from the case before is preselected. The
// domain already holds "Foo", and the new key "foo" differs only in case: it has to be stored as a
// second entry, and the selection must find that one.
TEST_F(ValueUndoTest, AnAddedEntryGetsItsTypesValueAndIsSelectedAndOpened) {
    struct Case {
        const char* type;
        CFTypePtr value; // nullptr: a date of now
    };
    const Case cases[] = {
        {"Dictionary", Dict({})}, {"Array", Arr({})}, {"String", Str("")}, {"Number", Num(0)},
        {"Boolean", Bool(true)},  {"Date", nullptr},  {"Data", Bytes("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        OpenShown({{"Foo", Str("x")}});
        sheetCalls.clear();
        // The answer the sheet will give: whether to add, the key and the type.
        sheet = {true, "foo", c.type};
        list->InsertNewItem();
        ASSERT_EQ(sheetCalls.size(), 1u);
        EXPECT_FALSE(sheetCalls[0].noKey);
        EXPECT_EQ(sheetCalls[0].container->Reference(), list->RootDict()->Reference());
        EXPECT_EQ(sheetCalls[0].type, "") << "nothing chosen before in this list";
        const CFTypePtr stored = StoredValue("foo");
        ASSERT_TRUE(stored);
        if (c.value) {
            EXPECT_TRUE(_CFPropertyListEqualExactly(stored->Reference(), c.value->Reference()));
        } else {
            // The date is made during the add, so it is only required to lie within a minute of
            // now, in either direction.
            const double age = CoreFoundation::CFDate::CurrentAbsoluteTime() -
                               CFDateGetAbsoluteTime(static_cast<CFDateRef>(stored->Reference()));
            EXPECT_LT(std::abs(age), 60.0);
        }
        // Checked before Settle: one save, asking for a rebuild, has been made by the time
        // InsertNewItem returns, and reloads are no longer suppressed.
        EXPECT_EQ(Owner().saveFlags, std::vector<bool>{true});
        EXPECT_FALSE(Owner().suppressReloads);
        Settle();
        EXPECT_EQ(SelectedKeys(), Lines{"foo"}) << "the exact key, not Foo";
        // Whether an editor is expected is taken from the value cell itself, so types shown in a
        // cell that is not editable text must leave none open.
        const bool textValue = list->CellType(RowOf("foo"), 2) == framework::Listbox::TypeEditable;
        EXPECT_EQ(Editor() != nullptr, textValue) << "its value opens when it is text";
        list->ClearFocus();

        // The second sheet is cancelled, yet it has been asked with the type of the successful add
        // before it.
        sheet.add = false;
        list->InsertNewItem();
        EXPECT_EQ(sheetCalls.back().type, c.type) << "the last type is preselected";
    }
}

// A new entry need not match the filter and would vanish at the rebuild that follows the save. The
// list therefore keeps such entries by their path until it is rebuilt with another filter text.
TEST_F(ValueUndoTest, AnEntryAddedOrPastedUnderTheFilterIsShownUntilTheFilterTextChanges) {
    struct Case {
        const char* name;
        const char* selected; // "" for none
        std::function<void()> add;
        Lines rows;
        const char* selectedAfter;
        bool opened;
    };
    // "ga" matches the keys "gamma" and "d\tga" and the value of "arr\t0"; "arr" and "d" are shown
    // because they hold a match. "alpha", "d\tb" and "arr\t1" stay hidden.
    const Lines filtered = {"arr", "arr\t0", "d", "d\tga", "gamma"};
    const Case cases[] = {
        {"a new key at the top",
         "",
         [&] {
             sheet = {true, "zeta", "String"};
             list->InsertNewItem();
         },
         {"arr", "arr\t0", "d", "d\tga", "gamma", "zeta"},
         "zeta",
         true},
        {"a new key beside a match",
         "d\tga",
         [&] {
             sheet = {true, "new", "Number"};
             list->InsertNewItem();
         },
         {"arr", "arr\t0", "d", "d\tga", "d\tnew", "gamma"},
         "d\tnew",
         true},
        {"a new element after a match",
         "arr\t0",
         [&] {
             // The Boolean goes in at index 1 and pushes the hidden "no" to index 2. The row
             // "arr\t1" expected below is thus the new element, and "no" must not appear with it.
             sheet = {true, "", "Boolean"};
             list->InsertNewItem();
         },
         {"arr", "arr\t0", "arr\t1", "d", "d\tga", "gamma"},
         "arr\t1",
         false},
        {"every entry of a paste",
         "",
         [&] {
             list->insertKeyAndXMLValue(
                 "",
                 "<dict><key>p</key><integer>1</integer><key>q</key><integer>1</integer></dict>",
                 false);
         },
         {"arr", "arr\t0", "d", "d\tga", "gamma", "p", "q"},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenShown({{"gamma", Str("x")},
                   {"alpha", Str("y")},
                   {"d", Dict({{"ga", Num(1)}, {"b", Num(2)}})},
                   {"arr", Arr({Str("ga"), Str("no")})}});
        // The owner needs the text too, because the rebuild after a save uses the owner's filter.
        // Were it left empty, that rebuild would show every entry and count as a change of the
        // filter.
        Owner().filter = "ga";
        list->Rebuild("ga");
        Settle();
        const auto rows = [&] {
            Lines paths;
            for (std::int64_t i = 0; i < list->ListCount(); ++i) {
                paths.push_back(list->RowInfoAt(i)->KeyPath());
            }
            return paths;
        };
        ASSERT_EQ(rows(), filtered);
        list->SetListIndex(*c.selected != '\0' ? RowOf(c.selected) : -1);
        c.add();
        Settle();
        EXPECT_EQ(rows(), c.rows);
        if (*c.selectedAfter != '\0') {
            EXPECT_EQ(SelectedKeys(), Lines{c.selectedAfter});
        } else {
            // For the paste only the number of selected rows is fixed, not which of the new
            // entries it is.
            EXPECT_EQ(SelectedKeys().size(), 1u);
        }
        EXPECT_EQ(Editor() != nullptr, c.opened) << "a new text value opens";
        list->ClearFocus();
        Settle();

        list->Rebuild("ga");
        EXPECT_EQ(rows(), c.rows) << "kept through any rebuild with the same filter text";
        // One rebuild with another text is enough to drop the kept entries, even though the filter
        // then returns to "ga".
        list->Rebuild("gam");
        list->Rebuild("ga");
        EXPECT_EQ(rows(), filtered) << "until the filter text changes";
    }

    // A kept entry renamed, or the dictionary that holds one, stays kept under its new name.
    list->Rebuild("ga");
    Settle();
    list->SetListIndex(RowOf("d\tga"));
    sheet = {true, "new", "Dictionary"};
    list->InsertNewItem();
    Settle();
    Type(RowOf("d\tnew"), 0, "renamed");
    Settle();
    Type(RowOf("d"), 0, "e");
    Settle();
    // Neither "e" nor "renamed" contains "ga", so this row is there only if the kept path followed
    // both renames: from "d\tnew" to "d\trenamed" and on to "e\trenamed".
    EXPECT_GE(RowOf("e\trenamed"), 0);
}

// The step is made whether or not anything is added, so the undo label and the count of steps grow
// while the save flags stay empty. That distinguishes it from a change whose entry has
// disappeared, which leaves no step.
TEST_F(ValueUndoTest, AnAddThatIsCancelledOrWouldReplaceAnEntryWritesNothingButKeepsItsStep) {
    OpenShown({{"a", Str("keep")}});
    sheet.add = false;
    list->InsertNewItem();
    EXPECT_EQ(list->Undoer()->UndoLabel(), "Add");
    EXPECT_TRUE(Owner().saveFlags.empty());

    sheet = {true, "a", "Number"};
    list->InsertNewItem();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(refusals, Lines{"This key is already in use"});
    EXPECT_TRUE(StoredValue("a")->Equals(Str("keep")));
    EXPECT_TRUE(Owner().saveFlags.empty());
    // One step from the cancelled add and one from the refused key.
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(list->LastType(), "") << "no successful add";

    // An element of an expanded array: no key is asked, it goes first.
    OpenShown({{"arr", Arr({Str("x")})}});
    list->SetExpanded(0, true);
    list->SetListIndex(0);
    sheet = {true, "ignored", "Number"};
    list->InsertNewItem();
    EXPECT_TRUE(sheetCalls.back().noKey);
    // An expanded array that is selected receives at index 0, so the 0 comes before "x". The key
    // in the sheet's answer has no effect on an array.
    EXPECT_TRUE(StoredValue("arr")->Equals(Arr({Num(0), Str("x")})));
    Settle();
    EXPECT_EQ(SelectedKeys(), Lines{"arr\t0"});
}

// Each removal shifts the elements after it. With 2, 5 and 11 selected, removing 2 first moves v5
// to index 4, and a second removal at 5 would then take v6. The result must also not depend on
// whether the rows run with or against the index.
TEST_F(ValueUndoTest, DeleteRemovesExactlyTheSelectedElementsWhateverTheRowOrder) {
    const auto elements = [] {
        // Each value carries its original index, so a wrong removal shows up in the comparison.
        // Twelve elements bring in two-digit indices, which sort differently as text and as
        // numbers.
        auto array = Arr({});
        for (int i = 0; i < 12; ++i) {
            array->Append(Str(std::string("v").append(std::to_string(i))));
        }
        return array;
    };
    const auto remaining = [](std::initializer_list<int> gone) {
        auto array = Arr({});
        for (int i = 0; i < 12; ++i) {
            if (std::find(gone.begin(), gone.end(), i) == gone.end()) {
                array->Append(Str(std::string("v").append(std::to_string(i))));
            }
        }
        return array;
    };
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "rows sorted descending" : "rows in index order");
        OpenShown({{"arr", elements()}});
        if (descending) {
            // Two presses on the first header bring the rows into descending order. Paths are
            // looked up only afterwards, because the row numbers change with the sort.
            list->PressHeader(0);
            list->PressHeader(0);
            Settle();
        }
        list->SetExpanded(RowOf("arr"), true);
        list->SetListIndex(-1);
        for (const char* path : {"arr\t2", "arr\t5", "arr\t11"}) {
            list->SetSelected(RowOf(path), true);
        }
        list->DeleteSelected();
        EXPECT_TRUE(StoredValue("arr")->Equals(remaining({2, 5, 11})))
            << StoredValue("arr")->Description();
        EXPECT_EQ(beeps, 0);
    }

    // A container together with some of its children, and nothing selected.
    OpenShown({{"d", Dict({{"x", Num(1)}, {"y", Num(2)}})}, {"z", Num(3)}});
    list->SetExpanded(RowOf("d"), true);
    list->SetListIndex(RowOf("d\tx"));
    // "d\tx" and its container are both selected. Removing "d" takes "x" along, and this must not
    // count as a failed removal: no beep is expected.
    list->SetSelected(RowOf("d"), true);
    list->DeleteSelected();
    EXPECT_FALSE(StoredValue("d"));
    EXPECT_TRUE(StoredValue("z"));
    EXPECT_EQ(beeps, 0);
    Settle();
    list->SetListIndex(-1);
    // The delete before left the label "Delete" as well, so the label alone proves little. With
    // the flags cleared, the new entry shows that a delete with nothing selected still saves.
    Owner().saveFlags.clear();
    list->DeleteSelected();
    EXPECT_EQ(list->Undoer()->UndoLabel(), "Delete");
    EXPECT_EQ(Owner().saveFlags, std::vector<bool>{true});
}

// The event only enables items and sets captions, so each case disables everything first and then
// lists what has been enabled.
TEST_F(ValueUndoTest, TheEditMenuFollowsTheSelectionTheOpenEditAndTheHistory) {
    OpenShown({{"a", Str("x")}, {"arr", Arr({Str("e")})}, {"b", Num(2)}});
    InstallEditMenu();
    list->SetExpanded(RowOf("arr"), true);
    struct Case {
        const char* what;
        std::function<void()> set;
        Lines enabled;
        const char* undoText;
    };
    const auto select = [&](std::initializer_list<const char*> paths) {
        list->SetListIndex(-1);
        for (const char* path : paths) {
            list->SetSelected(RowOf(path), true);
        }
    };
    // The order matters, since the cases build on one another: the add leaves the step that later
    // cases show in the caption, and the last case types into the editor opened by the one before.
    // An array element offers no key and no command, and two rows offer neither a value nor a key
    // to copy.
    const Case cases[] = {
        {"no selection", [&] { select({}); }, {}, "&Undo"},
        {"one entry",
         [&] { select({"a"}); },
         {"EditCut", "EditCopy", "EditCopyAsCommand", "EditCopyValue", "EditCopyKey"},
         "&Undo"},
        {"one element",
         [&] { select({"arr\t0"}); },
         {"EditCut", "EditCopy", "EditCopyValue"},
         "&Undo"},
        {"two rows",
         [&] {
             select({"a", "b"});
         },
         {"EditCut", "EditCopy"},
         "&Undo"},
        {"after an add",
         [&] {
             sheet = {true, "c", "String"};
             list->InsertNewItem();
             Settle();
             list->ClearFocus();
             select({"a"});
         },
         {"EditUndo", "EditCut", "EditCopy", "EditCopyAsCommand", "EditCopyValue", "EditCopyKey"},
         "&Undo Add"},
        {"open unchanged edit",
         [&] {
             select({"a"});
             list->EditCell(RowOf("a"), 2);
         },
         {"EditUndo", "EditCut", "EditCopy"},
         "&Undo Add"},
        {"open changed edit",
         [&] {
             QTest::keyClicks(Editor(), "y");
             // A caption of its own shows that the event leaves the undo item alone while a
             // changed edit is open: the text stays and the item is not enabled.
             framework::FindMenuItem("EditUndo")->SetText("kept");
         },
         {"EditCut", "EditCopy"},
         "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        for (const auto& item : bar->Find("EditMenu")->Children()) {
            item->SetEnabled(false);
        }
        Exposed().Event_EnableMenuItems();
        Lines enabled;
        for (const auto& item : bar->Find("EditMenu")->Children()) {
            if (item->Enabled()) {
                enabled.push_back(item->Name());
            }
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(framework::FindMenuItem("EditUndo")->Text(), c.undoText);
    }
    list->ClearFocus(); // commits the changed edit: a "Change" step
    // Stands for the caption from before the undo. The event has to replace it with the label of
    // the step now on top, giving "&Undo Add", and not add to it.
    framework::FindMenuItem("EditUndo")->SetText("&Undo Change");
    list->HandleUndo();
    Settle();
    Exposed().Event_EnableMenuItems();
    EXPECT_EQ(framework::FindMenuItem("EditUndo")->Text(), "&Undo Add");
    EXPECT_EQ(framework::FindMenuItem("EditRedo")->Text(), "Redo Change");
    EXPECT_TRUE(framework::FindMenuItem("EditRedo")->Enabled());
    list->HandleUndo();
    Settle();
    // The item is still enabled from the check before, so it is switched off by hand; only then
    // does the last expectation show that an empty history does not enable it.
    framework::FindMenuItem("EditUndo")->SetEnabled(false);
    Exposed().Event_EnableMenuItems();
    EXPECT_EQ(framework::FindMenuItem("EditUndo")->Text(), "&Undo") << "the plain caption";
    EXPECT_FALSE(framework::FindMenuItem("EditUndo")->Enabled());

    list->SetExpanded(RowOf("arr"), true);
    // The start is an element row, so selecting all has to drop it as well as add the top-level
    // rows.
    list->SetListIndex(RowOf("arr\t0"));
    EXPECT_TRUE(list->EditSelectAll_Action());
    EXPECT_EQ(SelectedKeys(), (Lines{"a", "arr", "b"})) << "top-level rows only";
    EXPECT_TRUE(list->EditDeselectAll_Action());
    EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(ValueUndoTest, UndoWithAnOpenChangedEditCommitsItAndRevertsItUnlessNothingChanged) {
    OpenShown({{"a", Str("old")}});
    list->EditCell(0, 2);
    // With the cursor at the end, the typed character is appended and one backspace restores
    // exactly the old text.
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClicks(Editor(), "x");
    QTest::keyClick(Editor(), Qt::Key_Backspace); // changed, then back to the old text
    list->HandleUndo();
    EXPECT_EQ(Steps(), 0) << "only the edit ended";
    EXPECT_TRUE(StoredValue("a")->Equals(Str("old")));

    list->EditCell(0, 2);
    QTest::keyClick(Editor(), Qt::Key_End);
    QTest::keyClicks(Editor(), "!");
    // One call does two things: the edit is committed as a "Change" step with "old!", and that
    // step is then undone. The stored value is therefore "old" again, with the step waiting to be
    // redone.
    list->HandleUndo();
    Settle();
    EXPECT_TRUE(StoredValue("a")->Equals(Str("old"))) << "written, and at once undone";
    EXPECT_EQ(list->Undoer()->RedoLabel(), "Change");
    list->HandleRedo();
    Settle();
    EXPECT_TRUE(StoredValue("a")->Equals(Str("old!")));
}

// The file is recorded at the start and after each of four changes, then compared on the way back
// and forth. A key written by another program before the last change must survive all of it.
TEST_F(ValueUndoTest, EveryChangeIsUndoneAndRedoneInTheDomainFile) {
    OpenShown({{"keep", Str("k")}, {"n", Num(1)}, {"d", Dict({{"inner", Str("i")}})}});
    std::vector<cf::Owned<CFDictionaryRef>> files{FileValues()};
    // ClearFocus ends the editor that a new text entry opens, and Settle lets the rebuild run, so
    // the recorded file is that of a finished change.
    const auto step = [&](const std::function<void()>& change) {
        change();
        list->ClearFocus();
        Settle();
        files.push_back(FileValues());
    };
    step([&] {
        sheet = {true, "added", "String"};
        list->InsertNewItem();
    });
    step([&] { Type(RowOf("n"), 2, "5"); });
    step([&] { Type(RowOf("keep"), 0, "kept"); });
    // Another program writes a key; then the dictionary goes.
    const auto plusTheirs = [](CFDictionaryRef values) {
        auto withTheirs =
            cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutableCopy(nullptr, 0, values));
        const cf::Owned<CFStringRef> theirs(
            CoreFoundation::detail::CreatePlatformString("theirs", kCFStringEncodingUTF8));
        CFDictionarySetValue(withTheirs.get(), theirs.get(), theirs.get());
        return withTheirs;
    };
    {
        const auto withTheirs = plusTheirs(files.back().get());
        const cf::Owned<CFDataRef> bytes(CFPropertyListCreateData(
            nullptr, withTheirs.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
        // The file is overwritten directly, past the list and its store, so the list does not
        // learn of the key from its own writes.
        std::ofstream(DomainFile(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
                   CFDataGetLength(bytes.get()));
    }
    step([&] {
        list->SetListIndex(RowOf("d"));
        list->DeleteSelected();
    });
    ASSERT_EQ(files.size(), 5u);
    const cf::Owned<CFDictionaryRef> afterDelete = FileValues();
    // Three entries at the start, one added, "theirs" from outside and "d" deleted: 3 + 1 + 1 - 1
    // = 4.
    EXPECT_EQ(CFDictionaryGetCount(afterDelete.get()), 4) << "theirs survived the delete";

    // State 3 is the file before the delete, and state 0 the file as opened. These were recorded
    // without the other program's key, so it is added to each before comparing.
    for (int i = 3; i >= 0; --i) {
        list->HandleUndo();
        Settle();
        EXPECT_TRUE(FileHolds(plusTheirs(files[static_cast<std::size_t>(i)].get()).get()))
            << "undo to state " << i << "; the other program's key stays";
    }
    EXPECT_FALSE(list->Undoer()->CanUndo());
    for (int i = 1; i <= 3; ++i) {
        list->HandleRedo();
        Settle();
        EXPECT_TRUE(FileHolds(plusTheirs(files[static_cast<std::size_t>(i)].get()).get()))
            << "redo to " << i;
    }
    // The fourth redo is the delete. Its recorded state already holds "theirs", so it is checked
    // by count and by the missing "d".
    list->HandleRedo();
    Settle();
    EXPECT_EQ(CFDictionaryGetCount(FileValues().get()), 4) << "kept, n, added and theirs";
    EXPECT_FALSE(StoredValue("d"));
    EXPECT_EQ(beeps, 0);
}

// A store that refuses the next write of several entries at once, as undo and redo write them.
class RefusingStore : public RecordingStore {
public:
    bool refuse = false;
    void SetMultiple(const std::string& domain, bool allUsers,
                     const std::shared_ptr<const CoreFoundation::CFDictionary>& values) override {
        if (refuse) {
            // The flag is cleared before the throw, so just one write fails and the next attempt
            // goes through.
            refuse = false;
            throw framework::RuntimeException("refused");
        }
        RecordingStore::SetMultiple(domain, allUsers, values);
    }
};

TEST_F(ValueUndoTest, AFailedUndoKeepsTheStepAndTheDomainAsItWas) {
    const auto refusing = std::make_shared<RefusingStore>();
    // The store has to be replaced before the list is opened, because the list is given its store
    // at that point.
    store = refusing;
    OpenShown({{"a", Str("1")}});
    Type(0, 2, "2");
    Settle();
    // Set only once the edit has been written and settled, so that the write refused is that of
    // the undo.
    refusing->refuse = true;
    list->HandleUndo();
    Settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(refusals, Lines{"Undo Change failed"});
    EXPECT_TRUE(StoredValue("a")->Equals(Str("2")));
    EXPECT_EQ(list->Undoer()->UndoLabel(), "Change") << "the change can still be undone";
    list->HandleUndo();
    Settle();
    EXPECT_TRUE(StoredValue("a")->Equals(Str("1")));
}

// A step remembers the expansion and selection from before its change. Both are altered after the
// edit here, so finding "d" open and "d\tx" selected means they came from the step and not from
// what the list last showed.
TEST_F(ValueUndoTest, UndoBringsBackTheListsExpansionAndSelection) {
    OpenShown({{"d", Dict({{"x", Num(1)}})}, {"s", Str("t")}});
    list->SetExpanded(RowOf("d"), true);
    list->SetListIndex(RowOf("d\tx"));
    Type(RowOf("s"), 2, "u");
    Settle();
    list->SetExpanded(RowOf("d"), false);
    list->SetListIndex(RowOf("s"));
    list->HandleUndo();
    Settle();
    EXPECT_TRUE(list->Expanded(RowOf("d")));
    EXPECT_EQ(SelectedKeys(), Lines{"d\tx"});
    // The count has to be back at 0 once the restored state has settled, or the list would be left
    // in the middle of a restore.
    EXPECT_EQ(list->IgnoreStateRestoredCount(), 0);
}

// Undo and redo may touch only "mine", the key the step changed. Putting back the whole domain as
// it was before the step would lose the other program's change, whether that was made before the
// step or after it.
TEST_F(ValueUndoTest, UndoAndRedoPutBackWhatTheStepWroteAndLeaveWhatAnotherProgramWrote) {
    struct Case {
        const char* what;
        std::function<void(CFMutableDictionaryRef)> change;
        bool beforeTheStep; // else between the step and the undo
    };
    const auto adds = [](CFMutableDictionaryRef values) { Put(values, "ExtAfter", Str("x")); };
    const auto changes = [](CFMutableDictionaryRef values) { Put(values, "other", Num(7)); };
    const auto removes = [](CFMutableDictionaryRef values) { Drop(values, "gone"); };
    const Case cases[] = {
        {"adds a key", adds, false},
        {"changes another key", changes, false},
        {"removes another key", removes, false},
        {"adds a key first", adds, true},
        {"changes another key first", changes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenShown({{"mine", Str("old")}, {"other", Str("o")}, {"gone", Num(1)}});
        // Builds the domain with the given value of "mine" and applies the other program's change
        // on top. The same change is expected after undo and after redo; only "mine" differs.
        const auto expected = [&](const char* mine) {
            auto values = cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutableCopy(
                nullptr, 0,
                static_cast<CFDictionaryRef>(
                    Dict({{"mine", Str(mine)}, {"other", Str("o")}, {"gone", Num(1)}})
                        ->Reference())));
            c.change(values.get());
            return values;
        };
        if (c.beforeTheStep) {
            WriteAsAnotherProgram(c.change);
        }
        Type(RowOf("mine"), 2, "new");
        Settle();
        if (!c.beforeTheStep) {
            WriteAsAnotherProgram(c.change);
        }
        list->HandleUndo();
        Settle();
        EXPECT_TRUE(FileHolds(expected("old").get())) << "undone; the other program's change stays";
        EXPECT_TRUE(InTheWindow(expected("old").get())) << "and in the window";
        // None of the values is a container, so there is exactly one row for each top-level key.
        EXPECT_EQ(list->ListCount(), CFDictionaryGetCount(FileValues().get()));
        list->HandleRedo();
        Settle();
        EXPECT_TRUE(FileHolds(expected("new").get())) << "redone; the other program's change stays";
        EXPECT_TRUE(InTheWindow(expected("new").get()));
        // A second undo checks that the redo left a step that can be undone again with the same
        // result.
        list->HandleUndo();
        Settle();
        EXPECT_TRUE(FileHolds(expected("old").get()));
        EXPECT_EQ(beeps, 0);
    }
}

// The edited value lies inside "Window", which is written as one top-level entry. The new "Frame"
// therefore has to go into the entry as it now stands in the file; writing the list's older copy
// would drop "AddedByApp".
TEST_F(ValueUndoTest, ANestedEditGoesToTheEntryAsAnotherProgramLeftIt) {
    const auto window = [](const char* frame, bool added) {
        auto entry = Dict({{"Frame", Str(frame)}, {"Maximized", Bool(false)}});
        if (added) {
            entry->SetCFValue(Str("AddedByApp"), Bool(true));
        }
        return Dict({{"Greeting", Str("hi")}, {"Window", entry}});
    };
    OpenShown({{"Greeting", Str("hi")},
               {"Window", Dict({{"Frame", Str("small")}, {"Maximized", Bool(false)}})}});
    list->SetExpanded(RowOf("Window"), true);
    // Written after the list has been opened and expanded, so its rows still show "Window" without
    // the new key.
    WriteAsAnotherProgram([](CFMutableDictionaryRef values) {
        const auto entry = Dict({{"Frame", Str("small")}, {"Maximized", Bool(false)}});
        entry->SetCFValue(Str("AddedByApp"), Bool(true));
        Put(values, "Window", entry);
    });
    Type(RowOf("Window\tFrame"), 2, "large");
    Settle();
    EXPECT_TRUE(FileHolds(window("large", true))) << "the other program's entry kept";
    EXPECT_GE(RowOf("Window\tAddedByApp"), 0) << "and shown";
    EXPECT_TRUE(refusals.empty());

    list->HandleUndo();
    Settle();
    // The undone state is small with "AddedByApp", not the entry the list was opened with: the
    // step starts from what was read just before the write.
    EXPECT_TRUE(FileHolds(window("small", true))) << "undo goes back to the entry as it was read";
    list->HandleRedo();
    Settle();
    EXPECT_TRUE(FileHolds(window("large", true)));
    EXPECT_EQ(beeps, 0);
}

// The list still shows a row whose entry is gone from the file. Each kind of change has to notice
// this, write nothing, add no step, give one message naming the path, and bring the window up to
// date.
TEST_F(ValueUndoTest, AChangeWhoseEntryAnotherProgramRemovedWritesNothingAndSaysWhy) {
    const auto dropWindow = [](CFMutableDictionaryRef values) { Drop(values, "Window"); };
    const auto dropFrame = [](CFMutableDictionaryRef values) {
        Put(values, "Window", Dict({{"Maximized", Bool(false)}, {"Splits", Arr({Num(1)})}}));
    };
    // "Splits" goes from two elements to one. The array is still there but index 1 is not, so
    // deleting the second row has nothing to remove.
    const auto shortSplits = [](CFMutableDictionaryRef values) {
        Put(values, "Window",
            Dict({{"Frame", Str("f")}, {"Maximized", Bool(false)}, {"Splits", Arr({Num(1)})}}));
    };
    struct Case {
        const char* what;
        std::function<void(CFMutableDictionaryRef)> change;
        std::function<void()> edit;
        const char* named;
    };
    const Case cases[] = {
        {"a nested value", dropFrame, [&] { Type(RowOf("Window\tFrame"), 2, "g"); },
         "\"Window \u203A Frame\""},
        {"a nested key", dropWindow, [&] { Type(RowOf("Window\tFrame"), 0, "Bounds"); },
         "\"Window \u203A Frame\""},
        {"a Boolean", dropWindow,
         [&] {
             list->SetListIndex(RowOf("Window\tMaximized"));
             Exposed().Event_KeyDown(" ");
         },
         "\"Window \u203A Maximized\""},
        {"an element deleted", shortSplits,
         [&] {
             list->SetListIndex(RowOf("Window\tSplits\t1"));
             list->DeleteSelected();
         },
         "\"Window \u203A Splits \u203A 1\""},
        {"an entry added", dropWindow,
         [&] {
             list->SetListIndex(RowOf("Window"));
             sheet = {true, "new", "String"};
             list->InsertNewItem();
         },
         "\"Window\""},
        {"an entry pasted", dropWindow,
         [&] {
             list->SetListIndex(RowOf("Window\tFrame"));
             framework::Clipboard::Put("<string>pasted</string>");
             list->EditPaste_Action();
         },
         "\"Window \u203A Frame\""},
        {"a top-level value", [](CFMutableDictionaryRef values) { Drop(values, "Greeting"); },
         [&] { Type(RowOf("Greeting"), 2, "hello"); }, "\"Greeting\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenShown({{"Greeting", Str("hi")},
                   {"Window", Dict({{"Frame", Str("f")},
                                    {"Maximized", Bool(false)},
                                    {"Splits", Arr({Num(1), Num(2)})}})}});
        list->SetExpanded(RowOf("Window"), true);
        list->SetExpanded(RowOf("Window\tSplits"), true);
        // This comes after the expansion, so the rows to be edited still exist in the list
        // although their entries have left the file.
        WriteAsAnotherProgram(c.change);
        const cf::Owned<CFDictionaryRef> theirs = FileValues();
        beeps = 0;
        refusals.clear();
        c.edit();
        Settle();
        EXPECT_TRUE(FileHolds(theirs.get())) << "nothing written";
        EXPECT_EQ(Steps(), 0) << "no step that changed nothing";
        EXPECT_EQ(beeps, 1);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find(c.named), std::string::npos) << refusals[0];
        EXPECT_NE(refusals[0].find("Nothing was written"), std::string::npos) << refusals[0];
        EXPECT_TRUE(InTheWindow(theirs.get())) << "the window shows the domain as it is";
        // Only rows of depth 0 are counted, because "Window" may still be expanded and its
        // children are not keys of the domain.
        std::int64_t shown = 0;
        for (std::int64_t row = 0; row < list->ListCount(); ++row) {
            shown += list->RowDepth(row) == 0 ? 1 : 0;
        }
        EXPECT_EQ(shown, CFDictionaryGetCount(theirs.get()));
    }

    // Undo pressed while such an edit is open ends the edit, and undoes nothing else.
    OpenShown({{"Greeting", Str("hi")}, {"Window", Dict({{"Frame", Str("f")}})}});
    Type(RowOf("Greeting"), 2, "hello");
    Settle();
    list->SetExpanded(RowOf("Window"), true);
    WriteAsAnotherProgram(dropWindow);
    list->EditCell(RowOf("Window\tFrame"), 2);
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClicks(Editor(), "g");
    refusals.clear();
    // Undo first commits the open edit, which fails because "Window" is gone. It has to stop
    // there: going on would revert the earlier change of "Greeting", which must keep "hello" and
    // its one step.
    list->HandleUndo();
    Settle();
    EXPECT_EQ(refusals.size(), 1u);
    EXPECT_TRUE(StoredValue("Greeting")->Equals(Str("hello")));
    EXPECT_EQ(Steps(), 1);
}

} // namespace
