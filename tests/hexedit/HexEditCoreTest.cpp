/*
 * Drives TestCanvas through layout, caret, keys, mouse and menu state, while BufferOwner supplies
 * the bytes and records what the canvas reports. The expected values rest on a character cell 7
 * pixels wide and 14 high and, at the default size, 16 bytes a row. Layout() brings the rows, the
 * scroll range and a selection beyond the data up to date, so tests that resize the control or the
 * data call it before they look.
 */
#include "HexTestCanvas.h"

#include "hexedit/HexKeyCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hexedit::test::CountingBytes;

using namespace std::string_literals;
using hexedit::test::BufferOwner;
using hexedit::test::TestCanvas;

// Holds just the owner: the tests make their own canvas, some with a special size. The aliases
// below give this one fixture several suite names.
struct CoreFixture : testing::Test {
    BufferOwner owner;
};

using HexLayoutTest = CoreFixture;

TEST_F(HexLayoutTest, RowsOfAThirtyThreeByteBuffer) {
    owner.SetBytes(CountingBytes(33));
    TestCanvas canvas(owner, 526, 140);
    canvas.Layout();
    EXPECT_EQ(canvas.BytesPerLine(), 16);
    const auto& rows = canvas.Rows();
    ASSERT_EQ(rows.hex.size(), 3U) << "only rows that hold a byte";
    EXPECT_EQ(rows.offsets, (std::vector<std::string>{"0000", "0010", "0020"}));
    EXPECT_EQ(rows.hex[2], "20 ");
    // A byte takes three characters here, two digits and a space, so 16 bytes make 48; the text
    // column adds one more per byte.
    EXPECT_EQ(rows.hex[0].size(), 48U);
    EXPECT_EQ(rows.hex[0].substr(0, 9), "00 01 02 ");
    EXPECT_EQ(owner.scrollMaximum, 0) << "three rows fit in ten";
    // 140 / 14 gives ten whole rows, and a page is one less.
    EXPECT_EQ(owner.scrollPage, 9);
    EXPECT_EQ(owner.scrollPosition, 0);
}

TEST_F(HexLayoutTest, BadCharactersShowAsDots) {
    owner.SetBytes("A\x00\x0A\x0D\xE9z"s);
    TestCanvas canvas(owner);
    hexedit::HexBadCharacters bad{};
    // The table is indexed by byte value. E9 is not marked and passes through unchanged.
    bad[0] = bad[10] = bad[13] = true;
    canvas.SetBadCharacters(bad);
    canvas.Layout();
    EXPECT_EQ(canvas.Rows().text[0], "A...\xE9z"s);
}

TEST_F(HexLayoutTest, ScrollRangeAndShownRowsFollowTheTopRow) {
    owner.SetBytes(CountingBytes(70000));
    TestCanvas canvas(owner, 526, 150); // 10 whole rows, 11 with the partial one
    // -1 lets the data decide the number of digits: the last offset, 69999, is 1116F in hex, and
    // the labels come out six digits wide.
    canvas.SetNumberOfCharactersForOffset(-1);
    canvas.Layout();
    // Six offset digits: (526 - 57 - 15) / 7 = 64 cells, 16 bytes a row.
    EXPECT_EQ(canvas.BytesPerLine(), 16);
    // 70000 / 16 is 4375 rows. With ten whole rows in view the last possible top row is 4365; the
    // partial row does not count.
    EXPECT_EQ(owner.scrollMaximum, 4375 - 10);
    canvas.SetTopLine(100);
    canvas.Layout();
    EXPECT_EQ(owner.scrollPosition, 100);
    EXPECT_EQ(canvas.Rows().offsets.front(), "000640");
    EXPECT_EQ(canvas.Rows().hex.size(), 11U);
    canvas.SetTopLine(1000000);
    EXPECT_EQ(canvas.GetTopLine(), 4375 - 10) << "the last row scrolls to the bottom, no further";
    canvas.SetTopLine(-5);
    EXPECT_EQ(canvas.GetTopLine(), 0);
}

TEST_F(HexLayoutTest, NarrowControlStillShowsOneBytePerRow) {
    owner.SetBytes(CountingBytes(5));
    // These widths leave no room for a single byte, yet a row still gets one, as a row length of
    // zero would break the arithmetic between rows and offsets. The keys and calls below go
    // through it.
    for (const int width : {0, 1, 30, 64}) {
        TestCanvas canvas(owner, width, 64);
        canvas.Layout();
        EXPECT_EQ(canvas.BytesPerLine(), 1) << width;
        EXPECT_EQ(canvas.Rows().hex.front(), "00 ") << width;
        canvas.SetWriteable(true);
        canvas.Type("{End}{Up}{S-Up}{Down}");
        canvas.RevealByte(4);
        EXPECT_GE(canvas.PointToByteOffset(10, 10), 0);
    }
}

TEST_F(HexLayoutTest, WidthChangeKeepsTopRowOnARowBoundary) {
    owner.SetBytes(CountingBytes(1000));
    TestCanvas canvas(owner, 526, 140);
    canvas.Layout();
    canvas.SetTopLine(5); // offset 80
    // The new width takes effect in the next Layout(), which may move the top back to the start of
    // a row but not forward. If 12 bytes fitted, for example, offset 80 would become 72, six rows
    // of 12.
    canvas.Geometry().width = 300;
    canvas.Layout();
    const auto bpl = canvas.BytesPerLine();
    EXPECT_LT(bpl, 16);
    EXPECT_EQ(canvas.FirstDisplayedOffset() % bpl, 0);
    EXPECT_LE(canvas.FirstDisplayedOffset(), 80);
}

TEST_F(HexLayoutTest, SizingAidsForRowWidthAndFullHeight) {
    owner.SetBytes(CountingBytes(100));
    TestCanvas canvas(owner, 526, 140);
    // Two bytes a row first fit at 116 pixels; the answer is one step of 4 beyond.
    EXPECT_EQ(canvas.AddPixelsForByteColumns(2), 116 + 4 - 526);
    // 100 bytes at 16 a row are 7 rows of 14 pixels.
    EXPECT_EQ(canvas.AddPixelsForFullHeight(16), 7 * 14 - 140 + 2);
    // Zero bytes a row gives no change instead of a division by zero.
    EXPECT_EQ(canvas.AddPixelsForFullHeight(0), 0);
}

using HexCaretTest = CoreFixture;

TEST_F(HexCaretTest, ResetRaisesSelectionChangedEvenAtOffsetZero) {
    owner.SetBytes(CountingBytes(10));
    TestCanvas canvas(owner);
    owner.selectionChanged = 0;
    canvas.Reset();
    EXPECT_EQ(owner.selectionChanged, 1);
    EXPECT_EQ(canvas.SelectionStart(), 0);
}

TEST_F(HexCaretTest, SetSelectionWithNegativeLengthSelectsBytesBefore) {
    owner.SetBytes(CountingBytes(20));
    TestCanvas canvas(owner);
    canvas.SetSelection(10, -4);
    EXPECT_EQ(canvas.SelectionStart(), 6);
    EXPECT_EQ(canvas.SelectionLength(), 4);
    canvas.SetSelection(18, 10);
    EXPECT_EQ(canvas.SelectionLength(), 2);
    canvas.SetSelection(-3, 2);
    EXPECT_EQ(canvas.SelectionStart(), 0);
}

TEST_F(HexCaretTest, ClampingFollowsShrinkingData) {
    owner.SetBytes(CountingBytes(20));
    TestCanvas canvas(owner);
    canvas.SetSelection(12, 6);
    // The selection ran from 12 to 18; with 14 bytes left it ends at 14. The canvas notices this
    // in the next Layout() and reports it once.
    owner.block.SetSize(14);
    owner.selectionChanged = 0;
    canvas.Layout();
    EXPECT_EQ(canvas.SelectionStart(), 12);
    EXPECT_EQ(canvas.SelectionLength(), 2);
    EXPECT_EQ(owner.selectionChanged, 1);
}

TEST_F(HexCaretTest, TypingRevealsTheCaret) {
    owner.SetBytes(CountingBytes(1000));
    TestCanvas canvas(owner);
    canvas.SetWriteable(true);
    canvas.Type("{End}");
    // Offset 1000 lies in row 62. The view moves just far enough to make that the last of ten
    // whole rows: 856 / 16 = 53, and 53 + 9 = 62.
    EXPECT_EQ(canvas.GetTopLine(), (1000 - 9 * 16) / 16);
    canvas.Type("{Home}");
    EXPECT_EQ(canvas.GetTopLine(), 0);
}

TEST_F(HexCaretTest, BlinkFlipsThePhaseAndSelectionHidesTheCaret) {
    owner.SetBytes(CountingBytes(40));
    TestCanvas canvas(owner);
    hexedit::HexCaretSpot spot;
    canvas.SetSelection(18, 0);
    ASSERT_TRUE(canvas.CaretForPaint(spot));
    EXPECT_EQ(spot.row, 1);
    EXPECT_EQ(spot.column, 2);
    canvas.BlinkInsertion();
    EXPECT_FALSE(canvas.CaretForPaint(spot)) << "the hidden phase";
    canvas.BlinkInsertion();
    EXPECT_TRUE(canvas.CaretForPaint(spot));
    // The blink phase is visible at this point, so it is the selection alone that hides the caret.
    canvas.SetSelection(18, 2);
    EXPECT_FALSE(canvas.CaretForPaint(spot));
}

TEST_F(HexCaretTest, CaretStandsBetweenTheDigitsOfAHalfTypedByte) {
    owner.SetBytes(CountingBytes(8));
    TestCanvas canvas(owner);
    canvas.SetWriteable(true);
    canvas.SetOverwriteMode(true);
    canvas.SetSelection(3, 0);
    canvas.Type("A");
    hexedit::HexCaretSpot spot;
    ASSERT_TRUE(canvas.CaretForPaint(spot));
    // The caret stays on byte 3 until the low digit is typed; betweenDigits marks the
    // half-finished state.
    EXPECT_EQ(spot.column, 3);
    EXPECT_TRUE(spot.betweenDigits);
    EXPECT_TRUE(spot.underline);
    canvas.SetWriteable(false);
    canvas.CaretForPaint(spot);
    EXPECT_FALSE(spot.underline) << "read-only overwrite mode shows a bar";
}

using HexKeyTest = CoreFixture;

TEST_F(HexKeyTest, OwnerSeesEveryKeyFirst) {
    owner.SetBytes(CountingBytes(4));
    TestCanvas canvas(owner);
    canvas.SetWriteable(true);
    // The owner now consumes the key: the canvas reports it as handled but leaves the bytes alone.
    owner.takeKeys = true;
    EXPECT_TRUE(canvas.KeyDown("A", false, false));
    EXPECT_EQ(owner.Bytes(), CountingBytes(4));
    EXPECT_EQ(owner.keysOffered, (std::vector<std::string>{"A"}));
}

TEST_F(HexKeyTest, TabAndCommandKeysAreNotConsumed) {
    owner.SetBytes(CountingBytes(4));
    TestCanvas canvas(owner);
    canvas.SetWriteable(true);
    EXPECT_FALSE(canvas.KeyDown("\t", false, false));
    // The last argument marks a command key. Returning false leaves it, like the tab, to the code
    // around the canvas.
    EXPECT_FALSE(canvas.KeyDown("c", false, true));
    EXPECT_EQ(owner.Bytes(), CountingBytes(4));
    EXPECT_EQ(canvas.beeps, 0);
}

using HexMouseTest = CoreFixture;

TEST_F(HexMouseTest, ClickMovesCaretAndColumnFocus) {
    owner.SetBytes(CountingBytes(100));
    TestCanvas canvas(owner);
    const int hexLeft = canvas.HexLeftSide();
    // One byte to the right is three characters of 7 pixels, one row down is 14: 16 + 1 = 17. The
    // odd pixels keep the point inside its cell.
    canvas.MouseDown(hexLeft + 3 * 7 + 1, 14 + 2, false);
    EXPECT_EQ(canvas.SelectionStart(), 17);
    EXPECT_TRUE(canvas.HexIsFocus());
    canvas.MouseDown(canvas.TextLeftSide() + 2 * 7 + 1, 2, false);
    EXPECT_EQ(canvas.SelectionStart(), 2);
    EXPECT_TRUE(canvas.TextIsFocus());
    canvas.MouseDown(1, 2, false);
    EXPECT_EQ(canvas.SelectionStart(), 0) << "left of the hex column: clamped";
    EXPECT_TRUE(canvas.HexIsFocus());
}

TEST_F(HexMouseTest, DragSelectsFromTheAnchor) {
    owner.SetBytes(CountingBytes(100));
    TestCanvas canvas(owner);
    const int hexLeft = canvas.HexLeftSide();
    canvas.MouseDown(hexLeft + 5 * 3 * 7 + 1, 14 + 2, false); // offset 21
    canvas.MouseDrag(hexLeft + 2 * 3 * 7 + 1, 2);             // offset 2
    // Byte 21, where the drag began, is left out: 2 up to 21 makes 19 bytes. Dragging past the
    // anchor then turns the range around, from 21 up to 40.
    EXPECT_EQ(canvas.SelectionStart(), 2);
    EXPECT_EQ(canvas.SelectionLength(), 19);
    canvas.MouseDrag(hexLeft + 8 * 3 * 7 + 1, 28 + 2); // offset 40
    EXPECT_EQ(canvas.SelectionStart(), 21);
    EXPECT_EQ(canvas.SelectionLength(), 19);
}

TEST_F(HexMouseTest, ShiftClickExtendsFromTheFarEnd) {
    owner.SetBytes(CountingBytes(100));
    TestCanvas canvas(owner);
    const int hexLeft = canvas.HexLeftSide();
    canvas.SetSelection(20, 5);
    // The end farther from the click stays fixed. For 42 that is 20, so 42 - 20 = 22 bytes; for 0
    // it is 25, which gives the range 0 to 25.
    canvas.MouseDown(hexLeft + 10 * 3 * 7 + 1, 28 + 2, true); // offset 42, after the start
    EXPECT_EQ(canvas.SelectionStart(), 20);
    EXPECT_EQ(canvas.SelectionLength(), 22);
    canvas.SetSelection(20, 5);
    canvas.MouseDown(hexLeft + 1, 2, true); // offset 0, before the start
    EXPECT_EQ(canvas.SelectionStart(), 0);
    EXPECT_EQ(canvas.SelectionLength(), 25);
}

TEST_F(HexMouseTest, DragAboveScrollsUpOneRowAndSelectsToTheTopRow) {
    owner.SetBytes(CountingBytes(1000));
    TestCanvas canvas(owner);
    canvas.SetTopLine(10);
    canvas.Layout();
    canvas.MouseDown(canvas.HexLeftSide() + 1, 14 * 3 + 2, false); // offset 208
    // A negative y lies above the first row. A new point there scrolls up one row and takes the
    // selection to the new top: row 9 starts at 144, and 208 - 144 = 64.
    canvas.MouseDrag(50, -5);
    EXPECT_EQ(canvas.GetTopLine(), 9);
    EXPECT_EQ(owner.scrollPosition, 9);
    EXPECT_EQ(canvas.SelectionStart(), 144);
    EXPECT_EQ(canvas.SelectionLength(), 64);
    canvas.MouseDrag(50, -5);
    EXPECT_EQ(canvas.GetTopLine(), 9) << "the same point again does nothing";
    canvas.MouseDrag(51, -5);
    EXPECT_EQ(canvas.GetTopLine(), 8);
}

using HexMenuTest = CoreFixture;

TEST_F(HexMenuTest, EnablingFollowsSelectionAndWriteability) {
    owner.SetBytes(CountingBytes(10));
    TestCanvas canvas(owner);
    // Read-only and with nothing selected, only selecting all is on offer. Copy needs a selection,
    // cut and clear a writeable canvas as well.
    auto state = canvas.EnableMenuItems();
    EXPECT_FALSE(state.copy);
    EXPECT_FALSE(state.cut);
    EXPECT_FALSE(state.clear);
    EXPECT_FALSE(state.paste);
    EXPECT_TRUE(state.selectAll);
    canvas.SetSelection(2, 3);
    state = canvas.EnableMenuItems();
    EXPECT_TRUE(state.copy);
    EXPECT_FALSE(state.cut) << "read-only";
    canvas.SetWriteable(true);
    state = canvas.EnableMenuItems();
    EXPECT_TRUE(state.cut);
    EXPECT_TRUE(state.clear);
    EXPECT_TRUE(state.paste);
}

} // namespace
