/*
 * Writes a property list as XML by descending through the value. write() empties out_, adds the
 * header and footer unless a fragment is wanted, and calls writeValue, which containers call back
 * for their children with a depth one greater. Strings and keys share appendEscaped, which copies
 * stretches that need no change and treats the rest character by character. Where XML has no form
 * for something an Uncarried is thrown; each container on its way out adds a step to it, and
 * write() makes the message.
 */
#include "platform/plist/XmlPlistWriter.h"

#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/plist/Base64.h"
#include "platform/plist/PlistDate.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/PlistValue.h"
#include "platform/plist/Utf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plist {

// A text's characters as the string keeps them, in 8 bits (ISO Latin-1) or in UTF-16 units.
struct TextView {
    // Not owned: the characters belong to the string or to a copy made by textOf, and the view is
    // good as long as they are.
    const void* chars = nullptr;
    std::size_t length = 0;
    bool wide = false;

    char32_t at(std::size_t i) const {
        return wide ? static_cast<const UniChar*>(chars)[i] : static_cast<const UInt8*>(chars)[i];
    }
};

namespace {

constexpr char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n";
constexpr char kFooter[] = "</plist>\n";

// Base64 lines are 76 columns wide less the indentation, counting a tab as eight columns.
constexpr int kDataLineWidth = 76;
constexpr int kTabWidth = 8;
constexpr int kSmallestDataLine = 16;

// As the platform writes reals: 17 significant digits ("%.17g"), which always read back exactly.
std::string_view formatReal(double value, std::array<char, 32>& text) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+infinity" : "-infinity";
    }
    if (value == 0) {
        // The sign of zero is kept, so -0.0 survives a trip through the clipboard.
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    // The longest result, such as -1.7976931348623157e+308, takes 24 characters, so 32 are enough.
    // The view points into text, which the caller has to keep.
    const char* end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 17)
            .ptr;
    return {text.data(), static_cast<std::size_t>(end - text.data())};
}

std::string_view formatInteger(CFTypeRef number, PlistKind kind, std::array<char, 32>& text) {
    char* const first = text.data();
    char* const last = text.data() + text.size();
    const char* end =
        kind == PlistKind::Unsigned
            ? std::to_chars(first, last, _CFNumberGetUInt64(static_cast<CFNumberRef>(number))).ptr
            : std::to_chars(first, last, integerValue(number)).ptr;
    return {first, static_cast<std::size_t>(end - first)};
}

// Ordered by UTF-16 units from unit `from` on, as the platform sorts keys; a Latin-1 character
// is its own unit. The units before `from` are equal.
bool textLess(const TextView& a, const TextView& b, std::size_t from = 0) {
    const std::size_t common = std::min(a.length, b.length);
    // memcmp compares bytes as unsigned, which is the order wanted for Latin-1. When one key is
    // the start of the other the shorter comes first, so "ab" stands before "abc"; common <= from
    // means the shared part is already known equal and length alone decides.
    if (!a.wide && !b.wide) {
        const int order =
            common <= from ? 0
                           : std::memcmp(static_cast<const UInt8*>(a.chars) + from,
                                         static_cast<const UInt8*>(b.chars) + from, common - from);
        return order < 0 || (order == 0 && a.length < b.length);
    }
    for (std::size_t i = from; i < common; ++i) {
        if (a.at(i) != b.at(i)) {
            return a.at(i) < b.at(i);
        }
    }
    return a.length < b.length;
}

// A key as the sort sees it: the first 16 characters of a key kept in 8 bits, as two numbers
// that compare as the characters do, which decide most comparisons without a look at the key.
struct SortKey {
    static constexpr std::size_t kPrefixLength = 16;

    std::uint64_t high = 0;
    std::uint64_t low = 0;
    // Position of the key in the caller's parallel vectors, so sorting moves these small records
    // and not the keys.
    std::uint32_t index = 0;
    bool wide = false;

    SortKey(const TextView& text, std::size_t at) : index(static_cast<std::uint32_t>(at)) {
        // For a wide key high and low stay 0 and say nothing; the sort has to test wide before it
        // uses them.
        wide = text.wide;
        if (wide) {
            return;
        }
        // Missing characters count as U+0000, so a key that ends early compares equal to one
        // that goes on with U+0000: those the full comparison tells apart.
        std::array<UInt8, kPrefixLength> prefix{};
        std::memcpy(prefix.data(), text.chars, std::min(text.length, kPrefixLength));
        high = bigEndian(prefix.data());
        low = bigEndian(prefix.data() + 8);
    }

    // The first character must weigh most for the numbers to order like text. "ab" becomes 0x6162
    // followed by zeros and "b" 0x62 followed by zeros, so "ab" is smaller; loaded in
    // little-endian order the last character would weigh most.
    static std::uint64_t bigEndian(const UInt8* bytes) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        if constexpr (std::endian::native == std::endian::little) {
            value = __builtin_bswap64(value);
        }
        return value;
    }
};

// What an ASCII character needs in text: nothing, an entity, or it is one XML cannot carry.
enum class Ascii : unsigned char { Plain, Entity, Uncarried };

// Later steps override earlier ones: controls are first marked Uncarried, then tab and line feed
// go back to Plain and the carriage return becomes Entity. Quotes stay Plain because text is
// written between tags and not in attributes; 0x7F stays Plain as well.
constexpr std::array<Ascii, 128> kAscii = [] {
    std::array<Ascii, 128> classes{};
    for (char32_t c = 0; c < 0x20; ++c) {
        classes[c] = Ascii::Uncarried;
    }
    classes['\t'] = Ascii::Plain;
    classes['\n'] = Ascii::Plain;
    for (const char c : {'&', '<', '>', '\r'}) {
        classes[static_cast<unsigned char>(c)] = Ascii::Entity;
    }
    return classes;
}();

// Called for the characters marked Entity in kAscii, so the default case is the carriage return.
const char* entityOf(char32_t c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return "&#13;"; // a raw carriage return reads back as a line feed
    }
}

bool isSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The range test comes first as it guards the table index.
bool isPlain(char32_t unit) {
    return unit < 0x80 && kAscii[unit] == Ascii::Plain;
}

// Where the run of characters that are written as they are (ASCII but markup and controls,
// tab and line feed excepted) ends, from `from` on.
template <class Unit> std::size_t plainEnd(const Unit* units, std::size_t from, std::size_t count) {
    // The result is count when nothing needs treatment. The block loop serves 8-bit text; the loop
    // after it handles UTF-16 and the last fewer than sixteen characters.
    std::size_t at = from;
#ifdef __SSE2__
    if constexpr (sizeof(Unit) == 1) {
        // Sixteen characters at a time: as signed bytes, those above 0x7F are below a space too.
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i gt = _mm_set1_epi8('>');
        while (at + 16 <= count) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(chunk, space), _mm_cmpeq_epi8(chunk, amp)),
                             _mm_or_si128(_mm_cmpeq_epi8(chunk, lt), _mm_cmpeq_epi8(chunk, gt)));
            const int mask = _mm_movemask_epi8(special);
            if (mask == 0) {
                at += 16;
                continue;
            }
            // mask has one bit a character, the first character lowest, so the number of trailing
            // zeros is the distance to the first flagged one: a mask of 0b1000 moves at by 3. Tab
            // and line feed are flagged for being below a space though they are plain, hence the
            // check before returning.
            at += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            if (!isPlain(units[at])) {
                return at;
            }
            ++at; // a tab or a line feed
        }
    }
#endif
    while (at < count && isPlain(units[at])) {
        ++at;
    }
    return at;
}

// Thrown where the writer meets what XML cannot carry and passed up through the containers, each
// adding its step of the key path; write() turns it into a PlistError.
struct Uncarried {
    static Uncarried character(char32_t code) {
        Uncarried uncarried;
        uncarried.code = code;
        return uncarried;
    }
    static Uncarried nullValue() {
        Uncarried uncarried;
        uncarried.null = true;
        return uncarried;
    }

    char32_t code = 0; // the character; unused for a null
    bool null = false;
    // Set when the character lies in the key itself; the innermost step then names that key rather
    // than the place of a value.
    bool in_key = false;
    std::vector<std::string> steps; // the key path as shown, innermost step first
};

constexpr std::size_t kShownKeyLength = 64;

// A key as a step of a key path in a message: quoted, on one line, every character visible.
std::string shownKey(CFStringRef key) {
    std::vector<UniChar> units;
    copyCharacters(key, units);
    std::string shown = "\"";
    // The limit counts UTF-16 units. A pair is looked for in the whole key, so one that begins on
    // the last unit shown is still written complete.
    const std::size_t count = std::min(units.size(), kShownKeyLength);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        const bool pair =
            isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1]);
        if (unit == '"' || unit == '\\') {
            shown += '\\';
            shown += static_cast<char>(unit);
        } else if (pair) {
            appendUtf16AsUtf8(shown, &units[i], 2);
            ++i;
        } else if (unit < 0x20 || unit == 0x7F || isSurrogate(unit) || unit >= 0xFFFE) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            shown += escape;
        } else {
            appendUtf16AsUtf8(shown, &units[i], 1);
        }
    }
    return shown + (count < units.size() ? "...\"" : "\"");
}

std::string describe(const Uncarried& uncarried) {
    std::string where = "at the top level";
    if (!uncarried.steps.empty()) {
        where = "at key path ";
        // Steps were added from the inside out, so they are read backwards: steps holding 2 and
        // then "items" name element 2 of the array under "items".
        for (auto step = uncarried.steps.rbegin(); step != uncarried.steps.rend(); ++step) {
            where += step == uncarried.steps.rbegin() ? "" : " \xE2\x80\xBA ";
            where += *step;
        }
    }
    if (uncarried.null) {
        return "The null value " + where +
               " cannot be written as XML; only the binary format holds it";
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(uncarried.code));
    return std::string(uncarried.in_key ? "The key " : "The string ") + where + " holds " + code +
           ", which XML 1.0 cannot carry; only the binary format holds it";
}

} // namespace

TextBuffer::Text XmlPlistWriter::write(CFTypeRef root) {
    // An earlier call that threw may have left part of its text behind.
    out_.clear();
    try {
        if (layout_ == XmlLayout::Fragment) {
            writeValue(root, 0);
            return out_.take();
        }
        out_.append(kHeader);
        writeValue(root, 0);
        out_.append(kFooter);
        return out_.take();
    } catch (const Uncarried& uncarried) {
        throwUnwritable(describe(uncarried));
    }
}

void XmlPlistWriter::indent(int depth) {
    if (layout_ != XmlLayout::Document) {
        return;
    }
    static constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    auto tabs = static_cast<std::size_t>(depth);
    for (; tabs > kTabs.size(); tabs -= kTabs.size()) {
        out_.append(kTabs);
    }
    out_.append(kTabs.substr(0, tabs));
}

void XmlPlistWriter::endLine() {
    if (layout_ == XmlLayout::Document) {
        out_.append('\n');
    }
}

void XmlPlistWriter::writeSimple(std::string_view tag, std::string_view text, int depth) {
    indent(depth);
    // text goes in unescaped, which suits numbers and dates. The 5 counts the brackets and the
    // slash of both tags: for "real" and "0.0" that makes 8 + 3 + 5 = 16 characters. The pieces
    // put must fill exactly what room() was asked for.
    char* at = out_.room(2 * tag.size() + text.size() + 5);
    const auto put = [&](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    };
    put("<");
    put(tag);
    put(">");
    put(text);
    put("</");
    put(tag);
    put(">");
    endLine();
}

void XmlPlistWriter::writeValue(CFTypeRef value, int depth) {
    const PlistKind kind = kindOf(value);
    switch (kind) {
    case PlistKind::String:
        writeString(value, depth);
        break;
    case PlistKind::Integer:
    case PlistKind::Unsigned: {
        std::array<char, 32> text;
        writeSimple("integer", formatInteger(value, kind, text), depth);
        break;
    }
    case PlistKind::Real32:
    case PlistKind::Real64: {
        std::array<char, 32> text;
        writeSimple("real", formatReal(realValue(value), text), depth);
        break;
    }
    case PlistKind::Boolean:
        indent(depth);
        out_.append(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>" : "<false/>");
        endLine();
        break;
    case PlistKind::Date: {
        std::array<char, kXmlDateLength> text;
        writeSimple("date",
                    formatXmlDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)), text),
                    depth);
        break;
    }
    case PlistKind::Data:
        writeData(value, depth);
        break;
    case PlistKind::Array:
        writeArray(value, depth);
        break;
    case PlistKind::Dictionary:
        writeDictionary(value, depth);
        break;
    case PlistKind::Null:
        // A null gets its key path from the containers on the way out; the unsupported type below
        // is reported without one.
        throw Uncarried::nullValue();
    case PlistKind::Other:
        throwUnwritable("A value of type " + typeName(value) +
                        " cannot be part of a property list");
    }
}

void XmlPlistWriter::writeString(CFTypeRef str, int depth) {
    indent(depth);
    out_.append("<string>");
    appendText(static_cast<CFStringRef>(str));
    out_.append("</string>");
    endLine();
}

void XmlPlistWriter::appendText(CFStringRef str) {
    // units_ serves one string at a time and is overwritten by the next; keys, of which many are
    // held at once, bring their own copies.
    appendText(textOf(str, units_));
}

void XmlPlistWriter::appendText(const TextView& text) {
    if (text.wide) {
        appendEscaped(static_cast<const UniChar*>(text.chars), text.length);
    } else {
        appendEscaped(static_cast<const UInt8*>(text.chars), text.length);
    }
}

TextView XmlPlistWriter::textOf(CFStringRef str, std::vector<UniChar>& copy) {
    // Straight from the string's own characters where it keeps them in one of the two forms.
    const auto length = static_cast<std::size_t>(CFStringGetLength(str));
    // The length comes from the string and not from a search for the ending zero, so U+0000 inside
    // a text counts. Both pointer getters give null when the string does not offer its characters
    // that way; the copy is the last resort. The view holds until the string changes or copy is
    // reused.
    if (const char* latin1 = CFStringGetCStringPtr(str, kCFStringEncodingISOLatin1)) {
        return {latin1, length, false};
    }
    if (const UniChar* wide = CFStringGetCharactersPtr(str)) {
        return {wide, length, true};
    }
    copyCharacters(str, copy);
    return {copy.data(), copy.size(), true};
}

template <class Unit> void XmlPlistWriter::appendEscaped(const Unit* units, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        const std::size_t run = plainEnd(units, i, count);
        if constexpr (sizeof(Unit) == 1) {
            out_.append({reinterpret_cast<const char*>(units + i), run - i});
        } else {
            // Each 16-bit unit is narrowed to one byte, which loses nothing as the run holds ASCII
            // alone.
            std::copy(units + i, units + run, out_.room(run - i));
        }
        if (run == count) {
            return;
        }
        i = run;
        const char32_t unit = units[i++];
        if (unit < 0x80) {
            if (kAscii[unit] == Ascii::Entity) {
                out_.append(entityOf(unit));
            } else {
                appendUncarried(unit);
            }
        } else if (sizeof(Unit) == 1 || (!isSurrogate(unit) && unit < 0xFFFE)) {
            // A Latin-1 byte is its own code point, so from 0x80 up it needs just the encoding:
            // 0xE9 becomes C3 A9.
            appendUtf8(unit);
        } else if (isHighSurrogate(unit) && i < count && isLowSurrogate(units[i])) {
            // i already stands on the low half, and i++ takes it along. D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (units[i++] - 0xDC00));
        } else {
            appendUncarried(unit);
        }
    }
}

void XmlPlistWriter::appendUncarried(char32_t code) {
    // Refused text ends the whole write; otherwise a decimal reference is written, which the
    // reader's decodeEntities takes back: U+0001 as &#1; and an unpaired D800 as &#55296;.
    if (uncarried_ == XmlUncarried::Refuse) {
        throw Uncarried::character(code);
    }
    out_.append("&#");
    out_.append(std::to_string(static_cast<unsigned>(code)));
    out_.append(';');
}

// There is no one-byte form: appendEscaped deals with everything below 0x80 before it gets here.
void XmlPlistWriter::appendUtf8(char32_t code_point) {
    if (code_point < 0x800) {
        char* at = out_.room(2);
        at[0] = static_cast<char>(0xC0 | (code_point >> 6));
        at[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        char* at = out_.room(3);
        at[0] = static_cast<char>(0xE0 | (code_point >> 12));
        at[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        at[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        char* at = out_.room(4);
        at[0] = static_cast<char>(0xF0 | (code_point >> 18));
        at[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        at[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        at[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

void XmlPlistWriter::writeData(CFTypeRef data, int depth) {
    const auto ref = static_cast<CFDataRef>(data);
    const auto* bytes = CFDataGetBytePtr(ref);
    const auto length = static_cast<std::size_t>(CFDataGetLength(ref));
    indent(depth);
    if (layout_ == XmlLayout::Fragment) {
        out_.append("<data>");
        writeBase64(out_.room(base64Length(length)), bytes, length);
        out_.append("</data>");
        return;
    }
    out_.append("<data>\n");
    // Base64 comes in groups of four characters, so the width is rounded down to a multiple of
    // four. At depth 2 it is 76 - 16 = 60; at depth 8 just 12 would be left and the minimum of 16
    // takes over.
    const int width = std::max(kSmallestDataLine, kDataLineWidth - kTabWidth * depth) / 4 * 4;
    const std::string tabs(static_cast<std::size_t>(depth), '\t');
    const auto line = static_cast<std::size_t>(width);
    writeBase64Lines(out_.room(base64LinesLength(length, line, tabs.size())), bytes, length, line,
                     tabs);
    indent(depth);
    out_.append("</data>\n");
}

void XmlPlistWriter::writeArray(CFTypeRef array, int depth) {
    // Counts the array itself, as the reader does: the outermost container is depth 1.
    checkWriteDepth(depth + 1);
    std::vector<CFTypeRef> values;
    arrayValues(array, values);
    indent(depth);
    if (values.empty()) {
        out_.append("<array/>");
        endLine();
        return;
    }
    out_.append("<array>");
    endLine();
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            writeValue(values[i], depth + 1);
        } catch (Uncarried& uncarried) {
            // Caught by reference and rethrown with a bare throw, so the step is added to the one
            // exception object that travels on.
            uncarried.steps.push_back(std::to_string(i));
            throw;
        }
    }
    indent(depth);
    out_.append("</array>");
    endLine();
}

void XmlPlistWriter::writeDictionary(CFTypeRef dict, int depth) {
    checkWriteDepth(depth + 1);
    std::vector<CFTypeRef> keys;
    std::vector<CFTypeRef> values;
    dictionaryEntries(dict, keys, values);
    indent(depth);
    if (keys.empty()) {
        out_.append("<dict/>");
        endLine();
        return;
    }
    std::vector<TextView> texts(keys.size());
    std::vector<SortKey> order;
    order.reserve(keys.size());
    // Only strings that keep their characters in neither form need copies, kept here.
    std::vector<std::vector<UniChar>> copies;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (kindOf(keys[i]) != PlistKind::String) {
            throwUnwritable("A dictionary key of type " + typeName(keys[i]) +
                            " cannot be part of a property list; keys must be strings");
        }
        std::vector<UniChar> copy;
        texts[i] = textOf(static_cast<CFStringRef>(keys[i]), copy);
        // Moving a vector hands over its heap buffer, so texts[i] still points at the right
        // characters, also when copies grows.
        if (!copy.empty()) {
            copies.push_back(std::move(copy)); // the characters stay where they are
        }
        order.emplace_back(texts[i], i);
    }
    std::sort(order.begin(), order.end(), [&](const SortKey& a, const SortKey& b) {
        // One wide key is enough to rule out the numbers. Both paths order by UTF-16 unit, so
        // mixing them in one sort is consistent.
        if (a.wide || b.wide) {
            return textLess(texts[a.index], texts[b.index]);
        }
        if (a.high != b.high) {
            return a.high < b.high;
        }
        if (a.low != b.low) {
            return a.low < b.low;
        }
        // Here the first sixteen characters are equal, counting missing ones as U+0000. For "a"
        // and "a" followed by U+0000 the lengths then decide.
        return textLess(texts[a.index], texts[b.index], SortKey::kPrefixLength);
    });
    out_.append("<dict>");
    endLine();
    for (const SortKey& entry : order) {
        try {
            indent(depth + 1);
            out_.append("<key>");
            // The inner handler marks a fault in the key's own text and the outer one adds the
            // step, so a fault in the value passes with in_key as it was.
            try {
                appendText(texts[entry.index]);
            } catch (Uncarried& uncarried) {
                uncarried.in_key = true;
                throw;
            }
            out_.append("</key>");
            endLine();
            writeValue(values[entry.index], depth + 1);
        } catch (Uncarried& uncarried) {
            uncarried.steps.push_back(shownKey(static_cast<CFStringRef>(keys[entry.index])));
            throw;
        }
    }
    indent(depth);
    out_.append("</dict>");
    endLine();
}

} // namespace plist
