/*
 * Settles a document's encoding and its reader once, in the constructor. Input that is taken as
 * UTF-8 stays where it is and text_ merely points at it, so the caller's bytes must outlive the
 * object; UTF-16 and single-byte input is rewritten as UTF-8 in converted_, and text_ points
 * there. The choice between XML and old-style text comes last, because it looks at the UTF-8 form.
 */
#include "platform/plist/PlistText.h"

#include "platform/cf/CFString.h"
#include "platform/plist/OwnedCF.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/Utf.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace plist {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Both UTF-16 marks are two bytes long, which the constructor counts on when it cuts them off.
constexpr std::string_view kUtf16BigEndianBom = "\xFE\xFF";
constexpr std::string_view kUtf16LittleEndianBom = "\xFF\xFE";
constexpr std::string_view kXmlDeclarationStart = "<?xml";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isHexDigitOrBlank(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || isBlank(c);
}

// Changes ASCII letters only, whatever the locale; encoding names need no more.
std::string lowercase(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lowered;
}

// The encoding named in an XML declaration at the start of the text; nothing when there is none.
std::optional<std::string> declaredEncoding(std::string_view text) {
    if (!text.starts_with(kXmlDeclarationStart)) {
        return std::nullopt;
    }
    // Without a closing "?>" find gives npos, and substr then takes the whole text.
    const std::string_view declaration = text.substr(0, text.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    at += std::string_view("encoding").size();
    while (at < declaration.size() && isBlank(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || declaration[at] != '=') {
        return std::nullopt;
    }
    ++at;
    while (at < declaration.size() && isBlank(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return std::nullopt;
    }
    // The value ends at the same kind of quote that opened it, so a name in double quotes may hold
    // a single one.
    const std::size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(declaration.substr(at + 1, end - at - 1));
}

// The single-byte encoding of a declared name; nothing for names that read as UTF-8 (UTF-8 and
// US-ASCII, and UTF-16 declared over bytes that are not UTF-16).
std::optional<CFStringEncoding> singleByteEncodingNamed(const std::string& name) {
    const std::string lowered = lowercase(name);
    for (const char* utf8 :
         {"utf-8", "utf8", "us-ascii", "ascii", "utf-16", "utf-16le", "utf-16be", "unicode"}) {
        if (lowered == utf8) {
            return std::nullopt;
        }
    }
    for (const char* latin1 :
         {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1", "iso-latin-1"}) {
        if (lowered == latin1) {
            return kCFStringEncodingISOLatin1;
        }
    }
    if (lowered == "windows-1252" || lowered == "cp1252") {
        return kCFStringEncodingWindowsLatin1;
    }
    if (lowered == "macintosh" || lowered == "macroman" || lowered == "x-mac-roman") {
        return kCFStringEncodingMacRoman;
    }
    // A name outside these lists ends the read, since reading the bytes in a guessed encoding
    // could silently give wrong characters.
    throwCorrupt("The text encoding \"" + name + "\" of the XML declaration is not supported");
}

// "<0102 abcd>" runs to '>' on digits and blanks and is old-style data; "<plist>" is XML at its
// 'p', and "<?xml" at its '?'. Text that ends before either is found counts as old-style.
bool startsXml(std::string_view text) {
    const std::size_t start = std::find_if_not(text.begin(), text.end(), isBlank) - text.begin();
    if (start == text.size() || text[start] != '<') {
        return false;
    }
    for (std::size_t i = start + 1; i < text.size() && text[i] != '>'; ++i) {
        if (!isHexDigitOrBlank(text[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

// The order of the tests matters: marks come first, then the zero-byte test, and the XML
// declaration last, since it can be searched for as plain bytes only once UTF-16 is ruled out.
PlistText::PlistText(const UInt8* bytes, std::size_t length) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes), length);
    if (raw.starts_with(kUtf8Bom)) {
        text_ = raw.substr(kUtf8Bom.size());
    } else if (raw.starts_with(kUtf16BigEndianBom) || raw.starts_with(kUtf16LittleEndianBom)) {
        decodeUtf16(raw.substr(2), raw.starts_with(kUtf16BigEndianBom));
    } else if (raw.size() >= 2 && (raw[0] == '\0') != (raw[1] == '\0')) {
        // Just one of the first two bytes is zero, as with an ASCII first character: 00 3C is a
        // big-endian '<', 3C 00 a little-endian one.
        decodeUtf16(raw, raw[0] == '\0');
    } else if (const std::optional<std::string> name = declaredEncoding(raw)) {
        if (const std::optional<CFStringEncoding> encoding = singleByteEncodingNamed(*name)) {
            decodeSingleByte(raw, *encoding);
        } else {
            text_ = raw;
        }
    } else {
        text_ = raw;
    }
    xml_ = startsXml(text_);
}

void PlistText::decodeUtf16(std::string_view bytes, bool big_endian) {
    // An odd count would leave unitAt one byte short for the last unit.
    if (bytes.size() % 2 != 0) {
        throwCorrupt("Invalid UTF-16: the text ends in half a character");
    }
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char32_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    };
    const std::size_t count = bytes.size() / 2;
    // Only a starting size: a two-byte unit from U+0800 up takes three bytes in UTF-8, and the
    // string then grows.
    converted_.reserve(bytes.size());
    for (std::size_t i = 0; i < count; ++i) {
        char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && unitAt(i + 1) >= 0xDC00 &&
            unitAt(i + 1) <= 0xDFFF) {
            // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = U+1F600. The extra step of i passes over the second half.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // The position counts from the start of the bytes given here, after any byte order
            // mark.
            throwCorrupt("Invalid UTF-16: an unpaired surrogate at byte " + std::to_string(2 * i));
        }
        appendUtf8(converted_, unit);
    }
    // The view is set once the string is complete, because appending may move its characters.
    text_ = converted_;
    converted_text_ = true;
}

void PlistText::decodeSingleByte(std::string_view bytes, CFStringEncoding encoding) {
    const OwnedCF str =
        adopt(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                      static_cast<CFIndex>(bytes.size()), encoding, false));
    if (!str) {
        throwCorrupt("The text holds bytes that its declared encoding does not have");
    }
    // The string's characters come out as UTF-16 units, which are then written as UTF-8, so each
    // supported encoding shares one route.
    std::vector<UniChar> units;
    copyCharacters(static_cast<CFStringRef>(str.get()), units);
    appendUtf16AsUtf8(converted_, units.data(), units.size());
    text_ = converted_;
    converted_text_ = true;
}

} // namespace plist
