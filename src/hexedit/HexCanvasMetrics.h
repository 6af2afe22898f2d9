#pragma once
// The hex edit control's font, metrics and colours: which fixed-pitch font it draws with, the
// width of one character cell, the row height and baseline, the colours for the light and the
// dark appearance, and the bytes that the text column shows as "." because the font does not
// draw them one cell wide.

#include "hexedit/HexEditCore.h"

#include <QColor>
#include <QFont>

#include <cstdint>
#include <string>

class QPainter;

namespace hexedit {

struct HexColors {
    QColor back;
    QColor stripe;
    QColor divider;
    QColor text;
    QColor selectionFill;
    QColor selectionBorder;
};

class HexCanvasMetrics {
public:
    static constexpr int kDefaultFontSize = 12;
    static constexpr char kDefaultFontName[] = "Andale Mono";

    // The metrics check before measuring or drawing: takes the owner's font wishes (empty or 0
    // keep the current choice), picks a fixed-pitch font, sets it on the painter and recomputes
    // what depends on font, size and appearance.
    void Check(QPainter& painter, const std::string& ownerFont, std::int64_t ownerSize);

    // Copies the cell width, row height and bad characters into the control's layout.
    void ApplyTo(HexEditCore& core) const;

    const QFont& Font() const { return mFont; }
    const std::string& FontName() const { return mLastFontName; }
    int FontSize() const { return mLastFontSize; }
    double Cell() const { return mCell; }
    int RowHeight() const { return mRowHeight; }
    // Row height minus the font's ascent: the first baseline lies at RowHeight() - BaseOffset().
    int BaseOffset() const { return mBaseOffset; }
    const HexColors& Colors() const { return mColors; }
    const HexBadCharacters& BadCharacters() const { return mBad; }

private:
    void CacheCommonData(QPainter& painter);
    void DetermineBadCharacters(QPainter& painter);

    QFont mFont;
    std::string mLastFontName;
    int mLastFontSize = 0;
    bool mLastKnownDark = false;
    double mCell = 1.0;
    int mRowHeight = 1;
    int mBaseOffset = 0;
    HexColors mColors;
    HexBadCharacters mBad{};
};

} // namespace hexedit
