/*
 * Converts between pixels, character cells and byte offsets. The offset column grows from the left
 * and the text column is anchored to the right edge, and the hex column takes what lies between.
 * BytesPerLineForWidth works from the font, grouping and offset digits, so those must be set
 * first; the text column and PointToByteOffset then depend on the bytesPerLine stored in the
 * object. The two static functions size and write the row offsets.
 */
#include "hexedit/HexGeometry.h"

#include <algorithm>

namespace hexedit {

namespace {

// Keeps a font width of 0 or less from becoming a divisor.
double SafeCell(double cell) {
    return cell > 0 ? cell : 1.0;
}

} // namespace

int HexGeometry::LeftHandWidth() const {
    if (offsetDigits < 1) {
        return kOffsetLeftSide;
    }
    return static_cast<int>(kRightMargin + static_cast<double>(offsetDigits) * cell);
}

int HexGeometry::TextLeftSide() const {
    return static_cast<int>(width - (kRightMargin + static_cast<double>(bytesPerLine) * cell));
}

int HexGeometry::TextAreaWidth() const {
    return static_cast<int>(static_cast<double>(bytesPerLine) * cell);
}

int HexGeometry::HexAreaWidth() const {
    if (showText) {
        // One cell stays free between the hex and text columns.
        return static_cast<int>(TextLeftSide() - HexLeftSide() - cell);
    }
    return width - HexLeftSide();
}

std::int64_t HexGeometry::LinesDisplayed(bool fullOnly) const {
    const std::int64_t h = std::max(rowHeight, 1);
    const std::int64_t available = std::max(height, 0);
    // The second form rounds up: a height of 100 with rows of 16 gives 6 whole rows, or 7 with the
    // partly visible one.
    return fullOnly ? available / h : (available + h - 1) / h;
}

std::int64_t HexGeometry::BytesPerLineForWidth(int atWidth) const {
    const std::int64_t g = std::max<std::int64_t>(bytesPerGroup, 1);
    // A group takes two hex cells per byte plus one gap cell, and one more cell per byte when text
    // is shown. With groups of 4 that is 13 cells, so 44 free cells hold 3 groups, or 12 bytes.
    const std::int64_t cellsPerGroup = showText ? 3 * g + 1 : 2 * g + 1;
    const auto cells =
        static_cast<std::int64_t>((atWidth - LeftHandWidth() - kRightMargin) / SafeCell(cell));
    return std::max(cells / cellsPerGroup, std::int64_t{1}) * g;
}

std::int64_t HexGeometry::PointToByteOffset(int x, int y, std::int64_t firstOffset,
                                            std::int64_t total) const {
    const std::int64_t w = bytesPerLine;
    if (w < 1) {
        return 0;
    }
    const double c = SafeCell(cell);
    std::int64_t col = 0;
    if (PointInText(x)) {
        col = static_cast<std::int64_t>((x - TextLeftSide()) / c);
    } else {
        const std::int64_t g = std::max<std::int64_t>(bytesPerGroup, 1);
        auto k = static_cast<std::int64_t>((x - HexLeftSide()) / c);
        if (static_cast<double>(k) >= HexAreaWidth() / c) {
            k = static_cast<std::int64_t>(HexAreaWidth() / c - 2);
        }
        // With groups of 4 a group spans 9 cells, so cell 14 lies in the second group at its third
        // byte, which is column 6.
        col = g * (k / (2 * g + 1)) + ((k % (2 * g + 1)) / 2);
    }
    // Column w is allowed, so a point behind the last byte gives the offset that starts the next
    // row.
    col = std::clamp<std::int64_t>(col, 0, w);
    const std::int64_t row = std::max<std::int64_t>(y / std::max(rowHeight, 1), 0);
    return std::clamp<std::int64_t>(row * w + col + firstOffset, 0,
                                    std::max<std::int64_t>(total, 0));
}

std::int64_t HexGeometry::OffsetDigitsFor(std::int64_t characters, std::int64_t total) {
    if (characters >= 0) {
        return characters;
    }
    const std::uint64_t largest = total > 1 ? static_cast<std::uint64_t>(total - 1) : 0;
    std::int64_t digits = 2;
    // A total of 256 needs 2 digits, as its last offset is FF; 257 needs 4. The limit of 16 also
    // keeps the shift below 64 bits.
    while (digits < 16 && (largest >> (4 * digits)) != 0) {
        digits += 2;
    }
    return digits;
}

std::string HexGeometry::OffsetTextForPosition(std::int64_t offset, std::int64_t digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    auto value = static_cast<std::uint64_t>(offset);
    // The body runs at least once, so offset 0 still yields a digit.
    do {
        hex.insert(hex.begin(), kDigits[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<std::int64_t>(hex.size()) < digits) {
        hex.insert(0, static_cast<std::size_t>(digits) - hex.size(), '0');
    } else if (digits > 0 && static_cast<std::int64_t>(hex.size()) > digits) {
        // A longer offset keeps its low digits: 12345 in 4 digits becomes 2345.
        hex.erase(0, hex.size() - static_cast<std::size_t>(digits));
    }
    return hex;
}

} // namespace hexedit
