// Key scripts: keys typed into the control, then the bytes, caret, selection, Modified count and
// beeps that must result.
#include "HexTestCanvas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using hexedit::test::CountingBytes;

using namespace std::string_literals;
using hexedit::test::BufferOwner;
using hexedit::test::TestCanvas;

enum class Mode { Insert, Overwrite };
enum class Column { Hex, Text };

// One table row: the starting state, the keys in the notation of TestCanvas::Type, and the state
// expected afterwards. The byte strings may contain NUL, so literals holding one need the s
// suffix; a plain literal would end at the first NUL.
struct Script {
    const char* name;
    std::string bytes;
    Mode mode;
    Column column;
    std::int64_t selStart;
    std::int64_t selLength;
    std::string keys;
    std::string expectBytes;
    std::int64_t expectStart;
    std::int64_t expectLength;
    int expectModified;
    int expectBeeps;
};

// GoogleTest prints a failing parameter through this operator, so the message shows the script's
// name and not the raw struct.
std::ostream& operator<<(std::ostream& os, const Script& s) {
    return os << s.name;
}

// Overwrites part.size() bytes from at on a copy, so the length stays the same as long as part
// ends within bytes.
std::string With(std::string bytes, std::size_t at, const std::string& part) {
    return bytes.replace(at, part.size(), part);
}

const std::string k5 = CountingBytes(5);
const std::string k8 = CountingBytes(8);
// With 16 bytes per row this is one full row and a second row of four bytes, which the movement
// scripts use to reach the last row.
const std::string k20 = CountingBytes(20);
const std::string k100 = CountingBytes(100);

class KeyScriptTest : public testing::TestWithParam<Script> {};

TEST_P(KeyScriptTest, GivesBytesCaretSelectionAndModifiedCount) {
    const Script& s = GetParam();
    // The canvas keeps a pointer to the owner, so the owner is declared first and destroyed last.
    // It gets its bytes before the canvas exists because the canvas constructor already runs a
    // layout.
    BufferOwner owner;
    owner.SetBytes(s.bytes);
    TestCanvas canvas(owner);
    // The control starts read-only; without this call each edit would be refused.
    canvas.SetWriteable(true);
    canvas.SetOverwriteMode(s.mode == Mode::Overwrite);
    canvas.SetFocusOnText(s.column == Column::Text);
    canvas.SetSelection(s.selStart, s.selLength);
    canvas.Type(s.keys);
    EXPECT_EQ(owner.Bytes(), s.expectBytes);
    EXPECT_EQ(canvas.SelectionStart(), s.expectStart);
    EXPECT_EQ(canvas.SelectionLength(), s.expectLength);
    // Counts changes to the data, not keys: replacing a selection takes one change to remove or
    // zero it and another to write the new byte.
    EXPECT_EQ(owner.modified, s.expectModified);
    EXPECT_EQ(canvas.beeps, s.expectBeeps);
}

// The first digit writes a whole byte with a zero low half and moves the caret behind it; the
// second fills in that low half without moving. F7 at offset 3 thus goes through F0 to F7, two
// changes, caret at 4. A right arrow in between only ends the pending digit: the caret stays at 4,
// where 7 then starts the byte 70. Overwrite mode never lengthens the data, so a digit at the very
// end beeps, and a selection there is zeroed before its first byte is written.
INSTANTIATE_TEST_SUITE_P(
    NibbleEntry, KeyScriptTest,
    testing::Values(
        Script{"InsertHighThenLowDigit", k5, Mode::Insert, Column::Hex, 3, 0, "F7",
               "\x00\x01\x02\xF7\x03\x04"s, 4, 0, 2, 0},
        Script{"InsertRightArrowEndsPendingDigit", k5, Mode::Insert, Column::Hex, 3, 0, "F{Right}7",
               "\x00\x01\x02\xF0\x70\x03\x04"s, 5, 0, 2, 0},
        Script{"InsertLowercaseDigits", "", Mode::Insert, Column::Hex, 0, 0, "ab0c", "\xAB\x0C"s, 2,
               0, 4, 0},
        Script{"OverwriteHighDigitZeroesLowDigit", "\x3C\x3D"s, Mode::Overwrite, Column::Hex, 0, 0,
               "A", "\xA0\x3D"s, 1, 0, 1, 0},
        Script{"OverwriteBothDigits", "\x3C\x3D"s, Mode::Overwrite, Column::Hex, 0, 0, "A5",
               "\xA5\x3D"s, 1, 0, 2, 0},
        Script{"OverwriteAtTheVeryEndIsRefused", "\x3C\x3D"s, Mode::Overwrite, Column::Hex, 2, 0,
               "A", "\x3C\x3D"s, 2, 0, 0, 1},
        Script{"OverwriteLastByteThenRefusedPastTheEnd", "\x3C"s, Mode::Overwrite, Column::Hex, 0,
               0, "A5B", "\xA5"s, 1, 0, 2, 1},
        Script{"NotAHexDigitBeeps", k5, Mode::Insert, Column::Hex, 2, 0, "g", k5, 2, 0, 0, 1},
        Script{"NotLatin1Beeps", k5, Mode::Insert, Column::Text, 2, 0, "\xE2\x82\xAC", k5, 2, 0, 0,
               1},
        Script{"SelectionReplacedByHighDigitInInsertMode", k8, Mode::Insert, Column::Hex, 2, 3, "A",
               "\x00\x01\xA0\x05\x06\x07"s, 3, 0, 2, 0},
        Script{"SelectionReplacedThenLowDigit", k8, Mode::Insert, Column::Hex, 2, 3, "A5",
               "\x00\x01\xA5\x05\x06\x07"s, 3, 0, 3, 0},
        Script{"SelectionZeroedAndWrittenInOverwriteMode", k8, Mode::Overwrite, Column::Hex, 2, 3,
               "A", "\x00\x01\xA0\x00\x00\x05\x06\x07"s, 3, 0, 2, 0}));

// Insert mode removes bytes, overwrite mode zeroes them and keeps the length. In overwrite mode
// Backspace at 5 clears byte 4 and steps back to 4, while Delete clears byte 5 and steps on to 6,
// so repeated presses walk through the data. Deleting a selection is a single change; it stays
// selected in overwrite mode and collapses to its start in insert mode. The zero key works only in
// insert mode without a selection, and leaves the caret in front of the new byte.
INSTANTIATE_TEST_SUITE_P(
    Deleting, KeyScriptTest,
    testing::Values(
        Script{"BackspaceAtStartBeeps", k5, Mode::Insert, Column::Hex, 0, 0, "{BS}", k5, 0, 0, 0,
               1},
        Script{"BackspaceInsertRemovesByteBefore", k8, Mode::Insert, Column::Hex, 5, 0, "{BS}",
               "\x00\x01\x02\x03\x05\x06\x07"s, 4, 0, 1, 0},
        Script{"BackspaceOverwriteZeroesByteBefore", k8, Mode::Overwrite, Column::Hex, 5, 0, "{BS}",
               With(k8, 4, "\x00"s), 4, 0, 1, 0},
        Script{"DeleteOverwriteZeroesAndMovesOn", k8, Mode::Overwrite, Column::Hex, 5, 0, "{Del}",
               With(k8, 5, "\x00"s), 6, 0, 1, 0},
        Script{"DeleteInsertKeepsCaret", k8, Mode::Insert, Column::Hex, 5, 0, "{Del}",
               "\x00\x01\x02\x03\x04\x06\x07"s, 5, 0, 1, 0},
        Script{"DeleteAtEndBeeps", k5, Mode::Overwrite, Column::Hex, 5, 0, "{Del}", k5, 5, 0, 0, 1},
        Script{"DeleteSelectionOverwriteZeroesAndKeepsIt", k8, Mode::Overwrite, Column::Hex, 2, 4,
               "{Del}", With(k8, 2, "\x00\x00\x00\x00"s), 2, 4, 1, 0},
        Script{"DeleteSelectionInsertRemovesIt", k8, Mode::Insert, Column::Hex, 2, 4, "{Del}",
               "\x00\x01\x06\x07"s, 2, 0, 1, 0},
        Script{"BackspaceOverSelectionInText", k8, Mode::Insert, Column::Text, 1, 2, "{BS}",
               "\x00\x03\x04\x05\x06\x07"s, 1, 0, 1, 0},
        Script{"ZeroKeyInsertsAndCaretStays", k5, Mode::Insert, Column::Hex, 2, 0, "{Zero}",
               "\x00\x01\x00\x02\x03\x04"s, 2, 0, 1, 0},
        Script{"ZeroKeyInOverwriteBeeps", k5, Mode::Overwrite, Column::Hex, 2, 0, "{Zero}", k5, 2,
               0, 0, 1},
        Script{"ZeroKeyWithSelectionBeeps", k5, Mode::Insert, Column::Hex, 1, 2, "{Zero}", k5, 1, 2,
               0, 1},
        Script{"ClearIsDeleteOnTheSelection", k8, Mode::Insert, Column::Hex, 2, 4, "{Clear}",
               "\x00\x01\x06\x07"s, 2, 0, 1, 0},
        Script{"ClearWithoutSelectionBeeps", k8, Mode::Insert, Column::Hex, 2, 0, "{Clear}", k8, 2,
               0, 0, 1}));

// A hex escape takes in as many hex digits as follow it, so a literal is split where a, b or c
// comes after \x00; the s suffix applies to the joined string. A typed character is stored as one
// Latin-1 byte: the two UTF-8 bytes C3 A9 become E9. Overwriting at offset 4 of five bytes accepts
// a and refuses b, which gives one change and one beep.
INSTANTIATE_TEST_SUITE_P(
    TextColumn, KeyScriptTest,
    testing::Values(Script{"InsertTypedCharacters", k5, Mode::Insert, Column::Text, 1, 0, "abc",
                           "\x00"
                           "abc\x01\x02\x03\x04"s,
                           4, 0, 3, 0},
                    Script{"Latin1CharacterIsOneByte", "", Mode::Insert, Column::Text, 0, 0,
                           "\xC3\xA9", "\xE9"s, 1, 0, 1, 0},
                    Script{"OverwriteTypedCharacters", k5, Mode::Overwrite, Column::Text, 1, 0,
                           "ab",
                           "\x00"
                           "ab\x03\x04"s,
                           3, 0, 2, 0},
                    Script{"OverwritePastTheEndIsRefused", k5, Mode::Overwrite, Column::Text, 4, 0,
                           "ab",
                           "\x00\x01\x02\x03"
                           "a"s,
                           5, 0, 1, 1},
                    Script{"DigitsAreTextInTheTextColumn", "", Mode::Insert, Column::Text, 0, 0,
                           "7", "7", 1, 0, 1, 0},
                    Script{"TypingOverSelectionReplacesIt", k8, Mode::Insert, Column::Text, 2, 4,
                           "z", "\x00\x01z\x06\x07"s, 3, 0, 2, 0}));

// Movement neither changes data nor beeps, even when the caret cannot go further. Up and Down move
// by 16 and are clamped to the data: 17 + 16 is past 20, so the caret lands on 20. With Shift one
// end stays anchored and the other moves: from 20, Shift-Right puts the moving end at 21 and
// Shift-Up takes it to 5, so the selection runs from 5 to 20, length 15. After SelectAll the
// anchor is 0, so Shift-Left shortens the end to 19.
INSTANTIATE_TEST_SUITE_P(
    Movement, KeyScriptTest,
    testing::Values(Script{"LeftCollapsesToStart", k20, Mode::Insert, Column::Hex, 10, 5, "{Left}",
                           k20, 10, 0, 0, 0},
                    Script{"RightCollapsesToEnd", k20, Mode::Insert, Column::Hex, 10, 5, "{Right}",
                           k20, 15, 0, 0, 0},
                    Script{"UpOnFirstRowGoesToStart", k20, Mode::Insert, Column::Hex, 5, 0, "{Up}",
                           k20, 0, 0, 0, 0},
                    Script{"DownOnLastRowGoesToEnd", k20, Mode::Insert, Column::Hex, 17, 0,
                           "{Down}", k20, 20, 0, 0, 0},
                    Script{"DownMovesOneRow", k100, Mode::Insert, Column::Hex, 3, 0, "{Down}", k100,
                           19, 0, 0, 0},
                    Script{"HomeAndEnd", k20, Mode::Insert, Column::Hex, 7, 0, "{End}", k20, 20, 0,
                           0, 0},
                    Script{"LeftAtStartStays", k20, Mode::Insert, Column::Hex, 0, 0, "{Left}{Home}",
                           k20, 0, 0, 0, 0},
                    Script{"ShiftRightSelectsOneByte", k20, Mode::Insert, Column::Hex, 5, 0,
                           "{S-Right}", k20, 5, 1, 0, 0},
                    Script{"ShiftRightThenLeftIsEmpty", k20, Mode::Insert, Column::Hex, 5, 0,
                           "{S-Right}{S-Left}", k20, 5, 0, 0, 0},
                    Script{"ShiftLeftPastAnchorMovesStart", k20, Mode::Insert, Column::Hex, 5, 0,
                           "{S-Right}{S-Left}{S-Left}", k20, 4, 1, 0, 0},
                    Script{"ShiftUpKeepsTheAnchor", k100, Mode::Insert, Column::Hex, 20, 0,
                           "{S-Right}{S-Up}", k100, 5, 15, 0, 0},
                    Script{"ShiftDownExtendsByARow", k100, Mode::Insert, Column::Hex, 20, 0,
                           "{S-Down}", k100, 20, 16, 0, 0},
                    Script{"ShiftLeftAfterSelectAllShortensEnd", k20, Mode::Insert, Column::Hex, 3,
                           0, "{SelectAll}{S-Left}", k20, 0, 19, 0, 0},
                    Script{"ShiftEndSelectsToTheEnd", k100, Mode::Insert, Column::Hex, 10, 0,
                           "{S-End}", k100, 10, 90, 0, 0},
                    Script{"ShiftHomeSelectsToTheStart", k100, Mode::Insert, Column::Hex, 10, 0,
                           "{S-Home}", k100, 0, 10, 0, 0},
                    Script{"ShiftUpOnFirstRowStopsAtZero", k100, Mode::Insert, Column::Hex, 4, 0,
                           "{S-Up}", k100, 0, 4, 0, 0},
                    Script{"ShiftDownOnLastRowStopsAtEnd", k20, Mode::Insert, Column::Hex, 10, 0,
                           "{S-Down}", k20, 10, 10, 0, 0},
                    Script{"SelectAllOnEmptyData", "", Mode::Insert, Column::Hex, 0, 0,
                           "{SelectAll}", "", 0, 0, 0, 0}));

TEST(KeyScriptReadOnlyTest, EditsAreRefusedAndBeepMovementWorks) {
    BufferOwner owner;
    owner.SetBytes(k8);
    TestCanvas canvas(owner);
    // The read-only check comes before the others: Backspace at offset 0 and x, which is no hex
    // digit, also count as attempts, so five keys give five questions to the owner and five beeps.
    canvas.Type("A{BS}{Del}{Zero}x");
    EXPECT_EQ(owner.Bytes(), k8);
    EXPECT_EQ(owner.modified, 0);
    EXPECT_EQ(owner.readOnlyAttempts, 5);
    EXPECT_EQ(canvas.beeps, 5);
    // Moving and selecting need no write access; the caret goes from 0 to 1, then byte 1 is
    // selected.
    canvas.Type("{Right}{S-Right}");
    EXPECT_EQ(canvas.SelectionStart(), 1);
    EXPECT_EQ(canvas.SelectionLength(), 1);
    canvas.Type("{Clear}");
    EXPECT_EQ(canvas.beeps, 5) << "Clear ignores the owner's answer and does not beep for it";
    EXPECT_EQ(owner.readOnlyAttempts, 6);
    // Returning true tells the control that the owner has dealt with the attempt.
    owner.readOnlyAnswer = true;
    canvas.Type("A");
    EXPECT_EQ(canvas.beeps, 5) << "an owner that accepts the attempt silences the beep";
}

TEST(KeyScriptPendingDigitTest, ClickAtTheCaretCompletesTheByteElsewhereStartsANewOne) {
    BufferOwner owner;
    owner.SetBytes(k8);
    TestCanvas canvas(owner);
    canvas.SetWriteable(true);
    canvas.SetSelection(2, 0);
    // Inserts F0 at 2 and leaves the caret at 3, waiting for the low digit.
    canvas.Type("F");
    canvas.SetSelection(3, 0); // where the caret already is
    canvas.Type("7");
    EXPECT_EQ(owner.Bytes().substr(0, 4), "\x00\x01\xF7\x02"s);
    // Opens another byte, F0 at 3, whose low digit is still pending when the caret is moved away.
    canvas.Type("F");
    canvas.SetSelection(0, 0);
    // The move to 0 dropped the pending state, so 7 starts the byte 70 there and F0 keeps its zero
    // low half.
    canvas.Type("7");
    EXPECT_EQ(owner.Bytes().substr(0, 6), "\x70\x00\x01\xF7\xF0\x02"s);
    EXPECT_TRUE(canvas.OnLowNibble());
}

// The press lands exactly on the caret, where a plain click would keep the low digit pending. Once
// the drag has selected bytes, A must open a new byte in place of the selection and not turn F0
// into FA.
TEST(KeyScriptPendingDigitTest, DigitsTypedOverADraggedSelectionStartANewByte) {
    BufferOwner owner;
    owner.SetBytes(k8);
    TestCanvas canvas(owner);
    canvas.SetWriteable(true);
    canvas.Layout();
    canvas.SetSelection(2, 0);
    canvas.Type("F"); // F0 at 2, the caret after it with its low digit pending
    // A drag from the caret over the next two bytes, then two digits.
    const int hexLeft = canvas.HexLeftSide();
    // A byte takes three cells of 7 pixels, so this is one pixel inside byte 3; y = 2 is in the
    // top row.
    canvas.MouseDown(hexLeft + 3 * 3 * 7 + 1, 2, false);
    // The drag ends at the start of byte 5, which is not included: the selection is bytes 3 and 4,
    // length 2.
    canvas.MouseDrag(hexLeft + 5 * 3 * 7 + 1, 2);
    ASSERT_EQ(canvas.SelectionStart(), 3);
    ASSERT_EQ(canvas.SelectionLength(), 2);
    canvas.Type("A5");
    EXPECT_EQ(owner.Bytes(), "\x00\x01\xF0\xA5\x04\x05\x06\x07"s);
    EXPECT_EQ(canvas.SelectionStart(), 4);
    // Both halves of A5 have been typed, so no digit is pending.
    EXPECT_FALSE(canvas.OnLowNibble());
}

} // namespace
