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
#include <cmath>
#include <cstdio>
#include <numeric>

namespace plist {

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

// As the platform writes reals: 17 significant digits, which always read back exactly.
std::string formatReal(double value) {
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
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%.17g", value);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string formatInteger(CFTypeRef number, PlistKind kind) {
    char text[32];
    const int length = kind == PlistKind::Unsigned
                           ? std::snprintf(text, sizeof text, "%llu",
                                           static_cast<unsigned long long>(_CFNumberGetUInt64(
                                               static_cast<CFNumberRef>(number))))
                           : std::snprintf(text, sizeof text, "%lld",
                                           static_cast<long long>(integerValue(number)));
    return std::string(text, static_cast<std::size_t>(length));
}

bool unitsLess(const std::vector<UniChar>& a, const std::vector<UniChar>& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// What an ASCII character needs in text: nothing, an entity, or it is one XML cannot carry.
enum class Ascii : unsigned char { Plain, Entity, Uncarried };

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
    bool in_key = false;
    std::vector<std::string> steps; // the key path as shown, innermost step first
};

constexpr std::size_t kShownKeyLength = 64;

// A key as a step of a key path in a message: quoted, on one line, every character visible.
std::string shownKey(CFStringRef key) {
    std::vector<UniChar> units;
    copyCharacters(key, units);
    std::string shown = "\"";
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

std::string XmlPlistWriter::write(CFTypeRef root) {
    out_.clear();
    try {
        if (layout_ == XmlLayout::Fragment) {
            writeValue(root, 0);
            return std::move(out_);
        }
        out_ += kHeader;
        writeValue(root, 0);
        out_ += kFooter;
        return std::move(out_);
    } catch (const Uncarried& uncarried) {
        throwUnwritable(describe(uncarried));
    }
}

void XmlPlistWriter::indent(int depth) {
    if (layout_ == XmlLayout::Document) {
        out_.append(static_cast<std::size_t>(depth), '\t');
    }
}

void XmlPlistWriter::endLine() {
    if (layout_ == XmlLayout::Document) {
        out_ += '\n';
    }
}

void XmlPlistWriter::writeSimple(const char* tag, const std::string& text, int depth) {
    indent(depth);
    out_ += '<';
    out_ += tag;
    out_ += '>';
    out_ += text;
    out_ += "</";
    out_ += tag;
    out_ += '>';
    endLine();
}

void XmlPlistWriter::writeValue(CFTypeRef value, int depth) {
    const PlistKind kind = kindOf(value);
    switch (kind) {
    case PlistKind::String:
        writeString(value, depth);
        break;
    case PlistKind::Integer:
    case PlistKind::Unsigned:
        writeSimple("integer", formatInteger(value, kind), depth);
        break;
    case PlistKind::Real32:
    case PlistKind::Real64:
        writeSimple("real", formatReal(realValue(value)), depth);
        break;
    case PlistKind::Boolean:
        indent(depth);
        out_ += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>" : "<false/>";
        endLine();
        break;
    case PlistKind::Date:
        writeSimple("date", formatXmlDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value))),
                    depth);
        break;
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
        throw Uncarried::nullValue();
    case PlistKind::Other:
        throwUnwritable("A value of type " + typeName(value) +
                        " cannot be part of a property list");
    }
}

void XmlPlistWriter::writeString(CFTypeRef str, int depth) {
    indent(depth);
    out_ += "<string>";
    appendText(static_cast<CFStringRef>(str));
    out_ += "</string>";
    endLine();
}

void XmlPlistWriter::appendText(CFStringRef str) {
    // Straight from the string's own characters where it keeps them in one of the two forms.
    const auto length = static_cast<std::size_t>(CFStringGetLength(str));
    if (const char* latin1 = CFStringGetCStringPtr(str, kCFStringEncodingISOLatin1)) {
        appendEscaped(reinterpret_cast<const UInt8*>(latin1), length);
    } else if (const UniChar* wide = CFStringGetCharactersPtr(str)) {
        appendEscaped(wide, length);
    } else {
        copyCharacters(str, units_);
        appendEscaped(units_.data(), units_.size());
    }
}

template <class Unit> void XmlPlistWriter::appendEscaped(const Unit* units, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = i;
        while (run < count && units[run] < 0x80 && kAscii[units[run]] == Ascii::Plain) {
            ++run;
        }
        if constexpr (sizeof(Unit) == 1) {
            out_.append(reinterpret_cast<const char*>(units + i), run - i);
        } else {
            const std::size_t at = out_.size();
            out_.resize(at + (run - i));
            std::copy(units + i, units + run, out_.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (run == count) {
            return;
        }
        i = run;
        const char32_t unit = units[i++];
        if (unit < 0x80) {
            if (kAscii[unit] == Ascii::Entity) {
                out_ += entityOf(unit);
            } else {
                appendUncarried(unit);
            }
        } else if (sizeof(Unit) == 1 || (!isSurrogate(unit) && unit < 0xFFFE)) {
            appendUtf8(out_, unit);
        } else if (isHighSurrogate(unit) && i < count && isLowSurrogate(units[i])) {
            appendUtf8(out_, 0x10000 + ((unit - 0xD800) << 10) + (units[i++] - 0xDC00));
        } else {
            appendUncarried(unit);
        }
    }
}

void XmlPlistWriter::appendUncarried(char32_t code) {
    if (uncarried_ == XmlUncarried::Refuse) {
        throw Uncarried::character(code);
    }
    if (isSurrogate(code)) {
        appendUtf8(out_, 0xFFFD); // no reference stands for half a pair
        return;
    }
    out_ += "&#";
    out_ += std::to_string(static_cast<unsigned>(code));
    out_ += ';';
}

void XmlPlistWriter::writeData(CFTypeRef data, int depth) {
    const auto ref = static_cast<CFDataRef>(data);
    const auto* bytes = CFDataGetBytePtr(ref);
    const auto length = static_cast<std::size_t>(CFDataGetLength(ref));
    indent(depth);
    if (layout_ == XmlLayout::Fragment) {
        out_ += "<data>";
        appendBase64(out_, bytes, length);
        out_ += "</data>";
        return;
    }
    out_ += "<data>\n";
    const int width = std::max(kSmallestDataLine, kDataLineWidth - kTabWidth * depth) / 4 * 4;
    const std::string tabs(static_cast<std::size_t>(depth), '\t');
    appendBase64Lines(out_, bytes, length, static_cast<std::size_t>(width), tabs);
    indent(depth);
    out_ += "</data>\n";
}

void XmlPlistWriter::writeArray(CFTypeRef array, int depth) {
    checkWriteDepth(depth + 1);
    std::vector<CFTypeRef> values;
    arrayValues(array, values);
    indent(depth);
    if (values.empty()) {
        out_ += "<array/>";
        endLine();
        return;
    }
    out_ += "<array>";
    endLine();
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            writeValue(values[i], depth + 1);
        } catch (Uncarried& uncarried) {
            uncarried.steps.push_back(std::to_string(i));
            throw;
        }
    }
    indent(depth);
    out_ += "</array>";
    endLine();
}

void XmlPlistWriter::writeDictionary(CFTypeRef dict, int depth) {
    checkWriteDepth(depth + 1);
    std::vector<CFTypeRef> keys;
    std::vector<CFTypeRef> values;
    dictionaryEntries(dict, keys, values);
    indent(depth);
    if (keys.empty()) {
        out_ += "<dict/>";
        endLine();
        return;
    }
    std::vector<std::vector<UniChar>> key_units(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (kindOf(keys[i]) != PlistKind::String) {
            throwUnwritable("A dictionary key of type " + typeName(keys[i]) +
                            " cannot be part of a property list; keys must be strings");
        }
        copyCharacters(static_cast<CFStringRef>(keys[i]), key_units[i]);
    }
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return unitsLess(key_units[a], key_units[b]); });
    out_ += "<dict>";
    endLine();
    for (const std::size_t i : order) {
        try {
            indent(depth + 1);
            out_ += "<key>";
            try {
                appendEscaped(key_units[i].data(), key_units[i].size());
            } catch (Uncarried& uncarried) {
                uncarried.in_key = true;
                throw;
            }
            out_ += "</key>";
            endLine();
            writeValue(values[i], depth + 1);
        } catch (Uncarried& uncarried) {
            uncarried.steps.push_back(shownKey(static_cast<CFStringRef>(keys[i])));
            throw;
        }
    }
    indent(depth);
    out_ += "</dict>";
    endLine();
}

} // namespace plist
