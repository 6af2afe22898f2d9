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

} // namespace

std::string XmlPlistWriter::write(CFTypeRef root) {
    out_.clear();
    if (layout_ == XmlLayout::Fragment) {
        writeValue(root, 0);
        return std::move(out_);
    }
    out_ += kHeader;
    writeValue(root, 0);
    out_ += kFooter;
    return std::move(out_);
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
        writeText("string", value, depth);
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
        throwUnwritable("A null value cannot be written as XML; only the binary format holds it");
    case PlistKind::Other:
        throwUnwritable("A value of type " + typeName(value) +
                        " cannot be part of a property list");
    }
}

void XmlPlistWriter::writeText(const char* tag, CFTypeRef str, int depth) {
    indent(depth);
    out_ += '<';
    out_ += tag;
    out_ += '>';
    copyCharacters(static_cast<CFStringRef>(str), units_);
    appendEscaped(units_.data(), units_.size());
    out_ += "</";
    out_ += tag;
    out_ += '>';
    endLine();
}

void XmlPlistWriter::appendEscaped(const UniChar* units, std::size_t count) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char* entity = units[i] == '&'   ? "&amp;"
                             : units[i] == '<' ? "&lt;"
                             : units[i] == '>' ? "&gt;"
                                               : nullptr;
        if (entity != nullptr) {
            appendUtf16AsUtf8(out_, units + start, i - start);
            out_ += entity;
            start = i + 1;
        }
    }
    appendUtf16AsUtf8(out_, units + start, count - start);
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
    for (CFTypeRef value : values) {
        writeValue(value, depth + 1);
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
        indent(depth + 1);
        out_ += "<key>";
        appendEscaped(key_units[i].data(), key_units[i].size());
        out_ += "</key>";
        endLine();
        writeValue(values[i], depth + 1);
    }
    indent(depth);
    out_ += "</dict>";
    endLine();
}

} // namespace plist
