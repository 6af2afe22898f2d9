/*
 * Draws the control in layers from back to front: background, selection, text, caret. Paint first
 * gives the measured cell and row sizes to the core and has it compute the displayed rows; each
 * step then reads geometry, rows and selection from there. The order matters, since a filled
 * selection painted after the text would cover it.
 */
#include "hexedit/HexCanvasPainter.h"

#include "hexedit/HexCanvasMetrics.h"
#include "hexedit/HexEditCore.h"
#include "hexedit/HexSelectionShape.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace hexedit {

namespace {

// The path is left open. Filling closes it implicitly, but stroking draws only the edges listed,
// so an outline closes only if its points return to the first one.
QPainterPath ToPath(const std::vector<HexPoint>& points) {
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i].x, points[i].y);
    }
    return path;
}

} // namespace

void HexCanvasPainter::Paint() {
    // The layout depends on cell width and row height, so these must reach the core before the
    // rows are computed.
    mMetrics.ApplyTo(mCore);
    mCore.CalculateDisplayedText();
    mPainter.setRenderHint(QPainter::Antialiasing, false);
    PaintBackground();
    PaintSelection();
    PaintText();
    PaintInsertion();
}

void HexCanvasPainter::PaintBackground() {
    const HexGeometry& geo = mCore.Geometry();
    const HexColors& colors = mMetrics.Colors();
    mPainter.fillRect(0, 0, geo.width, geo.height, colors.back);
    if (!mCore.DrawsStripes()) {
        return;
    }
    const int h = geo.rowHeight;
    const std::int64_t rows = geo.LinesDisplayed(false);
    // Stripes belong to screen rows, not to data rows, so they stay put while the content scrolls.
    // Five rows get stripes at 0, 2 and 4; zero rows get none.
    for (std::int64_t i = 0; i <= rows - 1; i += 2) {
        mPainter.fillRect(0, static_cast<int>(i * h), geo.width, h, colors.stripe);
    }
}

void HexCanvasPainter::PaintSelection() {
    const HexSelectionOutlines outlines =
        HexSelectionShape::Outlines(mCore.Geometry(), mCore.SelectionStart(),
                                    mCore.SelectionLength(), mCore.FirstDisplayedOffset());
    const HexColors& colors = mMetrics.Colors();
    // The column that has the focus shows the selection filled, the other one only as an outline.
    // An empty figure draws nothing.
    const auto draw = [&](const std::vector<HexPoint>& points, bool focused) {
        if (points.empty()) {
            return;
        }
        const QPainterPath path = ToPath(points);
        if (focused) {
            mPainter.fillPath(path, colors.selectionFill);
        } else {
            mPainter.strokePath(path, QPen(colors.selectionBorder, 2));
        }
    };
    draw(outlines.hex, mCore.HexIsFocus());
    draw(outlines.text, mCore.TextIsFocus());
}

void HexCanvasPainter::DrawRows(const std::vector<std::string>& rows, double x,
                                double firstBaseline) {
    const int h = mCore.Geometry().rowHeight;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& row = rows[i];
        // Latin-1 turns each byte into exactly one character, so columns stay aligned. With a
        // first baseline of 12 and a row height of 15, row 2 is drawn at 42.
        mPainter.drawText(QPointF(x, firstBaseline + static_cast<double>(i) * h),
                          QString::fromLatin1(row.data(), static_cast<qsizetype>(row.size())));
    }
}

void HexCanvasPainter::DrawDivider(int x) {
    mPainter.setPen(mMetrics.Colors().divider);
    mPainter.drawLine(x, 0, x, mCore.Geometry().height);
    // The text pen is put back because PaintText goes on drawing rows after a divider.
    mPainter.setPen(mMetrics.Colors().text);
}

void HexCanvasPainter::PaintText() {
    const HexGeometry& geo = mCore.Geometry();
    const HexRows& rows = mCore.Rows();
    mPainter.setPen(mMetrics.Colors().text);
    const double y0 = geo.rowHeight - mMetrics.BaseOffset();
    // Zero offset characters means there is no offset column, so its divider is left out too.
    if (mCore.CharactersForOffset() != 0) {
        DrawRows(rows.offsets, HexGeometry::kOffsetLeftSide, y0);
        DrawDivider(geo.LeftHandWidth() - 5);
    }
    DrawRows(rows.hex, geo.LeftHandWidth(), y0);
    if (mCore.VisibilityOfText()) {
        // The text column is placed from the right edge: 16 bytes at a cell of 7.2 take 115.2
        // pixels plus the margin. The cast drops the fraction so that the rows start on a whole
        // pixel.
        const auto x =
            static_cast<int>(geo.width - (HexGeometry::kRightMargin +
                                          static_cast<double>(geo.bytesPerLine) * geo.cell));
        DrawRows(rows.text, x, y0);
        DrawDivider(static_cast<int>(x - geo.cell / 2));
    }
}

void HexCanvasPainter::PaintInsertion() {
    HexCaretSpot spot;
    if (!mCore.CaretForPaint(spot)) {
        return;
    }
    const HexGeometry& geo = mCore.Geometry();
    const HexRows& rows = mCore.Rows();
    const QFontMetricsF metrics(mPainter.font());
    const auto row = static_cast<std::size_t>(spot.row);
    // Measures the text in front of the caret with the painter's own font, so the caret matches
    // what was drawn. A row past the end of the column counts as empty and gives 0, which puts the
    // caret at the left edge; substr cuts a count that exceeds the row.
    const auto prefixWidth = [&](const std::vector<std::string>& column, std::int64_t chars) {
        const std::string text = row < column.size() ? column[row] : std::string();
        const std::string prefix = text.substr(0, static_cast<std::size_t>(chars));
        return metrics.horizontalAdvance(
            QString::fromLatin1(prefix.data(), static_cast<qsizetype>(prefix.size())));
    };
    double x = 0;
    if (spot.inText) {
        x = geo.TextLeftSide() + prefixWidth(rows.text, spot.column);
    } else {
        const std::int64_t g = geo.bytesPerGroup;
        // A group takes 2 * g digits and one space. With g = 4, column 8 lies behind two groups of
        // 9 characters, so 18 are measured.
        x = geo.LeftHandWidth() + prefixWidth(rows.hex, (spot.column / g) * (2 * g + 1));
        // Between the two digits of a byte the caret moves one character further; in a fixed-pitch
        // font a space is as wide as a digit.
        if (spot.betweenDigits) {
            x += metrics.horizontalAdvance(QLatin1Char(' '));
        }
    }
    const int xi = static_cast<int>(x);
    const int h = geo.rowHeight;
    const int top = static_cast<int>(spot.row) * h;
    mPainter.setPen(mMetrics.Colors().text);
    // The underline spans one cell on the last pixel line of the row; the bar stands one pixel
    // left of the character so that it does not cover it.
    if (spot.underline) {
        mPainter.drawLine(xi, top + h - 1, static_cast<int>(xi + geo.cell - 1), top + h - 1);
    } else {
        mPainter.drawLine(xi - 1, top + 1, xi - 1, top + h - 1);
    }
}

} // namespace hexedit
