/*
 * Checks UTF-8 and converts between it and the UTF-16 units of CFString. findInvalidUtf8 is the
 * only function here that judges UTF-8 input; utf8ToUtf16 relies on such a check having been made
 * and decodes without one. In the other direction nothing is refused: appendUtf16AsUtf8 joins
 * surrogate pairs, replaces lone halves and leaves the encoding of anything beyond ASCII to
 * appendUtf8.
 */
#include "platform/plist/Utf.h"

#include "platform/cf/CFString.h"

#include <cstdint>
#include <cstring>

namespace plist {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isContinuation(unsigned char byte) {
    // Continuation bytes have the top bits 10, which is the range 0x80 to 0xBF.
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence that starts at text[i], or 0.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    // Does no bounds check, so each branch below tests how many bytes are left before it looks
    // past the lead.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    const std::size_t left = text.size() - i;
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only spell characters below 0x80, which must
    // take a single byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && isContinuation(byte(1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(byte(1)) || !isContinuation(byte(2))) {
            return 0;
        }
        // After 0xE0, a second byte below 0xA0 would give a value under U+0800, which fits in two
        // bytes; after 0xED, one from 0xA0 up would give a surrogate, D800 to DFFF.
        const bool overlong = lead == 0xE0 && byte(1) < 0xA0;
        const bool surrogate = lead == 0xED && byte(1) >= 0xA0;
        return overlong || surrogate ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(byte(1)) || !isContinuation(byte(2)) ||
            !isContinuation(byte(3))) {
            return 0;
        }
        // The same idea for four bytes: F0 8F would stay below U+10000, and F4 90 would already be
        // U+110000, past the last code point.
        const bool overlong = lead == 0xF0 && byte(1) < 0x90;
        const bool too_large = lead == 0xF4 && byte(1) >= 0x90;
        return overlong || too_large ? 0 : 4;
    }
    return 0;
}

} // namespace

std::optional<std::size_t> findInvalidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.size() - i >= 8) { // eight ASCII bytes at a time
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i, 8);
            // The mask picks the top bit of each of the eight bytes, so zero means that all are
            // ASCII, in either byte order. Otherwise the bytes are taken singly until a later
            // position passes this test again.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            // The position is that of the sequence's first byte, even when a later byte is the
            // wrong one.
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

// The value is not checked: callers pass code points up to U+10FFFF that are not surrogates.
// U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The text must be well-formed UTF-8: the lead byte alone decides how many bytes are read, with no
// look at the end of the text. Earlier contents of units are replaced.
void utf8ToUtf16(std::string_view text, std::vector<UniChar>& units) {
    // The byte count is an upper limit, since no sequence gives more units than it has bytes; four
    // bytes give two. The surplus is cut off at the end.
    units.resize(text.size());
    unsigned char any = 0;
    for (const char c : text) {
        // Gathers the bits of all bytes, so the top bit ends up set if even one byte is not ASCII.
        any |= static_cast<unsigned char>(c);
    }
    if (any < 0x80) { // the common case, in loops the compiler can vectorise
        for (std::size_t i = 0; i < text.size(); ++i) {
            units[i] = static_cast<unsigned char>(text[i]);
        }
        return;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            units[count++] = lead;
            ++i;
            continue;
        }
        const auto next = [&](std::size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F);
        };
        char32_t cp = 0;
        if (lead < 0xE0) {
            cp = ((lead & 0x1FU) << 6) | next(1);
            i += 2;
        } else if (lead < 0xF0) {
            cp = ((lead & 0x0FU) << 12) | (next(1) << 6) | next(2);
            i += 3;
        } else {
            cp = ((lead & 0x07U) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
            i += 4;
        }
        if (cp >= 0x10000) {
            // Splits the twenty bits above 0x10000 into two halves: U+10400 leaves 0x400, which
            // gives D801 and DC00.
            units[count++] = static_cast<UniChar>(0xD800 + ((cp - 0x10000) >> 10));
            units[count++] = static_cast<UniChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units[count++] = static_cast<UniChar>(cp);
        }
    }
    units.resize(count);
}

void appendUtf16AsUtf8(std::string& out, const UniChar* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A half without its partner has no UTF-8 form, so U+FFFD stands in for it and the
            // conversion goes on.
            appendUtf8(out, kReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
}

void copyCharacters(CFStringRef str, std::vector<UniChar>& units) {
    // Lengths count UTF-16 units, so a character beyond U+FFFF takes two places.
    const CFIndex length = CFStringGetLength(str);
    units.resize(static_cast<std::size_t>(length));
    if (length > 0) {
        CFStringGetCharacters(str, CFRangeMake(0, length), units.data());
    }
}

bool isAscii(const UniChar* units, std::size_t count) {
    // Combining all units first needs just one comparison at the end; with no units the result is
    // true.
    UniChar any = 0;
    for (std::size_t i = 0; i < count; ++i) {
        any |= units[i];
    }
    return any < 0x80;
}

} // namespace plist
