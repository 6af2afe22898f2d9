/*
 * Checks the outline drawn around a selection, as a list of corner points for the hex column and
 * one for the text column. Outlines takes a geometry, the selection's start and length and the
 * offset of the first visible byte; RectsToFigure joins the first, middle and last row rectangles
 * into one path. Each path starts at the first row's bottom left corner, runs up and clockwise,
 * and repeats its starting point to close.
 */
#include "hexedit/HexSelectionShape.h"

#include <gtest/gtest.h>

namespace {

using hexedit::HexGeometry;
using hexedit::HexPoint;
using hexedit::HexRect;
using hexedit::HexSelectionShape;

HexGeometry View() {
    HexGeometry g;
    g.width = 526;
    g.height = 140; // ten whole rows of 14
    g.cell = 7.0;
    g.rowHeight = 14;
    g.offsetDigits = 4;
    g.bytesPerLine = 16;
    return g;
}

// Bytes 2 to 4 span cells 6 to 15 in the hex column, the blank after the last byte included, and
// cells 2 to 5 in the text column.
TEST(HexSelectionShapeTest, OneRowIsOneClosedRectangle) {
    const HexGeometry g = View();
    const auto out = HexSelectionShape::Outlines(g, 2, 3, 0);
    const double l = g.HexLeftSide() + 6 * 7.0;
    const double r = g.HexLeftSide() + 15 * 7.0;
    EXPECT_EQ(out.hex, (std::vector<HexPoint>{{l, 14}, {l, 0}, {r, 0}, {r, 14}, {l, 14}}));
    const double tl = g.TextLeftSide() + 2 * 7.0;
    const double tr = g.TextLeftSide() + 5 * 7.0;
    EXPECT_EQ(out.text, (std::vector<HexPoint>{{tl, 14}, {tl, 0}, {tr, 0}, {tr, 14}, {tl, 14}}));
}

// The selection ends at offset 32, column 0 of row 2. That row would have no width, so the figure
// stops at y = 28.
TEST(HexSelectionShapeTest, AWholeRowFromColumnZeroIgnoresTheEmptyLastRow) {
    const HexGeometry g = View();
    const auto out = HexSelectionShape::Outlines(g, 16, 16, 0);
    const double l = g.HexLeftSide();
    const double r = l + g.HexAreaWidth();
    EXPECT_EQ(out.hex, (std::vector<HexPoint>{{l, 28}, {l, 14}, {r, 14}, {r, 28}, {l, 28}}));
}

TEST(HexSelectionShapeTest, TwoPartRowsMakeOneOutlineAlongTheirBoundary) {
    const HexGeometry g = View();
    // From column 10 of row 0 to column 3 of row 1.
    const auto out = HexSelectionShape::Outlines(g, 10, 9, 0);
    const double l = g.HexLeftSide();
    const double fl = l + 30 * 7.0;
    const double fr = l + g.HexAreaWidth();
    const double lr = l + 9 * 7.0;
    EXPECT_EQ(
        out.hex,
        (std::vector<HexPoint>{
            {fl, 14}, {fl, 0}, {fr, 0}, {fr, 14}, {lr, 14}, {lr, 28}, {l, 28}, {l, 14}, {fl, 14}}));
}

TEST(HexSelectionShapeTest, FirstMiddleAndLast) {
    // Rectangles are x, y, width, height: this one reaches from 50 to 100 across and from 0 to 10
    // down.
    const HexRect first{50, 0, 50, 10};
    const HexRect middle{10, 10, 90, 20};
    const HexRect last{10, 30, 20, 10};
    EXPECT_EQ(HexSelectionShape::RectsToFigure(first, middle, last),
              (std::vector<HexPoint>{{50, 10},
                                     {50, 0},
                                     {100, 0},
                                     {100, 10},
                                     {100, 30},
                                     {30, 30},
                                     {30, 40},
                                     {10, 40},
                                     {10, 10},
                                     {50, 10}}));
}

TEST(HexSelectionShapeTest, OnlyTheVisiblePartIsOutlined) {
    const HexGeometry g = View();
    EXPECT_TRUE(HexSelectionShape::Outlines(g, 0, 32, 32).hex.empty())
        << "ends exactly at the top row's first byte";
    // Ten rows of 16 bytes are 160, so 32 + 160 is the first offset past them.
    EXPECT_TRUE(HexSelectionShape::Outlines(g, 32 + 160, 4, 32).hex.empty())
        << "starts below the last whole row";
    // Starts above the view: drawn from the top row's first byte.
    const auto above = HexSelectionShape::Outlines(g, 0, 40, 32);
    ASSERT_FALSE(above.hex.empty());
    EXPECT_EQ(above.hex[1], (HexPoint{static_cast<double>(g.HexLeftSide()), 0}));
    // Ends below the view: drawn down to the bottom edge.
    const auto below = HexSelectionShape::Outlines(g, 0, 10000, 0);
    ASSERT_FALSE(below.hex.empty());
    double bottom = 0;
    for (const auto& p : below.hex) {
        bottom = std::max(bottom, p.y);
    }
    // That is 154, one row past the ten whole rows in 140 pixels, so the closing side lies outside
    // the view.
    EXPECT_EQ(bottom, 11 * 14);
    EXPECT_TRUE(HexSelectionShape::Outlines(g, 5, 0, 0).hex.empty()) << "a caret has no outline";
}

} // namespace
