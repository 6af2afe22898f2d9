// Another program writes the domain while the window shows it: a change, an undo and a redo
// reach only the entry and the places the user chose, or write nothing and say why.
#include "EditingTestSupport.h"

#include "framework/ui/Clipboard.h"

#include <functional>

namespace {

using Lines = std::vector<std::string>;
using Change = std::function<void(CFMutableDictionaryRef)>;

// The cases share one pattern: open a domain, let WriteAsAnotherProgram change it behind rows
// already made, act on those rows, then Settle() and compare the file, the undo steps and the
// refusals with what should be left.
class OtherProgramWritesTest : public EditingTest {
protected:
    // A domain of arrays and dictionaries, every container shown expanded.
    void OpenExpanded() {
        // The neighbouring elements of each array differ, so shifting an array by one puts another
        // value at every index a test edits: "Recent" 1 goes from "b" to "a", "flags" 1 from true
        // to false.
        OpenShown({{"Recent", Arr({Str("a"), Str("b"), Str("c")})},
                   {"L", Arr({Dict({{"x", Num(1)}}), Dict({{"x", Num(2)}})})},
                   {"d", Dict({{"x", Str("hello")}})},
                   {"flags", Arr({Bool(false), Bool(true)})},
                   {"blobs", Arr({Bytes("A"), Bytes("B")})}});
        // Key paths join their keys with tabs. "L" stands before "L\t0" and "L\t1" because the
        // rows of its elements can be looked up only once "L" itself is expanded.
        for (const char* path : {"Recent", "L", "L\t0", "L\t1", "d", "flags", "blobs"}) {
            list->SetExpanded(RowOf(path), true);
        }
    }
    // Whether one refusal was shown, saying that nothing was written, naming the entry and saying
    // this.
    void ExpectRefusal(const std::string& named, const std::string& says) const {
        // An ASSERT, since the lines below read refusals[0]. It leaves only this helper: the
        // calling test goes on with its own checks.
        ASSERT_EQ(refusals.size(), 1u) << testing::PrintToString(refusals);
        // rfind from position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(refusals[0].rfind("Nothing was written", 0), 0u) << refusals[0];
        // The quotes belong to the search: without the closing one, "Recent › 1" would also be
        // found in a message about "Recent › 10".
        EXPECT_NE(refusals[0].find("\"" + named + "\""), std::string::npos) << refusals[0];
        EXPECT_NE(refusals[0].find(says), std::string::npos) << refusals[0];
    }
    // The top-level dictionary of these entries.
    static cf::Owned<CFMutableDictionaryRef>
    Entries(std::initializer_list<std::pair<const char*, CFTypePtr>> entries) {
        // The CFType callbacks make the dictionary retain its keys and values, so the result
        // outlives the temporary wrappers that callers pass in the initializer list.
        auto values = cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        for (const auto& [key, value] : entries) {
            Put(values.get(), key, value);
        }
        return values;
    }
};

// The edits here start from rows that are out of date. A place counts as the same only if its path
// still leads to the value the row showed; otherwise the edit is dropped whole, with one beep and
// one refusal.
TEST_F(OtherProgramWritesTest, AChangeOfAnEntryThatAnotherProgramMovedOrRetypedWritesNothing) {
    // One element put in front moves the others up: index 1 now holds "a" instead of "b", and
    // index 2 holds "b" instead of "c".
    const Change shiftRecent = [](CFMutableDictionaryRef values) {
        Put(values, "Recent", Arr({Str("new"), Str("a"), Str("b"), Str("c")}));
    };
    // "L › 1 › x" still exists after this, but holds 1 where the window showed 2. The path alone
    // would not reveal the move; the value has to be compared.
    const Change shiftL = [](CFMutableDictionaryRef values) {
        Put(values, "L",
            Arr({Dict({{"x", Num(0)}}), Dict({{"x", Num(1)}}), Dict({{"x", Num(2)}})}));
    };
    // An array has no key "x", so the path "d › x" leads nowhere, and the refusal is the one for a
    // missing entry rather than for a changed one.
    const Change dictionaryToArray = [](CFMutableDictionaryRef values) {
        Put(values, "d", Arr({Str("keep0"), Str("keep1")}));
    };
    const Change shiftFlags = [](CFMutableDictionaryRef values) {
        Put(values, "flags", Arr({Bool(true), Bool(false), Bool(true)}));
    };
    // The edit is what the user does after the other program's write; named is the key path as the
    // refusal spells it, with › between the keys, and says is the reason expected in it.
    struct Case {
        const char* what;
        Change change;
        std::function<void()> edit;
        const char* named;
        const char* says;
    };
    const char* moved = "no longer holds what the window showed";
    const char* gone = "is no longer in the domain";
    // The edits call RowOf when they run, not when this table is built: the list they need is
    // opened anew for each case. For a rename, the refusal names the old key "x", not the typed
    // "y".
    const Case cases[] = {
        {"an element typed over", shiftRecent, [&] { Type(RowOf("Recent\t1"), 2, "B"); },
         "Recent \u203A 1", moved},
        {"an element deleted", shiftRecent,
         [&] {
             list->SetListIndex(RowOf("Recent\t2"));
             list->DeleteSelected();
         },
         "Recent \u203A 2", moved},
        {"a value inside a moved element", shiftL, [&] { Type(RowOf("L\t1\tx"), 2, "5"); },
         "L \u203A 1 \u203A x", moved},
        {"a key inside a moved element", shiftL, [&] { Type(RowOf("L\t1\tx"), 0, "y"); },
         "L \u203A 1 \u203A x", moved},
        {"a Boolean element", shiftFlags,
         [&] {
             // Index 1 showed true and holds false after the shift, so a toggle by the space key
             // would start from a value the user never saw there.
             list->SetListIndex(RowOf("flags\t1"));
             Exposed().Event_KeyDown(" ");
         },
         "flags \u203A 1", moved},
        {"an element added after one that moved", shiftRecent,
         [&] {
             list->SetListIndex(RowOf("Recent\t1"));
             // An element has no key, hence the empty name. The refusal names the selected
             // element, after which the new one would have gone.
             sheet = {true, "", "String"};
             list->InsertNewItem();
         },
         "Recent \u203A 1", moved},
        {"an element pasted after one that moved", shiftRecent,
         [&] {
             // As with the insertion, the selected element fixes the place of the paste, so it is
             // the one compared and named, though its own value would not change.
             list->SetListIndex(RowOf("Recent\t1"));
             framework::Clipboard::Put("<string>pasted</string>");
             list->EditPaste_Action();
         },
         "Recent \u203A 1", moved},
        {"a value of a dictionary that became an array", dictionaryToArray,
         [&] { Type(RowOf("d\tx"), 2, "new"); }, "d \u203A x", gone},
        {"a key deleted from a dictionary that became an array", dictionaryToArray,
         [&] {
             list->SetListIndex(RowOf("d\tx"));
             list->DeleteSelected();
         },
         "d \u203A x", gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenExpanded();
        // This has to come between opening and editing: c.edit() still looks up the old rows, such
        // as "d\tx", although "d" is an array in the domain by now.
        WriteAsAnotherProgram(c.change);
        // Taken after the other program's write and before the edit, so any difference found later
        // was written by the edit.
        const cf::Owned<CFDictionaryRef> theirs = FileValues();
        beeps = 0;
        refusals.clear();
        c.edit();
        Settle();
        EXPECT_TRUE(FileHolds(theirs.get())) << "nothing written";
        EXPECT_EQ(Steps(), 0) << "no step that changed nothing";
        EXPECT_EQ(beeps, 1);
        ExpectRefusal(c.named, c.says);
        // A refusal also brings the rows up to date: the user sees the values that got in the way
        // and can edit again from there.
        EXPECT_TRUE(InTheWindow(theirs.get())) << "the window shows the domain as it is";
    }
}

TEST_F(OtherProgramWritesTest,
       BytesSavedInTheDataEditorWhileAnotherProgramMovedTheElementWriteNothing) {
    OpenExpanded();
    cf::Owned<CFDictionaryRef> theirs;
    // Runs inside EditCell, so the other program's write falls between reading the bytes for the
    // editor and saving them. The list must compare again on saving, not just on opening.
    dataEditor = [&](framework::MemoryBlock& bytes) {
        // While the editor is open.
        WriteAsAnotherProgram([](CFMutableDictionaryRef values) {
            Put(values, "blobs", Arr({Bytes("Z"), Bytes("A"), Bytes("B")}));
        });
        theirs = FileValues();
        // The editor was opened on "B", but index 1 holds "A" by now. A save by index alone would
        // turn "A" into "Q".
        bytes.SetByte(0, 'Q');
        return true;
    };
    list->EditCell(RowOf("blobs\t1"), 2);
    Settle();
    EXPECT_TRUE(FileHolds(theirs.get()));
    ExpectRefusal("blobs \u203A 1", "no longer holds what the window showed");
    EXPECT_EQ(Steps(), 0);
}

// An insertion fixes its place before the sheet opens and writes after it closes. A dictionary
// that gained a key meanwhile can still take the new one; an array whose selected element moved
// cannot.
TEST_F(OtherProgramWritesTest,
       AnEntryAddedGoesIntoTheEntryAsAnotherProgramWroteItWhileTheSheetWasUp) {
    // Beside it in the same dictionary: both stay.
    OpenExpanded();
    // Adds "y" after the row of "d" was selected. Writing back "d" as the window knew it, with "n"
    // added, would lose "y".
    whileTheSheetIsUp = [&] {
        WriteAsAnotherProgram([](CFMutableDictionaryRef values) {
            Put(values, "d", Dict({{"x", Str("hello")}, {"y", Str("theirs")}}));
        });
    };
    list->SetListIndex(RowOf("d"));
    sheet = {true, "n", "String"};
    list->InsertNewItem();
    Settle();
    // The other entries are taken from the file as it stands and "d" is spelled out, so the
    // comparison turns on "d": "x", their "y", and "n" with the empty text a new String starts
    // with.
    auto expected = cf::Owned<CFMutableDictionaryRef>(
        CFDictionaryCreateMutableCopy(nullptr, 0, FileValues().get()));
    Put(expected.get(), "d", Dict({{"x", Str("hello")}, {"y", Str("theirs")}, {"n", Str("")}}));
    EXPECT_TRUE(FileHolds(expected.get()));
    EXPECT_TRUE(refusals.empty()) << testing::PrintToString(refusals);

    // After an element that another program moved meanwhile: nothing is added.
    OpenExpanded();
    whileTheSheetIsUp = [&] {
        WriteAsAnotherProgram([](CFMutableDictionaryRef values) {
            Put(values, "Recent", Arr({Str("new"), Str("a"), Str("b"), Str("c")}));
        });
    };
    // This row showed "b", and index 1 holds "a" once the sheet closes. The sheet's answer is
    // still the one set above.
    list->SetListIndex(RowOf("Recent\t1"));
    refusals.clear();
    list->InsertNewItem();
    Settle();
    ExpectRefusal("Recent \u203A 1", "no longer holds what the window showed");
    EXPECT_TRUE(At("Recent")->Equals(Arr({Str("new"), Str("a"), Str("b"), Str("c")})));
    // Zero despite the insertion in the first half, because OpenExpanded starts again with an
    // empty history.
    EXPECT_EQ(Steps(), 0);
}

// The counterpart of the refusals: what counts is the edited place, not the whole array or domain.
// In each case index 1 of "Recent" still holds "b" when the first edit comes.
TEST_F(OtherProgramWritesTest,
       AnElementThatStaysWhereItWasIsChangedWhateverElseAnotherProgramChanged) {
    struct Case {
        const char* what;
        Change change;
    };
    const Case cases[] = {
        {"nothing", [](CFMutableDictionaryRef) {}},
        {"an element appended",
         [](CFMutableDictionaryRef values) {
             Put(values, "Recent", Arr({Str("a"), Str("b"), Str("c"), Str("d")}));
         }},
        {"another element changed",
         [](CFMutableDictionaryRef values) {
             Put(values, "Recent", Arr({Str("A"), Str("b"), Str("c")}));
         }},
        {"another entry changed",
         [](CFMutableDictionaryRef values) { Put(values, "d", Str("flat")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenExpanded();
        WriteAsAnotherProgram(c.change);
        // Built after the other program's write but before the edits, so it holds their change
        // together with the one element the user changes.
        auto expected = cf::Owned<CFMutableDictionaryRef>(
            CFDictionaryCreateMutableCopy(nullptr, 0, FileValues().get()));
        // The copy of the dictionary is shallow and still shares the array inside it, so the array
        // needs a mutable copy of its own before an element is replaced.
        auto recent = cf::Owned<CFMutableArrayRef>(
            CFArrayCreateMutableCopy(nullptr, 0,
                                     static_cast<CFArrayRef>(CFDictionaryGetValue(
                                         expected.get(), Str("Recent")->Reference()))));
        CFArraySetValueAtIndex(recent.get(), 1, Str("C")->Reference());
        Put(expected.get(), "Recent",
            CoreFoundation::CFType::NewObject(recent.get(), false, CoreFoundation::kImmutable));
        refusals.clear();
        // Typed ahead: the second edit of the same element comes before the rows are made again.
        Type(RowOf("Recent\t1"), 2, "B");
        // The row may still show "b" while the domain holds "B" from the line above. The list's
        // own earlier write must not be taken for another program's, or this edit would be
        // refused.
        Type(RowOf("Recent\t1"), 2, "C");
        Settle();
        EXPECT_TRUE(refusals.empty()) << testing::PrintToString(refusals);
        EXPECT_TRUE(FileHolds(expected.get()));
        // Each edit is its own step, even though both wrote the same element before the rows were
        // made again.
        EXPECT_EQ(Steps(), 2);
    }
}

// A step must put back the single place it wrote, not the container around it. The other program
// therefore writes into the same dictionary or array between the step and its undo, and that write
// has to survive both directions.
TEST_F(OtherProgramWritesTest, UndoAndRedoPutBackOnlyThePlacesTheStepWrote) {
    // Both results include the other program's write: undone is the opening domain plus that
    // write, redone is the step's result plus that write.
    struct Case {
        const char* what;
        std::function<void()> step;
        Change change;
        cf::Owned<CFMutableDictionaryRef> undone;
        cf::Owned<CFMutableDictionaryRef> redone;
    };
    // Starts from "d" as the step left it, so after the first case's edit it writes "x" as "2"
    // beside the new "y". An undo that restored the whole of "d" would drop "y".
    const auto addY = [](CFMutableDictionaryRef values) {
        auto d = cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutableCopy(
            nullptr, 0,
            static_cast<CFDictionaryRef>(CFDictionaryGetValue(values, Str("d")->Reference()))));
        Put(d.get(), "y", Str("OUTSIDE"));
        Put(values, "d",
            CoreFoundation::CFType::NewObject(d.get(), false, CoreFoundation::kImmutable));
    };
    // Appends at the end, so indexes 0 and 1 keep their elements and the step's place can still be
    // found by its index.
    const auto appendToL = [](CFMutableDictionaryRef values) {
        auto l = cf::Owned<CFMutableArrayRef>(CFArrayCreateMutableCopy(
            nullptr, 0,
            static_cast<CFArrayRef>(CFDictionaryGetValue(values, Str("L")->Reference()))));
        CFArrayAppendValue(l.get(), Str("theirs")->Reference());
        Put(values, "L",
            CoreFoundation::CFType::NewObject(l.get(), false, CoreFoundation::kImmutable));
    };
    Case cases[] = {
        {"a nested value", [&] { Type(RowOf("d\tx"), 2, "2"); }, addY,
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}}),
         Entries({{"d", Dict({{"x", Str("2")}, {"w", Num(0)}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}})},
        {"a nested rename", [&] { Type(RowOf("d\tx"), 0, "z"); }, addY,
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}}),
         Entries({{"d", Dict({{"z", Str("1")}, {"w", Num(0)}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}})},
        {"a nested add",
         [&] {
             // The new Number starts as 0, which is why "n" is Num(0) in the redone domain; the
             // undo takes "n" out again and leaves "y".
             list->SetListIndex(RowOf("d"));
             sheet = {true, "n", "Number"};
             list->InsertNewItem();
         },
         addY,
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}}),
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}, {"n", Num(0)}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}})},
        {"a nested delete",
         [&] {
             list->SetListIndex(RowOf("d\tw"));
             list->DeleteSelected();
         },
         addY,
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}}),
         Entries({{"d", Dict({{"x", Str("1")}, {"y", Str("OUTSIDE")}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}})},
        {"an element", [&] { Type(RowOf("L\t1"), 2, "B"); }, appendToL,
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b"), Str("theirs")})}}),
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("B"), Str("theirs")})}})},
        {"a value inside an element", [&] { Type(RowOf("L\t0\tx"), 2, "7"); }, appendToL,
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}})},
                  {"L", Arr({Dict({{"x", Num(1)}}), Str("b"), Str("theirs")})}}),
         Entries({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}})},
                  {"L", Arr({Dict({{"x", Num(7)}}), Str("b"), Str("theirs")})}})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only these two entries, so that Entries can spell out the whole domain for FileHolds.
        OpenShown({{"d", Dict({{"x", Str("1")}, {"w", Num(0)}})},
                   {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}});
        for (const char* path : {"d", "L", "L\t0"}) {
            list->SetExpanded(RowOf(path), true);
        }
        refusals.clear();
        c.step();
        Settle();
        // Comes after the step has settled: the step itself meets no conflict, and only its undo
        // and redo find a changed domain.
        WriteAsAnotherProgram(c.change);
        list->HandleUndo();
        Settle();
        EXPECT_TRUE(FileHolds(c.undone.get())) << "undone; the other program's write stays";
        EXPECT_TRUE(InTheWindow(c.undone.get()));
        list->HandleRedo();
        Settle();
        EXPECT_TRUE(FileHolds(c.redone.get())) << "redone; the other program's write stays";
        // A second undo shows that the redo left the step able to find its place again.
        list->HandleUndo();
        Settle();
        EXPECT_TRUE(FileHolds(c.undone.get()));
        EXPECT_TRUE(refusals.empty()) << testing::PrintToString(refusals);
    }
}

// When the step's place is gone or holds something else, the undo or redo must neither write nor
// use up the step.
TEST_F(OtherProgramWritesTest, AnUndoOrRedoWhosePlaceAnotherProgramRemovedOrMovedWritesNothing) {
    struct Case {
        const char* what;
        std::function<void()> step;
        Change change;
        bool redo;
        const char* refusal;
    };
    // Each refusal is a beginning of the message, not always the whole. The last one stops after
    // "d › " and leaves open which of the two keys, "x" or "z", the message names.
    const Case cases[] = {
        {"the dictionary removed", [&] { Type(RowOf("d\tx"), 2, "2"); },
         [](CFMutableDictionaryRef values) { Drop(values, "d"); }, false,
         "Undo Change failed: \"d \u203A x\" is no longer in the domain, another program changed "
         "it. Nothing was written."},
        {"the dictionary made an array", [&] { Type(RowOf("d\tx"), 2, "2"); },
         [](CFMutableDictionaryRef values) { Put(values, "d", Arr({Str("keep0")})); }, false,
         "Undo Change failed: \"d \u203A x\" is no longer in the domain"},
        {"the element moved", [&] { Type(RowOf("L\t1"), 2, "B"); },
         [](CFMutableDictionaryRef values) {
             // Index 1 now holds the dictionary that was at 0, while the "B" the step wrote is at
             // 2. Undoing by index would overwrite the dictionary with "b".
             Put(values, "L", Arr({Str("new"), Dict({{"x", Num(1)}}), Str("B")}));
         },
         false, "Undo Change failed: \"L \u203A 1\" no longer holds what it held"},
        {"the element changed inside", [&] { Type(RowOf("L\t0\tx"), 2, "7"); },
         [](CFMutableDictionaryRef values) {
             // "x" is still 7, as the step left it, yet the undo is refused and names "L › 0": an
             // element on the path is compared as a whole, since an index alone does not identify
             // it. A key added to "d", reached by its key, does no harm.
             Put(values, "L", Arr({Dict({{"x", Num(7)}, {"y", Num(0)}}), Str("b")}));
         },
         false, "Undo Change failed: \"L \u203A 0\" no longer holds what it held"},
        {"the dictionary removed before a redo", [&] { Type(RowOf("d\tx"), 0, "z"); },
         [](CFMutableDictionaryRef values) { Drop(values, "d"); }, true,
         "Redo Rename failed: \"d \u203A "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenShown({{"d", Dict({{"x", Str("1")}})}, {"L", Arr({Dict({{"x", Num(1)}}), Str("b")})}});
        for (const char* path : {"d", "L", "L\t0"}) {
            list->SetExpanded(RowOf(path), true);
        }
        c.step();
        Settle();
        // A redo needs an undone step, so the undo comes first, while the domain is still as the
        // list left it.
        if (c.redo) {
            list->HandleUndo();
            Settle();
        }
        WriteAsAnotherProgram(c.change);
        const cf::Owned<CFDictionaryRef> theirs = FileValues();
        refusals.clear();
        beeps = 0;
        if (c.redo) {
            list->HandleRedo();
        } else {
            list->HandleUndo();
        }
        Settle();
        EXPECT_TRUE(FileHolds(theirs.get())) << "nothing written";
        // If the message begins with the expected text, it is compared with itself, so the check
        // passes only when it is the sole refusal. Otherwise the expected text stands on the right
        // and a failure prints both. The test for empty comes first to keep refusals[0] from being
        // read.
        EXPECT_EQ(refusals, Lines{refusals.empty() || refusals[0].rfind(c.refusal, 0) != 0
                                      ? std::string(c.refusal)
                                      : refusals[0]})
            << "begins with the refusal";
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(Steps(), 1) << "the step stays";
        // There is one step, so it can be either undone or redone, not both. A failed undo leaves
        // it undoable, a failed redo leaves it redoable.
        EXPECT_EQ(list->Undoer()->CanUndo(), !c.redo) << "where it was";
        EXPECT_EQ(list->Undoer()->CanRedo(), c.redo);
    }
}

} // namespace
