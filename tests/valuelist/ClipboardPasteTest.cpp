// Copy and paste round trips through the clipboard: where a pasted value goes and under which
// key, spreading a dictionary, Cut as Copy and a "Delete" step, what is refused, and the domain
// file after paste, undo and redo.
#include "EditingTestSupport.h"

#include "framework/ui/Clipboard.h"

namespace {

using framework::Clipboard;
using Copy = DefaultsListBox::CopyType;
using Lines = std::vector<std::string>;

// Copies rows of a loaded domain as property lists, or puts text on the clipboard directly, pastes
// with chosen rows selected and checks the values, the selection, the undo steps and the domain
// file. CopyRows and PasteInto both go through Select, so the selection decides first what is
// copied and then where it lands; an empty selection pastes at the top level. Settle has to run
// after a change before rows and file are looked at. Holds looks at the list's own dictionary,
// FileHolds at the values of the file, so the tests can tell an edit in memory from a stored one.
class ClipboardPasteTest : public EditingTest {
protected:
    // The value at a key path of the loaded domain.
    CFTypePtr At(const std::string& path) const {
        // A path that leads nowhere gives null, on which the cut test relies to see that a row is
        // gone.
        return RowInfo::FromKeyPath(path, list->RootDict())->Value();
    }
    // Whether the value at path is exactly expected, kinds of numbers included.
    ::testing::AssertionResult Holds(const std::string& path, const CFTypePtr& expected) const {
        const CFTypePtr value = At(path);
        // Null is ruled out before Reference is called, and the message below then says
        // \"nothing\" in place of a description.
        if (value && _CFPropertyListEqualExactly(value->Reference(), expected->Reference())) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << path << " holds " << (value ? value->Description() : "nothing") << ", not "
               << expected->Description();
    }
    void Select(const std::vector<const char*>& paths) {
        // SetSelected adds to the selection, so the old one is cleared first; with no paths
        // nothing stays selected.
        list->SetListIndex(-1);
        for (const char* path : paths) {
            ASSERT_GE(RowOf(path), 0) << path;
            list->SetSelected(RowOf(path), true);
        }
    }
    void Expand(std::initializer_list<const char*> paths) {
        // Paths are opened in the order given, and each row is looked up again because opening one
        // moves the rows below it.
        for (const char* path : paths) {
            ASSERT_GE(RowOf(path), 0) << path;
            list->SetExpanded(RowOf(path), true);
        }
    }
    void CopyRows(const std::vector<const char*>& paths) {
        Select(paths);
        list->copyToClipboard(false, Copy::Plist);
    }
    // Pastes with the given rows selected and lets the rebuild run.
    void PasteInto(const std::vector<const char*>& paths, bool spread = false) {
        Select(paths);
        list->pasteFromClipboard(spread);
        Settle();
    }
    bool FileHolds(CFDictionaryRef expected) const {
        return _CFPropertyListEqualExactly(FileValues().get(), expected) != 0;
    }
};

TEST_F(ClipboardPasteTest, ADictionaryEntryKeepsItsKeyWhereItIsFreeAndIsNumberedWhereItIsNot) {
    OpenShown({{"a", Str("x")}, {"box", Dict({})}});
    CopyRows({"a"});
    // The copied row itself is selected, so the value lands beside it, where the key a is taken
    // and becomes \"a - 2\".
    PasteInto({"a"});
    EXPECT_TRUE(Holds("a - 2", Str("x")));
    EXPECT_EQ(SelectedKeys(), Lines{"a - 2"});
    Expand({"box"});
    // The same clipboard again, now with the open box selected: the value goes inside, where a is
    // free and stays as it is.
    PasteInto({"box"});
    EXPECT_TRUE(Holds("box", Dict({{"a", Str("x")}})));
    EXPECT_EQ(SelectedKeys(), Lines{"box\ta"});
    EXPECT_EQ(beeps, 0);
}

TEST_F(ClipboardPasteTest, AnArrayElementPastedIntoADictionaryIsANewItem) {
    OpenShown({{"arr", Arr({Num(1), Num(2)})}, {"k", Str("v")}});
    Expand({"arr"});
    CopyRows({"arr\t1"});
    EXPECT_EQ(Clipboard::Raw(DefaultsListBox::kKeyFlavour), std::nullopt);
    // Without a key flavour the entry is called \"New item\"; the second paste finds that name
    // taken and adds \" - 2\".
    PasteInto({"k"});
    PasteInto({"k"});
    EXPECT_TRUE(Holds("New item", Num(2)));
    EXPECT_TRUE(Holds("New item - 2", Num(2)));
    EXPECT_EQ(SelectedKeys(), Lines{"New item - 2"});
}

TEST_F(ClipboardPasteTest, SeveralRowsBecomeOneEntryEachAndNoneIsLost) {
    OpenShown({{"a", Dict({{"x", Num(1)}})},
               {"b", Dict({{"x", Num(2)}})},
               {"arr", Arr({Num(10), Num(20)})},
               {"Array Item 0", Str("literal")},
               {"into", Dict({{"x", Str("taken")}})}});
    Expand({"a", "b", "arr"});
    // The five rows share one dictionary on the clipboard. The second x becomes \"x - 2\",
    // elements are named after their index, and the entry really called \"Array Item 0\" gives way
    // to the element that already has that name.
    CopyRows({"a\tx", "b\tx", "arr\t0", "arr\t1", "Array Item 0"});
    EXPECT_EQ(Clipboard::Raw(DefaultsListBox::kKeyFlavour), std::nullopt);
    const auto copied = Dict({{"x", Num(1)},
                              {"x - 2", Num(2)},
                              {"Array Item 0", Num(10)},
                              {"Array Item 1", Num(20)},
                              {"Array Item 0 - 2", Str("literal")}});
    // The text is parsed and compared as a value, so the order of the keys in the XML does not
    // matter.
    const cf::Owned<CFDataRef> text(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(Clipboard::Text().data()),
                     static_cast<CFIndex>(Clipboard::Text().size())));
    const cf::Owned<CFPropertyListRef> parsed(
        CFPropertyListCreateWithData(nullptr, text.get(), 0, nullptr, nullptr));
    EXPECT_TRUE(_CFPropertyListEqualExactly(parsed.get(), copied->Reference()));

    // Pasted into a dictionary without a key: entry by entry, each made unique there.
    Expand({"into"});
    // The names are made unique once more: x is taken, so 1 goes to \"x - 2\"; the clipboard's own
    // \"x - 2\" then finds that taken and 2 moves on to \"x - 3\", not to \"x - 2 - 2\".
    PasteInto({"into"});
    EXPECT_TRUE(Holds("into", Dict({{"x", Str("taken")},
                                    {"x - 2", Num(1)},
                                    {"x - 3", Num(2)},
                                    {"Array Item 0", Num(10)},
                                    {"Array Item 1", Num(20)},
                                    {"Array Item 0 - 2", Str("literal")}})));
    // Six entries are in the dictionary, but one row is selected after the paste, not the whole
    // group.
    ASSERT_EQ(SelectedKeys().size(), 1U);
    EXPECT_TRUE(SelectedKeys()[0].starts_with("into\t")) << "the last entry written";
}

// Where a dictionary (with or without the key of its entry) and a plain value go in an array and
// in a dictionary, with and without Alt.
TEST_F(ClipboardPasteTest, TheSpreadTable) {
    struct Case {
        const char* name;
        std::vector<const char*> copy; // the rows copied
        const char* target;            // the row selected for the paste
        bool spread;
        const char* changed; // the entry that the paste changes
        CFTypePtr expected;
    };
    const CFTypePtr pq = Dict({{"p", Num(1)}, {"q", Num(2)}});
    // In an array a selected element puts the paste after itself, the selected array puts it at
    // the front. Without Alt src stays one element; with Alt it becomes 1 and 2. In a dictionary
    // Alt changes nothing here: src with its key stays one entry, and several rows, which carry no
    // key, are spread either way. A plain value has nothing to spread.
    const Case cases[] = {
        {"keyed dictionary into array",
         {"src"},
         "arr\t0",
         false,
         "arr",
         Arr({Str("first"), pq, Str("last")})},
        {"keyed dictionary into array, Alt",
         {"src"},
         "arr\t0",
         true,
         "arr",
         Arr({Str("first"), Num(1), Num(2), Str("last")})},
        {"rows into array",
         {"s", "src\tp"},
         "arr\t1",
         false,
         "arr",
         Arr({Str("first"), Str("last"), Dict({{"s", Str("one")}, {"p", Num(1)}})})},
        {"rows into array, Alt",
         {"src\tp", "s"},
         "arr",
         true,
         "arr",
         Arr({Num(1), Str("one"), Str("first"), Str("last")})},
        {"plain value into array, Alt",
         {"s"},
         "arr\t0",
         true,
         "arr",
         Arr({Str("first"), Str("one"), Str("last")})},
        {"keyed dictionary into dictionary", {"src"}, "dict", false, "dict", Dict({{"src", pq}})},
        {"keyed dictionary into dictionary, Alt",
         {"src"},
         "dict",
         true,
         "dict",
         Dict({{"src", pq}})},
        {"rows into dictionary",
         {"s", "src\tp"},
         "dict",
         false,
         "dict",
         Dict({{"s", Str("one")}, {"p", Num(1)}})},
        {"rows into dictionary, Alt",
         {"s", "src\tp"},
         "dict",
         true,
         "dict",
         Dict({{"s", Str("one")}, {"p", Num(1)}})},
        {"element into dictionary",
         {"arr\t1"},
         "dict",
         false,
         "dict",
         Dict({{"New item", Str("last")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the domain anew, so no paste builds on the result of the one before.
        OpenShown({{"arr", Arr({Str("first"), Str("last")})},
                   {"dict", Dict({})},
                   {"s", Str("one")},
                   {"src", pq}});
        Expand({"arr", "dict", "src"});
        Select(c.copy);
        list->copyToClipboard(false, Copy::Plist);
        PasteInto({c.target}, c.spread);
        EXPECT_TRUE(Holds(c.changed, c.expected));
        EXPECT_EQ(beeps, 0);
    }
}

TEST_F(ClipboardPasteTest, AnEmptyDictionaryWithoutItsKeyIsPastedAsOneEntry) {
    OpenShown({{"arr", Arr({Dict({})})}, {"dict", Dict({})}});
    Expand({"arr", "dict"});
    CopyRows({"arr\t0"});
    // A dictionary without a key is otherwise spread into its target. An empty one would then
    // insert nothing, so it goes in whole under \"New item\".
    PasteInto({"dict"});
    EXPECT_TRUE(Holds("dict", Dict({{"New item", Dict({})}})));
    // The same holds with Alt in an array: the empty dictionary is added as an element, and the
    // array grows from one to two.
    PasteInto({"arr\t0"}, true);
    EXPECT_TRUE(Holds("arr", Arr({Dict({}), Dict({})})));
}

TEST_F(ClipboardPasteTest, KeysSpreadAtTheTopLevelAreNumberedWhereTakenAndNamedWhereBlank) {
    OpenShown({{"\xC3\xA9", Str("x")}, {"a", Str("y")}});
    // Put here sets no key flavour, so the four entries are spread. The blank key becomes \"New
    // item\", the two taken keys get \" - 2\", and fresh is free and stays.
    Clipboard::Put("<dict><key> </key><integer>1</integer><key>\xC3\xA9</key><integer>2</integer>"
                   "<key>a</key><integer>3</integer><key>fresh</key><integer>4</integer></dict>");
    PasteInto({});
    EXPECT_TRUE(Holds("New item", Num(1)));
    EXPECT_TRUE(Holds("\xC3\xA9 - 2", Num(2)));
    EXPECT_TRUE(Holds("a - 2", Num(3)));
    EXPECT_TRUE(Holds("fresh", Num(4)));
    // The entry that was there first keeps its key and its value.
    EXPECT_TRUE(Holds("a", Str("y")));
}

// Pasted texts and data are held immutable as the loaded domain's own are, so that the store and
// the undo steps share them; containers stay mutable for the edits that follow.
TEST_F(ClipboardPasteTest, PastedLeavesAreImmutableAndContainersMutable) {
    OpenShown({{"a", Str("x")}});
    Clipboard::Put("<dict><key>text</key><string>t</string><key>bytes</key><data>AAE=</data>"
                   "<key>inner</key><dict><key>deep</key><string>d</string></dict></dict>");
    PasteInto({});
    for (const char* leaf : {"text", "bytes", "inner\tdeep"}) {
        // ASSERT stops the test here, because the next line dereferences the value.
        ASSERT_TRUE(At(leaf)) << leaf;
        EXPECT_FALSE(_CFIsMutable(At(leaf)->Reference())) << leaf;
    }
    ASSERT_TRUE(At("inner"));
    EXPECT_TRUE(_CFIsMutable(At("inner")->Reference()));
}

TEST_F(ClipboardPasteTest, TextWithControlCharactersComesBackExactly) {
    // Half of a surrogate pair is in the three-byte form the value layer's texts give it.
    const std::string text = "line\nbreak\r\ttab \x1B[201~ & <x> \x01\x7F\xC2\x85 \xF0\x9F\x98\x80"
                             " half \xED\xA0\x80 pair";
    // The text holds a lone high half, D800, and the key a lone low half, DC00, so both halves are
    // tried, in a value and in a key.
    const std::string key = "key\x01\n<&>\xED\xB0\x80";
    OpenShown({{key, Str(text)}, {"box", Dict({})}});
    // XML 1.0 cannot hold the character 01, and a parser turns a bare carriage return into a
    // newline, so a plain XML writer would not bring this text back unchanged.
    CopyRows({key.c_str()});
    // The flavour carries the key's bytes as they are, without XML escapes.
    EXPECT_EQ(Clipboard::Raw(DefaultsListBox::kKeyFlavour), key);
    Expand({"box"});
    PasteInto({"box"});
    EXPECT_TRUE(Holds("box", Dict({{key, Str(text)}})));
}

TEST_F(ClipboardPasteTest, CutIsCopyFollowedByOneDeleteStep) {
    OpenShown({{"a", Str("x")}, {"b", Num(2)}, {"c", Str("stays")}});
    CopyRows({"a", "b"});
    // The text of a plain copy of the same rows is kept, so that the cut below can be held against
    // it byte by byte.
    const std::string copied = Clipboard::Text();
    const std::int64_t steps = Steps();
    Select({"a", "b"});
    list->copyToClipboard(true, Copy::Plist);
    Settle();
    EXPECT_EQ(Clipboard::Text(), copied);
    EXPECT_FALSE(At("a"));
    EXPECT_FALSE(At("b"));
    EXPECT_FALSE(StoredValue("a"));
    // Two rows go, yet one step is added, so a single undo brings both back.
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(list->Undoer()->UndoLabel(), "Delete");
    list->HandleUndo();
    Settle();
    EXPECT_TRUE(StoredValue("a")->Equals(Str("x")));

    // A cut that cannot copy deletes nothing.
    list->SetListIndex(-1);
    list->copyToClipboard(true, Copy::Plist);
    // The count is the same as before the undo, so undone steps are still counted, and the refused
    // cut has added none.
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(beeps, 1);
}

TEST_F(ClipboardPasteTest, WhatIsNoPropertyListOrTooDeepBeepsAndLeavesOnlyThePasteStep) {
    // Builds one chain of arrays with an empty one innermost: nested(2) is an array that holds an
    // empty array.
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) {
            text += "<array>";
        }
        for (int i = 0; i < levels; ++i) {
            text += "</array>";
        }
        return text;
    };
    OpenShown({{"a", Str("x")}});
    const cf::Owned<CFDictionaryRef> before = FileValues();
    struct Case {
        const char* name;
        std::string text;
        const char* reason; // how the reason shown begins
    };
    const char* const noPlist = "Not pasted: the clipboard holds no property list (";
    // A file holds 512 levels and the domain's dictionary is the first of them. 513 arrays already
    // fail in the reader; 512 are read, but would make 513 in the file.
    const Case cases[] = {
        {"plain text", "hello world", noPlist},
        {"nothing", "", "Nothing to paste: the clipboard holds no text"},
        {"broken XML", "<dict><key>a</key>", noPlist},
        {"deeper than the reader takes", nested(kCFPropertyListMaxDepth + 1), noPlist},
        // The reader takes it, but as an entry of the domain's file it is one level too deep.
        {"deeper than a file holds", nested(kCFPropertyListMaxDepth),
         "Not pasted: nested deeper than a domain's file can hold (512 levels)"},
    };
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clipboard::Put(c.text);
        const int saves = Owner().saves;
        const std::int64_t steps = Steps();
        refusals.clear();
        PasteInto({});
        EXPECT_EQ(beeps, ++expectedBeeps);
        ASSERT_EQ(refusals.size(), 1u);
        // Only the beginning is compared, since the reader's own explanation follows the bracket
        // and differs from case to case.
        EXPECT_TRUE(refusals[0].starts_with(c.reason)) << refusals[0];
        EXPECT_EQ(refusals[0].find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(Owner().saves, saves) << "no Save";
        // The \"Paste\" step is there although nothing went in, so an undo right after a refused
        // paste takes back this empty step and not an earlier edit.
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(list->Undoer()->UndoLabel(), "Paste");
        EXPECT_TRUE(FileHolds(before.get()));
    }
    list->HandleUndo();
    Settle();
    EXPECT_TRUE(FileHolds(before.get())) << "undoing a paste that inserted nothing changes nothing";

    // One level less is what a file holds: it is stored.
    Clipboard::Put(nested(kCFPropertyListMaxDepth - 1));
    PasteInto({});
    EXPECT_EQ(beeps, expectedBeeps);
    // A value in the list would not show that the file can hold it, so the domain is synced and
    // the entry is then looked up in the store.
    EXPECT_TRUE(list->RootDict()->Sync());
    EXPECT_TRUE(StoredValue("New item"));
}

TEST_F(ClipboardPasteTest, OldStyleTextAsTheDefaultsToolPrintsItAndBinaryArePasted) {
    OpenShown({{"a", Str("x")}});
    Clipboard::Put("{\n    list = (\n        one,\n        \"two words\"\n    );\n    n = 1;\n}");
    PasteInto({});
    EXPECT_TRUE(Holds("list", Arr({Str("one"), Str("two words")})));
    // Old-style text has no numbers: an unquoted 1 is the string \"1\".
    EXPECT_TRUE(Holds("n", Str("1")));

    // Unlike old-style text, the binary form keeps the integer and the real as they are, which
    // Holds checks by exact equality.
    const CFTypePtr typed = Dict({{"n", Num(7)}, {"r", Real(0.25)}});
    const cf::Owned<CFDataRef> binary(CFPropertyListCreateData(
        nullptr, typed->Reference(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    list->SetListIndex(-1);
    // Binary data may hold null bytes, so the string is built from a pointer and a length. It is
    // handed in directly with its key and does not pass through the clipboard.
    list->insertKeyAndXMLValue(
        "typed",
        std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(binary.get())),
                    static_cast<std::size_t>(CFDataGetLength(binary.get()))),
        false);
    Settle();
    EXPECT_TRUE(Holds("typed", typed));
    EXPECT_EQ(beeps, 0);
}

TEST_F(ClipboardPasteTest, PasteIsUndoneAndRedoneInTheDomainFile) {
    OpenShown({{"a", Str("x")}, {"arr", Arr({Num(1)})}, {"d", Dict({{"k", Real(0.5)}})}});
    // files[i] is the domain file after i steps, with files[0] the state before the first; undo
    // and redo are measured against these.
    std::vector<cf::Owned<CFDictionaryRef>> files{FileValues()};
    // Settle comes before the file is read, so each entry records a finished step.
    const auto step = [&](const std::function<void()>& change) {
        change();
        Settle();
        files.push_back(FileValues());
    };
    step([&] {
        CopyRows({"d"});
        // The row a lies at the top level, where d is taken, so the copy becomes \"d - 2\".
        PasteInto({"a"});
    });
    step([&] {
        Expand({"arr", "d"});
        CopyRows({"a", "d\tk"});
        // Two rows make a dictionary without a key, and with Alt its values go in after the first
        // element: 1, \"x\", 0.5.
        PasteInto({"arr\t0"}, true);
    });
    step([&] {
        // A bare date with a key beside it, as a copy of one entry would leave it; the paste goes
        // in under \"when\".
        Clipboard::Put("<date>2024-03-05T14:30:00Z</date>",
                       {{DefaultsListBox::kKeyFlavour, "when"}});
        PasteInto({});
    });
    // Entries spread at the top level, one key holding half of a surrogate pair.
    step([&] {
        // The reference D83D is a lone high half; in the key's text it takes the three bytes ED A0
        // BD, which the check below looks for.
        Clipboard::Put("<dict><key>half &#xD83D;</key><integer>1</integer>"
                       "<key>whole</key><integer>2</integer></dict>");
        PasteInto({});
    });
    // One state from the start and one for each of four steps; the loops below index files up to
    // 4.
    ASSERT_EQ(files.size(), 5U);
    EXPECT_TRUE(Holds("half \xED\xA0\xBD", Num(1)));
    EXPECT_TRUE(Holds("d - 2", Dict({{"k", Real(0.5)}})));
    EXPECT_TRUE(Holds("arr", Arr({Num(1), Str("x"), Real(0.5)})));
    // Each undo must bring back exactly the file before its step, from files[3] down to files[0],
    // so a step that took back too much or too little shows at once.
    for (int i = 3; i >= 0; --i) {
        list->HandleUndo();
        Settle();
        EXPECT_TRUE(FileHolds(files[static_cast<std::size_t>(i)].get())) << "undo to " << i;
    }
    // Redo climbs the same states again, from files[1] to files[4], and must store the same values
    // as the first time.
    for (int i = 1; i <= 4; ++i) {
        list->HandleRedo();
        Settle();
        EXPECT_TRUE(FileHolds(files[static_cast<std::size_t>(i)].get())) << "redo to " << i;
    }
    EXPECT_EQ(beeps, 0);
}

} // namespace
