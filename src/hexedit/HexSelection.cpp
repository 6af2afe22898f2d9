/*
 * Keeps a caret or selection within the data while it is set or extended. Clamp changes the fields
 * in place and Set ends with it, while Extend works on copies, applies its own limits and stores
 * the result last. The total is passed in on each call, so after the data shrinks the selection
 * must be clamped again.
 */
#include "hexedit/HexSelection.h"

#include "hexedit/HexKeyCodes.h"

namespace hexedit {

bool HexSelection::Clamp(std::int64_t total) {
    const std::int64_t oldStart = start;
    const std::int64_t oldLength = length;
    if (start < 0) {
        start = 0;
    } else if (start > total) {
        // The start is settled first because the length is measured from it.
        start = total;
    }
    if (start + length > total) {
        length = total - start;
    }
    return start != oldStart || length != oldLength;
}

void HexSelection::Set(std::int64_t newStart, std::int64_t newLength, std::int64_t total) {
    if (newLength < 0) {
        length = -newLength;
        start = newStart + newLength;
    } else {
        start = newStart;
        length = newLength;
    }
    Clamp(total);
}

std::int64_t HexSelection::Extend(char32_t key, std::int64_t w, std::int64_t total) {
    using namespace HexKeyCodes;
    std::int64_t s = start;
    std::int64_t len = length;
    if (len == 0) {
        direction = (key == kLeft || key == kUp || key == kHome) ? -1 : 1;
    }
    const bool backward = direction < 0;
    // The anchor is the end that stays put while the other one moves.
    const std::int64_t anchor = backward ? s + len : s;
    const std::int64_t step = key == kUp || key == kDown ? w : 1;
    switch (key) {
    case kHome:
        s = 0;
        len = anchor;
        break;
    case kEnd:
        s = anchor;
        len = total - anchor;
        break;
    case kLeft:
    case kUp:
        if (backward) {
            s -= step;
            len += step;
        } else {
            len -= step;
        }
        break;
    case kRight:
    case kDown:
        if (backward) {
            s += step;
            len -= step;
        } else {
            len += step;
        }
        break;
    default:
        break;
    }
    // The moving end has crossed the anchor, so the ends swap. From start 10, length 1 and
    // direction 1, Up with 16 bytes per row gives length -15, which becomes start -5, length 15
    // and direction -1; the limit below then leaves bytes 0 to 9.
    if (len < 0) {
        s += len;
        len = -len;
        direction = direction == 0 ? -1 : -direction;
    }
    if (s < 0) {
        len += s;
        s = 0;
    } else if (s > total) {
        len -= s - total;
        s = total;
    } else if (s + len > total) {
        len = total - s;
    }
    start = s;
    length = len < 0 ? 0 : len;
    return direction < 0 ? start : start + length;
}

} // namespace hexedit
