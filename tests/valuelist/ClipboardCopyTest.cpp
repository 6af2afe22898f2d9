// The list's copies: Copy Key, Copy Value, Copy as Command and Copy as a property list put exactly
// their text (and the key flavour) on the clipboard, replacing everything there, and refuse with
// a beep what they cannot copy.
#include "../framework/ScopedTimeZone.h"
#include "ValueListTestSupport.h"

#include "corefoundation/CoreFoundation.h"
#include "framework/ui/Clipboard.h"
#include "valuelist/ValueDisplay.h"
#include "valuelist/WriteCommand.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace CoreFoundation;
using Copy = DefaultsListBox::CopyType;
using framework::Clipboard;

// Opens a domain of sample values in the list, copies single rows in one of the four forms and
// compares the clipboard with literals. Copied joins the steps: it selects a row by key path,
// calls copyToClipboard and returns the clipboard's text; nested rows are asked for after their
// parent has been expanded. The fixture's fake services turn beeps and shown reasons into a
// counter and a list, by which the tests tell a refusal from a copy.
CFTypePtr Bytes(const std::string& bytes) {
    return std::make_shared<CFData>(framework::MemoryBlock::FromString(bytes));
}

// The closing tag follows body directly, so body must end with its own newline.
std::string XmlDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "</plist>\n";
}

class ClipboardCopyTest : public ValueListTest {
protected:
    static void SetUpTestSuite() {
        // Singletons made on first use would count as leaks of the first test.
        (void)MakeCFBoolean(true);
        (void)GetDisplayValue(MakeCFNumber(1.5)->Reference(), ValueFilter("x"));
    }
    ClipboardCopyTest() {
        // Both handlers write into the fixture, so a test can read after each call whether it was
        // refused and why.
        fake->beep = [this] { ++beeps; };
        fake->visualBell = [this](const QString& reason) {
            reasons.push_back(reason.toStdString());
        };
    }

    void Select(const std::string& keyPath) {
        const std::int64_t row = RowOf(keyPath);
        // A fatal failure returns from Select only: Copied then goes on with the old selection, in
        // a test already marked as failed.
        ASSERT_GE(row, 0) << keyPath;
        list->SetListIndex(row);
    }
    // Copies keyPath's row; the clipboard's text afterwards.
    std::string Copied(const std::string& keyPath, Copy type) {
        Select(keyPath);
        // The first argument is the cut flag; false leaves the row in the list.
        list->copyToClipboard(false, type);
        return Clipboard::Text();
    }

    framework::ScopedServices fake;
    int beeps = 0;
    std::vector<std::string> reasons;
};

TEST_F(ClipboardCopyTest, CopyKeyAndCopyValueGiveTheRowsTexts) {
    // The date is expected to read 14:30:00 just as it was built, which holds only while the local
    // zone is UTC.
    const ScopedTimeZone utc("UTC");
    std::string bytes;
    // Forty bytes from 00 to 27 hex give ten groups of four, long enough to show that the copied
    // value is not shortened.
    for (int i = 0; i < 40; ++i) {
        bytes += static_cast<char>(i);
    }
    Open({{"str", Str("two\nlines")},
          {"num", Num(-42)},
          {"yes", MakeCFBoolean(true)},
          {"no", MakeCFBoolean(false)},
          {"data", Bytes(bytes)},
          {"dict", Dict({{"a", Num(1)}, {"b", Num(2)}})},
          {"arr", Arr({Str("x"), Str("y")})},
          {"when",
           std::make_shared<CFDate>(framework::Date::FromComponents(2024, 3, 5, 14, 30, 0, 0))}});
    // The element \"arr\\t1\" needs a row of its own to be selected. A tab separates the parts of
    // a key path, and the key copied for an element is its index, 1.
    list->SetExpanded(RowOf("arr"), true);
    struct Case {
        const char* keyPath;
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"str", "str", "two\nlines"},
        {"num", "num", "-42"},
        {"yes", "yes", "1"},
        {"no", "no", "0"},
        {"data", "data",
         "<00010203 04050607 08090A0B 0C0D0E0F 10111213 14151617 18191A1B 1C1D1E1F 20212223 "
         "24252627>"},
        {"dict", "dict", "(2 items)"},
        {"arr", "arr", "(2 items)"},
        {"arr\t1", "1", "y"},
        {"when", "when", "2024-03-05 14:30:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Copied(c.keyPath, Copy::Key), c.key) << c.keyPath;
        EXPECT_EQ(Copied(c.keyPath, Copy::Value), c.value) << c.keyPath;
        // Checked after both copies of the row: Key and Value put plain text there, without the
        // flavour that a property-list copy adds for a dictionary entry.
        EXPECT_EQ(Clipboard::Raw(DefaultsListBox::kKeyFlavour), std::nullopt) << c.keyPath;
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(ClipboardCopyTest, CopyAsCommandWritesTheWholeTopLevelEntryOfTheRow) {
    Open({{"Window Frame", Str("hello world")},
          {"outer", Dict({{"inner", Num(5)}, {"list", Arr({MakeCFBoolean(false)})}})}});
    // The program runs on a store root of its own: the command names it.
    const std::string onThisStore = "VELLUMARK_ROOT=" + *shellQuote(folders.Root().string()) + " ";
    EXPECT_EQ(Copied("Window Frame", Copy::Command),
              onThisStore +
                  "defaults write com.example.List \"Window Frame\" -string \"hello world\"");
    list->SetExpanded(RowOf("outer"), true);
    // A container is written as an XML fragment in one quoted argument, so the nested number and
    // boolean keep their types.
    const std::string whole =
        onThisStore +
        "defaults write com.example.List outer \"<dict><key>inner</key><integer>5</integer>"
        "<key>list</key><array><false/></array></dict>\"";
    // The command writes a whole top-level key, so the row of inner gives the same text as the row
    // of outer.
    EXPECT_EQ(Copied("outer\tinner", Copy::Command), whole);
    EXPECT_EQ(Copied("outer", Copy::Command), whole);
    EXPECT_EQ(beeps, 0);
}

TEST_F(ClipboardCopyTest, WhatCannotBeCopiedBeepsAndLeavesTheClipboardAlone) {
    // The length of 3 keeps the null character, at which a plain literal would end. The long value
    // is one byte over the limit, the smallest size refused: 131072 against 131071.
    Open({{"arr", Arr({Str("x")})},
          {"nan", MakeCFNumber(std::numeric_limits<double>::quiet_NaN())},
          {"nul", Str(std::string("a\0b", 3))},
          {"long", Str(std::string(kMaxArgumentBytes + 1, 'x'))}});
    list->SetExpanded(RowOf("arr"), true);
    struct Case {
        const char* keyPath; // nullptr: nothing selected
        Copy type;
        const char* reason; // "": a beep only
    };
    const char* const nothing = "Nothing to copy: no entry is selected";
    // The cast 7 in the last case is a type that copyToClipboard does not serve; it beeps without
    // showing a reason.
    const Case cases[] = {
        {nullptr, Copy::Plist, nothing},
        {nullptr, Copy::Command, nothing},
        {nullptr, Copy::Key, nothing},
        {nullptr, Copy::Value, nothing},
        {"arr\t0", Copy::Command, "No command: an array element has no key of its own"},
        {"nan", Copy::Command,
         "No command: a number that is not finite (NaN or infinity) cannot be written"},
        {"nul", Copy::Command,
         "No command: the value holds a null character, which no shell word can carry"},
        {"long", Copy::Command,
         "No command: the value would be an argument of 131072 bytes, more than the 131071 a "
         "program takes (Argument list too long)"},
        {"arr", static_cast<Copy>(7), ""},
    };
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        const std::string shown = c.keyPath != nullptr ? c.keyPath : "(none)";
        // Refilled for each case with a text and another program's flavour, so that the checks
        // below show that neither was cleared or replaced.
        Clipboard::Put("before", {{"com.example.other", "kept"}});
        if (c.keyPath != nullptr) {
            Select(c.keyPath);
        } else {
            list->SetListIndex(-1);
        }
        // Reasons start afresh for each case while beeps runs on, so beeps is compared with a
        // running total: exactly one more per case.
        reasons.clear();
        list->copyToClipboard(false, c.type);
        EXPECT_EQ(beeps, ++expectedBeeps) << shown;
        EXPECT_EQ(reasons, *c.reason != '\0' ? std::vector<std::string>{c.reason}
                                             : std::vector<std::string>{})
            << shown;
        EXPECT_EQ(Clipboard::Text(), "before") << shown;
        EXPECT_EQ(Clipboard::Raw("com.example.other"), "kept") << shown;
    }
}

TEST_F(ClipboardCopyTest, CopyOfOneRowIsItsValuesPropertyListWithTheKeyOfADictionaryEntry) {
    Open({{"greeting", Str("hello & <bye>")}, {"arr", Arr({Num(7)})}});
    EXPECT_EQ(Copied("greeting", Copy::Plist),
              XmlDocument("<string>hello &amp; &lt;bye&gt;</string>\n"));
    EXPECT_EQ(Clipboard::Raw(DefaultsListBox::kKeyFlavour), "greeting");
    list->SetExpanded(RowOf("arr"), true);
    // An element has an index but no key, so the flavour is left out; the text alone is the
    // element's value. The copy before this one did set a key, which makes its absence here
    // meaningful.
    EXPECT_EQ(Copied("arr\t0", Copy::Plist), XmlDocument("<integer>7</integer>\n"));
    EXPECT_EQ(Clipboard::Raw(DefaultsListBox::kKeyFlavour), std::nullopt)
        << "no key of an earlier copy survives";
    EXPECT_EQ(Copied("arr", Copy::Plist),
              XmlDocument("<array>\n\t<integer>7</integer>\n</array>\n"));
    EXPECT_EQ(Clipboard::Raw(DefaultsListBox::kKeyFlavour), "arr");
}

} // namespace
