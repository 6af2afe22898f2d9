/*
 * Turns a property-list value into indented old-style text. WriteOldStyle hands one empty string
 * to Write, which chooses a form by the value's type ID and appends to that same string. Arrays
 * and dictionaries call back into Write with a depth one greater, so the indentation follows the
 * recursion. A container writes the indent for its entries and its closing bracket, but not for
 * its opening one, which continues the line its caller began. Strings and dictionary keys pass
 * through Utf8Text and then Quote.
 */
#include "OldStyleWriter.h"

#include "DateText.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace defaults {

namespace {

constexpr int kIndent = 4;

// The characters a text may hold and still go without quotes: ASCII letters and digits, and a few
// marks.
constexpr std::array<bool, 256> kBare = [] {
    // The table is indexed by byte value. Bytes from 0x80 up, which make up non-ASCII UTF-8, stay
    // false, so a word with an accented letter is quoted.
    std::array<bool, 256> bare{};
    for (int c = 0; c < 256; ++c) {
        bare[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    for (const char c : std::string_view("_$+/:.-")) {
        bare[static_cast<unsigned char>(c)] = true;
    }
    return bare;
}();

// Empty text does not count as bare: without quotes it would leave nothing after the equals sign.
bool IsBare(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be a
        // negative index.
        return kBare[static_cast<unsigned char>(c)];
    });
}

std::string Quote(const std::string& text) {
    if (IsBare(text)) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // Compared as unsigned so that UTF-8 bytes from 0x80 up fall through and are copied
            // unchanged. A control byte such as 0x07 becomes \U0007.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\U%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string NumberText(CFNumberRef number) {
    if (!CFNumberIsFloatType(number)) {
        // Values above the signed 64-bit maximum, such as 18446744073709551615, do not fit the
        // long long used below.
        if (_CFNumberIsUnsigned64(number)) {
            return std::to_string(_CFNumberGetUInt64(number));
        }
        long long value = 0;
        CFNumberGetValue(number, kCFNumberLongLongType, &value);
        return std::to_string(value);
    }
    double value = 0;
    CFNumberGetValue(number, kCFNumberDoubleType, &value);
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Without a precision, to_chars gives the shortest text that reads back as the same double:
    // 0.1 stays 0.1, and 3.0 becomes 3. It adds no terminating zero, so the string is built from
    // the end pointer.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string DataText(CFDataRef data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const UInt8* bytes = CFDataGetBytePtr(data);
    std::string out = "<";
    for (CFIndex i = 0; i < CFDataGetLength(data); ++i) {
        // High half first: the byte 0x4F gives 4, then f.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out + ">";
}

// Declared ahead because the container writers and Write call each other.
void Write(CFTypeRef value, int depth, std::string& out);

void WriteArray(CFArrayRef array, int depth, std::string& out) {
    const CFIndex count = CFArrayGetCount(array);
    if (count == 0) {
        out += "()";
        return;
    }
    out += "(\n";
    for (CFIndex i = 0; i < count; ++i) {
        // At depth 0 the elements get 4 spaces and the closing bracket none; an array inside that
        // one has its elements at 8 and its bracket at 4.
        out.append(static_cast<size_t>((depth + 1) * kIndent), ' ');
        Write(CFArrayGetValueAtIndex(array, i), depth + 1, out);
        // Commas separate elements, so the last one has none; dictionary entries below each end in
        // a semicolon instead.
        out += i + 1 < count ? ",\n" : "\n";
    }
    out.append(static_cast<size_t>(depth * kIndent), ' ');
    out += ")";
}

void WriteDictionary(CFDictionaryRef dict, int depth, std::string& out) {
    const CFIndex count = CFDictionaryGetCount(dict);
    if (count == 0) {
        out += "{}";
        return;
    }
    // CFDictionaryGetKeysAndValues fills plain arrays that must already hold count slots. The
    // references are borrowed from dict, which has to outlive this call.
    std::vector<const void*> keys(static_cast<size_t>(count));
    std::vector<const void*> values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    std::vector<std::pair<std::string, CFTypeRef>> entries;
    entries.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const bool isString = CFGetTypeID(keys[i]) == CFStringGetTypeID();
        entries.emplace_back(isString ? Utf8Text(static_cast<CFStringRef>(keys[i])) : "?",
                             values[i]);
    }
    // The dictionary hands out its keys in no fixed order, so sorting keeps the output repeatable.
    // The comparison is by UTF-8 bytes, which puts Zebra before apple.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    out += "{\n";
    for (const auto& [key, entry] : entries) {
        out.append(static_cast<size_t>((depth + 1) * kIndent), ' ');
        out += Quote(key) + " = ";
        Write(entry, depth + 1, out);
        out += ";\n";
    }
    out.append(static_cast<size_t>(depth * kIndent), ' ');
    out += "}";
}

void Write(CFTypeRef value, int depth, std::string& out) {
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        out += Quote(Utf8Text(static_cast<CFStringRef>(value)));
    } else if (type == CFNumberGetTypeID()) {
        out += NumberText(static_cast<CFNumberRef>(value));
    } else if (type == CFBooleanGetTypeID()) {
        out += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "1" : "0";
    } else if (type == CFDateGetTypeID()) {
        out += Quote(FormatDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value))));
    } else if (type == CFDataGetTypeID()) {
        out += DataText(static_cast<CFDataRef>(value));
    } else if (type == CFArrayGetTypeID()) {
        WriteArray(static_cast<CFArrayRef>(value), depth, out);
    } else if (type == CFDictionaryGetTypeID()) {
        WriteDictionary(static_cast<CFDictionaryRef>(value), depth, out);
    } else {
        out += "?";
    }
}

} // namespace

std::string Utf8Text(CFStringRef str) {
    const CFRange all = CFRangeMake(0, CFStringGetLength(str));
    CFIndex used = 0;
    // The first pass has no buffer and only measures the bytes needed; the second fills a string
    // of exactly that size. A character that cannot be encoded, such as a lone surrogate, becomes
    // a question mark.
    CFStringGetBytes(str, all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    std::string out(static_cast<size_t>(used), '\0');
    CFStringGetBytes(str, all, kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(out.data()), used, &used);
    return out;
}

std::string WriteOldStyle(CFPropertyListRef value) {
    std::string out;
    Write(value, 0, out);
    return out;
}

} // namespace defaults
