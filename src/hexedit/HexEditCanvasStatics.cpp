/*
 * Converts bytes to and from the forms in which they leave the editor: hexadecimal text, the
 * length-prefixed private flavour and UTF-8. The functions share no state, so they can be called
 * in any order. The converters that can fail drop the whole result at the first bad character or
 * length instead of returning a part of it, while FirstCharacterCode checks nothing and makes do
 * with what is there.
 */
#include "hexedit/HexEditCanvasStatics.h"

#include <cstring>

namespace hexedit::HexEditCanvasStatics {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Takes form feed and vertical tab as well, which LooksLikeHexText refuses, so a text can convert
// here although it fails that test.
bool IsWhiteSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr std::size_t kHeaderSize = 4;

} // namespace

std::string DataToHex(const std::string& bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, and its shifted value would
        // index before the start of kDigits.
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

std::string ConvertTextToBinary(const std::string& text) {
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (!IsWhiteSpace(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        }
    }
    // Parity is judged after the white space is gone, so "4 1" is one byte, 0x41.
    if (digits.size() % 2 != 0) {
        return {};
    }
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]);
        const int low = HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0) {
            return {};
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// Tests the characters only: the empty text passes, and so does "ABC", for which
// ConvertTextToBinary then returns nothing because of its odd count.
bool LooksLikeHexText(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool blank = b == ' ' || b == '\t' || b == '\n' || b == '\r';
        if (!blank && HexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

std::string EncodeHexData(const std::string& bytes) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    std::string flavour(kHeaderSize, '\0');
    for (std::size_t i = 0; i < kHeaderSize; ++i) {
        // Shifting fixes the byte order whatever the machine: 258 bytes give the header 02 01 00
        // 00.
        flavour[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return flavour + bytes;
}

std::optional<std::string> DecodeHexData(const std::string& flavour) {
    if (flavour.size() < kHeaderSize) {
        return std::nullopt;
    }
    std::uint32_t raw = 0;
    for (std::size_t i = 0; i < kHeaderSize; ++i) {
        // Going through unsigned char first keeps a header byte such as 0xFF from being
        // sign-extended over the higher bytes.
        raw |= static_cast<std::uint32_t>(static_cast<unsigned char>(flavour[i])) << (8 * i);
    }
    // Read as signed, a header of FF FF FF FF is -1 and is refused below; 64 bits let both lengths
    // be compared without wrapping.
    const auto n = static_cast<std::int64_t>(static_cast<std::int32_t>(raw));
    const auto available = static_cast<std::int64_t>(flavour.size() - kHeaderSize);
    if (n < 0 || n > available) {
        return std::nullopt;
    }
    // Bytes after the announced count are ignored, not treated as an error.
    return flavour.substr(kHeaderSize, static_cast<std::size_t>(n));
}

std::optional<std::string> Utf8ToLatin1(const std::string& utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            latin1.push_back(static_cast<char>(b));
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            // C2 and C3 lead exactly U+0080 to U+00FF. For C3 A9, 3 shifted by 6 is 0xC0, and with
            // 0x29 that makes 0xE9.
            latin1.push_back(static_cast<char>(((b & 0x03) << 6) | (next & 0x3F)));
        } else {
            return std::nullopt;
        }
    }
    return latin1;
}

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return utf8;
}

// The lead byte tells how many bytes follow: E2 82 AC starts with 2, becomes 0x82, then 0x20AC. A
// cut-off sequence yields the bits gathered so far, and a stray continuation byte yields its own
// value.
char32_t FirstCharacterCode(const std::string& utf8) {
    if (utf8.empty()) {
        return 0;
    }
    const auto b = static_cast<unsigned char>(utf8[0]);
    int extra = 0;
    char32_t code = b;
    if (b >= 0xF0) {
        extra = 3;
        code = b & 0x07;
    } else if (b >= 0xE0) {
        extra = 2;
        code = b & 0x0F;
    } else if (b >= 0xC0) {
        extra = 1;
        code = b & 0x1F;
    } else {
        return code;
    }
    for (int i = 1; i <= extra && static_cast<std::size_t>(i) < utf8.size(); ++i) {
        code = (code << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) & 0x3F);
    }
    return code;
}

} // namespace hexedit::HexEditCanvasStatics
