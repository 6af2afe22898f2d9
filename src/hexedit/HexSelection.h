#pragma once
// Caret and selection of the hex edit control: the selected bytes, the end that the Shift+movement
// keys move, and the rules that keep both inside the data.

#include <cstdint>

namespace hexedit {

class HexSelection {
public:
    // First selected byte, or the caret's offset.
    std::int64_t start = 0;
    // Selected bytes; 0 is a caret.
    std::int64_t length = 0;
    // The end last extended: -1 the start, 1 the end, 0 after Select All (moves like 1).
    int direction = 0;

    bool HasSelection() const { return length > 0; }

    // Moves start into 0..total and shortens the length to end within the data; answers whether
    // anything changed. A negative length is left as it is.
    bool Clamp(std::int64_t total);

    // Selects length bytes from start; a negative length selects that many bytes ending just
    // before start. Clamped to the data; the direction stays.
    void Set(std::int64_t newStart, std::int64_t newLength, std::int64_t total);

    // Moves the moving end by a movement key (Home, End, arrows) with w bytes per row; answers
    // the offset of the moving end afterwards.
    std::int64_t Extend(char32_t key, std::int64_t w, std::int64_t total);
};

} // namespace hexedit
