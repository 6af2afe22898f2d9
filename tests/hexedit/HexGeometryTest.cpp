/*
 * Checks the pixel arithmetic that divides the hex view into offset, hex and text columns, and the
 * way back from a point to a byte offset. Fixed builds a geometry from set metrics but leaves
 * bytesPerLine to the test, because the column positions and the point lookup read that stored
 * value instead of working it out again.
 */
#include "hexedit/HexGeometry.h"

#include <gtest/gtest.h>

namespace {

using hexedit::HexGeometry;

// Fixed metrics: cells of 7 pixels, rows of 14, four offset digits.
HexGeometry Fixed(int width, int height = 140) {
    HexGeometry g;
    g.width = width;
    g.height = height;
    g.cell = 7.0;
    g.rowHeight = 14;
    g.offsetDigits = 4;
    return g;
}

TEST(HexGeometryTest, ColumnsFollowTheMetrics) {
    HexGeometry g = Fixed(526);
    g.bytesPerLine = g.BytesPerLineForWidth(g.width);
    // (526 - 43 - 15) / 7 = 66 cells, 4 cells per byte with the text column.
    EXPECT_EQ(g.LeftHandWidth(), 15 + 4 * 7);
    EXPECT_EQ(g.bytesPerLine, 16);
    EXPECT_EQ(g.TextLeftSide(), 526 - (15 + 16 * 7));
    EXPECT_EQ(g.TextAreaWidth(), 112);
    EXPECT_EQ(g.HexAreaWidth(), g.TextLeftSide() - g.HexLeftSide() - 7);
    g.offsetDigits = 0;
    EXPECT_EQ(g.LeftHandWidth(), 5) << "no offset column: the hex column starts at 5";
}

struct WidthCase {
    int width;
    bool showText;
    std::int64_t bytesPerLine;
};

class BytesPerLineTest : public testing::TestWithParam<WidthCase> {};

TEST_P(BytesPerLineTest, WholeGroupsButAtLeastOne) {
    HexGeometry g = Fixed(GetParam().width);
    g.showText = GetParam().showText;
    EXPECT_EQ(g.BytesPerLineForWidth(GetParam().width), GetParam().bytesPerLine);
}

// The pixels left after the offset column (43) and a further 15 become whole cells, shared out at
// four per byte, or three without the text column: 526 gives 66 cells, so 16 or 22 bytes. Width 86
// leaves exactly four cells and 85 only three; too narrow or negative widths still give one byte.
INSTANTIATE_TEST_SUITE_P(Widths, BytesPerLineTest,
                         testing::Values(WidthCase{526, true, 16}, WidthCase{526, false, 22},
                                         WidthCase{86, true, 1}, WidthCase{85, true, 1},
                                         WidthCase{64, true, 1}, WidthCase{0, true, 1},
                                         WidthCase{-40, false, 1}, WidthCase{114, true, 2}));

TEST(HexGeometryTest, RowsThatFit) {
    const HexGeometry g = Fixed(526, 150);
    // 150 / 14 is 10.7: true counts whole rows only, false also the cut-off eleventh.
    EXPECT_EQ(g.LinesDisplayed(true), 10);
    EXPECT_EQ(g.LinesDisplayed(false), 11);
    EXPECT_EQ(Fixed(526, 0).LinesDisplayed(false), 0);
}

// With -1 the digits follow the last offset, size - 1, rounded up to an even count: 257 bytes end
// at 0x100, three digits, hence 4. A first argument of 0 or more is returned unchanged.
TEST(HexGeometryTest, OffsetDigits) {
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(-1, 0), 2);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(-1, 1), 2);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(-1, 256), 2);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(-1, 257), 4);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(-1, 65536), 4);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(-1, 65537), 6);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(-1, 100 * 1024 * 1024), 8);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(0, 65537), 0);
    EXPECT_EQ(HexGeometry::OffsetDigitsFor(3, 65537), 3);
    EXPECT_EQ(HexGeometry::OffsetTextForPosition(65536, 6), "010000");
    EXPECT_EQ(HexGeometry::OffsetTextForPosition(0x1F, 4), "001F");
    // An offset too long for the column keeps its low digits.
    EXPECT_EQ(HexGeometry::OffsetTextForPosition(0x12345, 4), "2345");
}

TEST(HexGeometryTest, PointToByteOffsetInBothColumns) {
    HexGeometry g = Fixed(526);
    g.bytesPerLine = 16;
    const int hexLeft = g.HexLeftSide();
    // Byte 2 of row 1: three cells per byte in the hex column.
    EXPECT_EQ(g.PointToByteOffset(hexLeft + 6 * 7 + 1, 14 + 3, 0, 1000), 18);
    // The first visible byte is added to the position in the view: 32 + 16 + 2.
    EXPECT_EQ(g.PointToByteOffset(hexLeft + 6 * 7 + 1, 14 + 3, 32, 1000), 50);
    // The text column: one cell per byte.
    EXPECT_EQ(g.PointToByteOffset(g.TextLeftSide() + 5 * 7 + 2, 3, 0, 1000), 5);
    // Right of a row's last byte: the end of the row.
    EXPECT_EQ(g.PointToByteOffset(g.TextLeftSide() - 3, 3, 0, 1000), 16);
    // Beyond the data: the end of the data.
    EXPECT_EQ(g.PointToByteOffset(hexLeft + 1, 14 * 9, 0, 40), 40);
}

TEST(HexGeometryTest, PointsOutsideTheBytesAreClampedToTheBuffer) {
    HexGeometry g = Fixed(526);
    g.bytesPerLine = 16;
    EXPECT_EQ(g.PointToByteOffset(1, 3, 0, 100), 0) << "left of the hex column, top row";
    EXPECT_EQ(g.PointToByteOffset(1, 14 * 3 + 3, 0, 100), 48) << "left of row 3: its first byte";
    EXPECT_EQ(g.PointToByteOffset(-50, -50, 0, 100), 0);
    EXPECT_EQ(g.PointToByteOffset(40, 40, 0, 0), 0);
    // A row length of zero must still give a valid offset.
    g.bytesPerLine = 0;
    EXPECT_EQ(g.PointToByteOffset(100, 20, 0, 100), 0);
}

} // namespace
