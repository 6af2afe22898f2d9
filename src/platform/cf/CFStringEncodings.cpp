/*
 * Turns byte strings into UTF-16 units and back, one character at a time, with no state kept
 * between calls. Decoding picks a path by encoding: UTF-8 goes through a validating sequence
 * reader, UTF-16 through byte pairing, and the single-byte encodings through two tables for their
 * upper bytes. Encoding runs the other way: a loop measures the next character as one or two
 * units, and one shared routine turns it into at most four bytes. That routine answers 0 for a
 * character it cannot express, and its callers decide whether to stop, substitute a byte or write
 * U+FFFD. The single-byte lookups treat an encoding they don't list as MacRoman, so callers must
 * rule out unknown encodings first.
 */
#include "platform/cf/CFStringEncodings.h"

#include <array>
#include <bit>

namespace cf {
namespace {

// Bytes 0x80 to 0xFF of MacRoman.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Bytes 0x80 to 0x9F of Windows Latin-1; the five unassigned bytes keep their C1 code points.
constexpr std::array<char16_t, 32> kWindowsLatin1C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// 2 when chars[i] starts a surrogate pair, else 1.
int unitsAt(std::u16string_view chars, size_t i) {
    return i + 1 < chars.size() && isHighSurrogate(chars[i]) && isLowSurrogate(chars[i + 1]) ? 2
                                                                                             : 1;
}

// Values from 0x10000 up are split into a surrogate pair of ten bits each: U+1F600 leaves 0xF600,
// whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00. The value must not exceed
// U+10FFFF, which utf8Sequence ensures.
void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The length of the valid UTF-8 sequence at s[i] and its code point, or 0 when it is invalid.
int utf8Sequence(std::string_view s, size_t i, char32_t& cp) {
    // Plain char may be signed, so without the cast bytes from 0x80 up could compare as negative
    // numbers and miss the ranges below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below
    // 0x80. They fall through to 0, as do stray continuation bytes and 0xF5 to 0xFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        low = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = b0 == 0xED ? 0x9F : 0xBF; // no encoded surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        // F0 8F BF BF would spell U+FFFF, which fits in three bytes, so the second byte after F0
        // starts at 0x90.
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid; this test also keeps the loop below
    // from reading past the view.
    if (i + length > s.size()) {
        return 0;
    }
    // Only the second byte has a narrowed range. E2 82 AC starts with cp = 0x2, becomes 0x82 after
    // the second byte and 0x20AC after the third. On failure cp may hold a partial value, so
    // callers must look at the length first.
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

std::optional<std::u16string> decodeUTF8(std::string_view s, bool lenient) {
    std::u16string out;
    // The byte count is an upper bound for the units: a four-byte sequence gives two units, and an
    // invalid byte gives one.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const int length = utf8Sequence(s, i, cp);
        if (length == 0) {
            if (!lenient) {
                return std::nullopt;
            }
            // Skipping a single byte lets decoding pick up again at the next valid start. A
            // truncated E2 82 at the end therefore gives two U+FFFD, one for each byte.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        appendCodePoint(out, cp);
        i += length;
    }
    return out;
}

std::optional<std::u16string> decodeUTF16(std::string_view s, bool big_endian, bool honour_bom) {
    if (s.size() % 2 != 0) {
        return std::nullopt;
    }
    size_t start = 0;
    // A mark overrides the order passed in and is not part of the result. Without one, start stays
    // 0 and the caller's order holds.
    if (honour_bom && s.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(s[0]);
        const auto b1 = static_cast<unsigned char>(s[1]);
        if (b0 == 0xFE && b1 == 0xFF) {
            big_endian = true;
            start = 2;
        } else if (b0 == 0xFF && b1 == 0xFE) {
            big_endian = false;
            start = 2;
        }
    }
    std::u16string out;
    out.reserve((s.size() - start) / 2);
    for (size_t i = start; i < s.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        // The bytes 20 AC give 0x20AC in big-endian order and 0xAC20 in little-endian order.
        // Reading s[i + 1] stays in bounds because odd sizes were rejected and start is even.
        out.push_back(static_cast<char16_t>(big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    return out;
}

// The character of a byte in a single-byte encoding; 0xFFFF when the byte has none.
char16_t singleByteChar(unsigned char b, CFStringEncoding encoding) {
    // 0xFFFF can serve as the "no character" answer because neither table contains it; only ASCII
    // returns it.
    if (b < 0x80) {
        return b;
    }
    switch (encoding) {
    case kCFStringEncodingASCII:
        return 0xFFFF;
    case kCFStringEncodingISOLatin1:
        return b;
    case kCFStringEncodingWindowsLatin1:
        // Windows Latin-1 differs from ISO Latin-1 only in 0x80 to 0x9F, so the table covers just
        // those 32 bytes.
        return b < 0xA0 ? kWindowsLatin1C1[b - 0x80] : b;
    default: // MacRoman
        return kMacRomanHigh[b - 0x80];
    }
}

// The byte of a character in a single-byte encoding, or -1.
int singleByteFor(char32_t cp, CFStringEncoding encoding) {
    if (cp < 0x80) {
        return static_cast<int>(cp);
    }
    switch (encoding) {
    case kCFStringEncodingASCII:
        return -1;
    case kCFStringEncodingISOLatin1:
        return cp <= 0xFF ? static_cast<int>(cp) : -1;
    case kCFStringEncodingWindowsLatin1:
        // The rest must be searched for in the table, where the position gives the byte: U+20AC is
        // at index 0 and becomes 0x80. U+0081 maps to itself, while U+0080 is not in the table and
        // gives -1.
        if (cp >= 0xA0 && cp <= 0xFF) {
            return static_cast<int>(cp);
        }
        for (size_t k = 0; k < kWindowsLatin1C1.size(); ++k) {
            if (kWindowsLatin1C1[k] == cp) {
                return static_cast<int>(0x80 + k);
            }
        }
        return -1;
    default: // MacRoman
        // A linear search in the decoding table keeps both directions consistent: U+20AC is found
        // at index 91 and becomes byte 0xDB.
        for (size_t k = 0; k < kMacRomanHigh.size(); ++k) {
            if (kMacRomanHigh[k] == cp) {
                return static_cast<int>(0x80 + k);
            }
        }
        return -1;
    }
}

bool isSingleByte(CFStringEncoding encoding) {
    return encoding == kCFStringEncodingMacRoman || encoding == kCFStringEncodingASCII ||
           encoding == kCFStringEncodingISOLatin1 || encoding == kCFStringEncodingWindowsLatin1;
}

bool isUTF16(CFStringEncoding encoding) {
    return encoding == kCFStringEncodingUTF16 || encoding == kCFStringEncodingUTF16BE ||
           encoding == kCFStringEncodingUTF16LE;
}

// Writes the bytes of one character (1 or 2 units starting at chars[i]) into bytes[]; answers
// their number, or 0 when the encoding has no bytes for it.
int encodeOne(std::u16string_view chars, size_t i, int units, CFStringEncoding encoding,
              bool big_endian, UInt8 (&bytes)[4]) {
    // UTF-16 copies units as they are, so even an unpaired surrogate has bytes here and this
    // branch doesn't answer 0.
    if (isUTF16(encoding)) {
        for (int k = 0; k < units; ++k) {
            const char16_t u = chars[i + k];
            bytes[2 * k] = static_cast<UInt8>(big_endian ? u >> 8 : u & 0xFF);
            bytes[2 * k + 1] = static_cast<UInt8>(big_endian ? u & 0xFF : u >> 8);
        }
        return 2 * units;
    }
    char32_t cp = chars[i];
    // Reverses the split in appendCodePoint: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (units == 2) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
    }
    if (encoding == kCFStringEncodingUTF8) {
        // UTF-8 has no form for a surrogate standing alone; answering 0 leaves the choice of
        // substitute to the caller.
        if (units == 1 && (isHighSurrogate(chars[i]) || isLowSurrogate(chars[i]))) {
            return 0;
        }
        if (cp < 0x80) {
            bytes[0] = static_cast<UInt8>(cp);
            return 1;
        }
        if (cp < 0x800) {
            bytes[0] = static_cast<UInt8>(0xC0 | (cp >> 6));
            bytes[1] = static_cast<UInt8>(0x80 | (cp & 0x3F));
            return 2;
        }
        // U+20AC is split into 4, 6 and 6 bits and becomes E2 82 AC.
        if (cp < 0x10000) {
            bytes[0] = static_cast<UInt8>(0xE0 | (cp >> 12));
            bytes[1] = static_cast<UInt8>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<UInt8>(0x80 | (cp & 0x3F));
            return 3;
        }
        bytes[0] = static_cast<UInt8>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<UInt8>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<UInt8>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<UInt8>(0x80 | (cp & 0x3F));
        return 4;
    }
    const int b = singleByteFor(cp, encoding);
    if (b < 0) {
        return 0;
    }
    bytes[0] = static_cast<UInt8>(b);
    return 1;
}

} // namespace

bool isKnownEncoding(CFStringEncoding encoding) {
    return encoding == kCFStringEncodingUTF8 || isSingleByte(encoding) || isUTF16(encoding);
}

std::optional<std::u16string> decodeBytes(std::string_view bytes, CFStringEncoding encoding,
                                          bool external) {
    if (encoding == kCFStringEncodingUTF8) {
        // For internal data the mark is not removed and decodes to the character U+FEFF. The
        // prefix test also works on inputs shorter than three bytes, since substr clips the
        // length.
        if (external && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        return decodeUTF8(bytes, false);
    }
    if (encoding == kCFStringEncodingUTF16) {
        // Without a byte order mark, an external representation is big-endian and an internal
        // one is in this machine's order.
        const bool big = external || std::endian::native == std::endian::big;
        // The mark is honoured whatever external says; external only changes the order assumed
        // when there is none.
        return decodeUTF16(bytes, big, true);
    }
    if (encoding == kCFStringEncodingUTF16BE || encoding == kCFStringEncodingUTF16LE) {
        // The encoding itself fixes the order here, so a leading mark is kept as an ordinary
        // U+FEFF.
        return decodeUTF16(bytes, encoding == kCFStringEncodingUTF16BE, false);
    }
    // This must come before the loop, because singleByteChar would read an unknown encoding as
    // MacRoman.
    if (!isSingleByte(encoding)) {
        return std::nullopt;
    }
    std::u16string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const char16_t u = singleByteChar(static_cast<unsigned char>(c), encoding);
        if (u == 0xFFFF) {
            return std::nullopt;
        }
        out.push_back(u);
    }
    return out;
}

EncodeResult encodeChars(std::u16string_view chars, CFStringEncoding encoding, UInt8 loss_byte,
                         bool external, UInt8* out, CFIndex max_bytes) {
    EncodeResult result;
    if (!isKnownEncoding(encoding)) {
        return result;
    }
    bool big_endian = encoding == kCFStringEncodingUTF16BE;
    if (encoding == kCFStringEncodingUTF16) {
        big_endian = std::endian::native == std::endian::big;
        if (external) {
            // With no room for the byte order mark nothing is written and both counts stay 0. When
            // only counting, max_bytes is ignored, so the two bytes are still included in the
            // total.
            if (out != nullptr && max_bytes < 2) {
                return result;
            }
            if (out != nullptr) {
                out[0] = big_endian ? 0xFE : 0xFF;
                out[1] = big_endian ? 0xFF : 0xFE;
            }
            result.bytes = 2;
        }
    }
    for (size_t i = 0; i < chars.size();) {
        const int units = unitsAt(chars, i);
        UInt8 bytes[4];
        int count = encodeOne(chars, i, units, encoding, big_endian, bytes);
        if (count == 0) {
            // Stopping keeps what was converted so far, and units_converted is the index of the
            // character that failed. Encoding "a€b" as ASCII stops with 1 unit and 1 byte; with
            // '?' as loss_byte it gives "a?b", 3 units and 3 bytes.
            if (loss_byte == 0) {
                break;
            }
            bytes[0] = loss_byte;
            count = 1;
        }
        if (out != nullptr) {
            // The test covers the whole character before any byte of it is copied, so output never
            // ends inside a sequence. A two-byte character with one byte left is not written at
            // all.
            if (result.bytes + count > max_bytes) {
                break;
            }
            for (int k = 0; k < count; ++k) {
                out[result.bytes + k] = bytes[k];
            }
        }
        result.bytes += count;
        result.units_converted += units;
        i += units;
    }
    return result;
}

std::string toUTF8(std::u16string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (size_t i = 0; i < chars.size();) {
        const int units = unitsAt(chars, i);
        UInt8 bytes[4];
        int count = encodeOne(chars, i, units, kCFStringEncodingUTF8, false, bytes);
        if (count == 0) {
            // Only an unpaired surrogate gets here. U+FFFD can be encoded, so the second call
            // succeeds and gives EF BF BD.
            const char16_t replacement[1] = {kReplacement};
            count = encodeOne(std::u16string_view(replacement, 1), 0, 1, kCFStringEncodingUTF8,
                              false, bytes);
        }
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        i += units;
    }
    return out;
}

std::u16string fromUTF8(std::string_view bytes) {
    // Dereferencing without a test relies on lenient mode, in which decodeUTF8 has no path that
    // returns nullopt.
    return *decodeUTF8(bytes, true);
}

} // namespace cf
