#pragma once
// Layout arithmetic of the hex edit control, with no widget and no painter: where the offset, hex
// and text columns lie for a given size and font metrics, how many bytes a row holds, how many
// rows fit, and which byte lies under a point.

#include <cstdint>
#include <string>

namespace hexedit {

class HexGeometry {
public:
    // Left edge of the offset column, and the margin right of the text column.
    static constexpr int kOffsetLeftSide = 5;
    static constexpr int kRightMargin = 15;

    // Size of the control.
    int width = 0;
    int height = 0;
    // Font metrics: the width of one character (fractional) and the row height.
    double cell = 1.0;
    int rowHeight = 1;
    // Digits of the offset column (0: no offset column).
    std::int64_t offsetDigits = 2;
    bool showText = true;
    std::int64_t bytesPerGroup = 1;
    std::int64_t bytesPerLine = 0;

    int LeftHandWidth() const;
    int HexLeftSide() const { return LeftHandWidth(); }
    int TextLeftSide() const;
    int TextAreaWidth() const;
    int HexAreaWidth() const;
    // Rows that fit: whole rows only, or with a partly visible last row.
    std::int64_t LinesDisplayed(bool fullOnly) const;

    // Bytes per row at the given width: whole groups that fit, but at least one group, so that
    // no arithmetic ever divides by a row of zero bytes.
    std::int64_t BytesPerLineForWidth(int atWidth) const;

    // Byte offset under a point, for a view whose top row starts at firstOffset, clamped to
    // 0..total; a point left of a row's first byte maps to that byte.
    std::int64_t PointToByteOffset(int x, int y, std::int64_t firstOffset,
                                   std::int64_t total) const;
    bool PointInText(int x) const { return showText && x > TextLeftSide(); }

    // Digits of the offset column: the fixed count when characters >= 0, else the smallest even
    // count, at least 2, that can write total - 1.
    static std::int64_t OffsetDigitsFor(std::int64_t characters, std::int64_t total);
    // The offset as uppercase hexadecimal with leading zeros to the given digits.
    static std::string OffsetTextForPosition(std::int64_t offset, std::int64_t digits);
};

} // namespace hexedit
