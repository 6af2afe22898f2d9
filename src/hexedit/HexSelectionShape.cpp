/*
 * Turns a byte range into outlines for the hex and text columns. Outlines cuts the range to the
 * view and finds its first and last row and column, ColumnFigure makes up to three rectangles from
 * them, and RectsToFigure walks round their corners. Both columns share the same rows and differ
 * only in how a byte column becomes an x position. Nothing is kept between calls, and y is
 * measured from the top row of the view.
 */
#include "hexedit/HexSelectionShape.h"

#include <algorithm>

namespace hexedit {

namespace {

// One column's left edge and width.
struct Column {
    double left = 0;
    double width = 0;
};

std::vector<HexPoint> ColumnFigure(const Column& c, std::int64_t startRow, double startX,
                                   std::int64_t endRow, double endX, double h) {
    if (startRow == endRow) {
        const HexRect one{c.left + startX, startRow * h, endX - startX, h};
        return HexSelectionShape::RectsToFigure(one, std::nullopt, std::nullopt);
    }
    // The first part runs to the column's right edge and the last begins at its left edge.
    // RectsToFigure relies on this when it joins them.
    const HexRect first{c.left + startX, startRow * h, c.width - startX, h};
    const HexRect last{c.left, endRow * h, endX, h};
    std::optional<HexRect> middle;
    // Rows 2 to 5 leave rows 3 and 4 for the middle, while neighbouring rows leave none.
    if (endRow > startRow + 1) {
        middle = HexRect{c.left, (startRow + 1) * h, c.width, (endRow - startRow - 1) * h};
    }
    return HexSelectionShape::RectsToFigure(first, middle, last);
}

} // namespace

std::vector<HexPoint> HexSelectionShape::RectsToFigure(const HexRect& f,
                                                       const std::optional<HexRect>& middle,
                                                       const std::optional<HexRect>& lastRect) {
    // The walk starts at the bottom left of the first rectangle and goes up, right and down. Each
    // branch below continues from its bottom right corner and ends back at the starting point.
    std::vector<HexPoint> pts{
        {f.Left(), f.Bottom()}, {f.Left(), f.Top()}, {f.Right(), f.Top()}, {f.Right(), f.Bottom()}};
    std::optional<HexRect> last;
    // A selection that ends exactly at a row's end gives a last part of zero width, which is
    // dropped here.
    if (lastRect && lastRect->width > 0 && lastRect->height > 0) {
        last = lastRect;
    }
    if (!middle && !last) {
        pts.push_back({f.Left(), f.Bottom()});
    } else if (!middle) {
        pts.insert(pts.end(), {{last->Right(), last->Top()},
                               {last->Right(), last->Bottom()},
                               {last->Left(), last->Bottom()},
                               {last->Left(), last->Top()}});
        if (last->Left() != f.Left()) {
            pts.push_back({f.Left(), f.Bottom()});
        }
    } else if (!last) {
        pts.insert(pts.end(), {{f.Right(), middle->Bottom()},
                               {middle->Left(), middle->Bottom()},
                               {middle->Left(), middle->Top()}});
        if (f.Left() != middle->Left()) {
            pts.push_back({f.Left(), f.Bottom()});
        }
    } else {
        pts.insert(pts.end(), {{f.Right(), middle->Bottom()},
                               {last->Right(), middle->Bottom()},
                               {last->Right(), last->Bottom()},
                               {last->Left(), last->Bottom()},
                               {last->Left(), middle->Top()}});
        // If the first row is indented, one more point closes the step. Otherwise the point before
        // it is already the starting corner.
        if (last->Left() != f.Left()) {
            pts.push_back({f.Left(), f.Bottom()});
        }
    }
    return pts;
}

HexSelectionOutlines HexSelectionShape::Outlines(const HexGeometry& geo, std::int64_t s,
                                                 std::int64_t n, std::int64_t f) {
    HexSelectionOutlines out;
    const std::int64_t bpl = geo.bytesPerLine;
    const std::int64_t visible = geo.LinesDisplayed(true);
    // Nothing is drawn for a caret, for a selection that starts below the whole visible rows, or
    // for one that ends at or before the first visible byte.
    if (n <= 0 || bpl < 1 || s >= visible * bpl + f || s + n <= f) {
        return out;
    }
    // A selection that starts above the view is drawn from the first cell of the top row.
    const std::int64_t a = std::max<std::int64_t>(s - f, 0);
    const std::int64_t startRow = a / bpl;
    const std::int64_t startCol = a % bpl;
    // The end is exclusive: with 16 bytes per row, bytes 4 to 31 give end 32, so row 2 and column
    // 0. The limit allows one row beyond the whole ones, which covers a partly visible last row.
    const std::int64_t e = std::min(s + n - f, (visible + 1) * bpl);
    const std::int64_t endRow = e / bpl;
    const std::int64_t endCol = e % bpl;
    if (endRow < startRow) {
        return out;
    }
    const std::int64_t g = std::max<std::int64_t>(geo.bytesPerGroup, 1);
    // Counts the cells before a byte, including the gap after each group: with groups of 4, column
    // 6 lies at 9 + 4 = 13. This must match the cell layout in PointToByteOffset, or clicks and
    // outlines would disagree.
    const auto cellOf = [g](std::int64_t col) { return (col / g) * (2 * g + 1) + 2 * (col % g); };
    const double h = geo.rowHeight;
    const double cell = geo.cell;
    const Column hex{static_cast<double>(geo.HexLeftSide()),
                     static_cast<double>(geo.HexAreaWidth())};
    out.hex =
        ColumnFigure(hex, startRow, cellOf(startCol) * cell, endRow, cellOf(endCol) * cell, h);
    if (geo.showText) {
        const Column text{static_cast<double>(geo.TextLeftSide()),
                          static_cast<double>(geo.TextAreaWidth())};
        out.text = ColumnFigure(text, startRow, startCol * cell, endRow, endCol * cell, h);
    }
    return out;
}

} // namespace hexedit
