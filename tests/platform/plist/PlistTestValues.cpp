/*
 * Builds Core Foundation values for tests, sends them through the property-list writer and reader,
 * and explains how two values differ. The builders hand back an OwnedCF that holds its own
 * reference, while the comparisons take plain pointers and leave ownership with the caller. A
 * round trip goes from a builder through writePlist to bytes, through readPlist to a ReadResult,
 * and then to difference, which walks both values together and stops at the first mismatch. Where
 * a format drops fractions of seconds, withWholeSecondDates prepares the expected side first.
 */
#include "PlistTestValues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace plisttest {

// The size is passed along, so NUL bytes inside the text are kept. The last argument says that the
// bytes don't start with a byte order mark.
OwnedCF str(std::string_view utf8) {
    return OwnedCF(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                           static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8,
                                           false));
}

OwnedCF str16(std::u16string_view units) {
    return OwnedCF(CFStringCreateWithCharacters(nullptr,
                                                reinterpret_cast<const UniChar*>(units.data()),
                                                static_cast<CFIndex>(units.size())));
}

OwnedCF num(SInt64 value) {
    return OwnedCF(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

// The public CFNumber types have no unsigned 64-bit one, hence the underscored call. Through num,
// 9223372036854775808 would turn into the lowest negative SInt64.
OwnedCF unum(UInt64 value) {
    return OwnedCF(_CFNumberCreateWithUInt64(nullptr, value));
}

OwnedCF real(double value) {
    return OwnedCF(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value));
}

OwnedCF real32(float value) {
    return OwnedCF(CFNumberCreate(nullptr, kCFNumberFloat32Type, &value));
}

OwnedCF date(double seconds) {
    return OwnedCF(CFDateCreate(nullptr, seconds));
}

OwnedCF blob(std::string_view bytes) {
    return OwnedCF(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                static_cast<CFIndex>(bytes.size())));
}

OwnedCF boolean(bool value) {
    // The two booleans are shared constants, so a reference is taken here for the OwnedCF to give
    // up later.
    return plist::retain(value ? kCFBooleanTrue : kCFBooleanFalse);
}

// dict() can't build this because it turns its keys into strings. The dictionary callbacks retain
// both numbers, so the local owners may end on return.
OwnedCF numberKeyedDictionary() {
    const OwnedCF key = num(1);
    const OwnedCF value = num(2);
    const void* keys[] = {key.get()};
    const void* values[] = {value.get()};
    return OwnedCF(CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks));
}

std::string utf8Of(CFStringRef str) {
    if (str == nullptr) {
        return "(null)";
    }
    const CFIndex length = CFStringGetLength(str);
    CFIndex used = 0;
    // The first call has no buffer and just counts bytes; the second fills a string of that size.
    // The length won't do, as it counts UTF-16 units: a euro sign is 1 unit but 3 bytes. '?'
    // replaces what UTF-8 can't express, such as a lone surrogate.
    CFStringGetBytes(str, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string text(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(str, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(text.data()), used, &used);
    return text;
}

std::string errorText(CFErrorRef error) {
    if (error == nullptr) {
        return "";
    }
    const OwnedCF description(CFErrorCopyDescription(error));
    return utf8Of(static_cast<CFStringRef>(description.get()));
}

namespace {

std::string describe(CFTypeRef value) {
    const OwnedCF text(CFCopyDescription(value));
    return utf8Of(static_cast<CFStringRef>(text.get()));
}

std::string numberDifference(CFNumberRef expected, CFNumberRef actual, RealWidth widths) {
    // Both kinds must agree before any value is read, which lets the code below choose its branch
    // from `expected` alone. The integer 1 and the real 1.0 differ here.
    if (CFNumberIsFloatType(expected) != CFNumberIsFloatType(actual) ||
        _CFNumberIsUnsigned64(expected) != _CFNumberIsUnsigned64(actual)) {
        return "number kinds differ";
    }
    if (CFNumberIsFloatType(expected)) {
        if (widths == RealWidth::Same && CFNumberGetType(expected) != CFNumberGetType(actual)) {
            return "real widths differ";
        }
        double a = 0;
        double b = 0;
        CFNumberGetValue(expected, kCFNumberFloat64Type, &a);
        CFNumberGetValue(actual, kCFNumberFloat64Type, &b);
        // Any two NaNs count as the same, whatever their payload. Otherwise the bits decide, so
        // 0.0 and -0.0 differ although == calls them equal.
        const bool same = (std::isnan(a) && std::isnan(b)) ||
                          std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
        return same ? "" : "reals differ";
    }
    if (_CFNumberIsUnsigned64(expected)) {
        return _CFNumberGetUInt64(expected) == _CFNumberGetUInt64(actual) ? "" : "integers differ";
    }
    SInt64 a = 0;
    SInt64 b = 0;
    CFNumberGetValue(expected, kCFNumberSInt64Type, &a);
    CFNumberGetValue(actual, kCFNumberSInt64Type, &b);
    return a == b ? "" : "integers differ";
}

// Both values must already be of the same type, and whatever is not an array is taken for a
// dictionary. Each level puts its place in front of the inner message: a real under key "a" in the
// second array element gives "[1] {a} reals differ: ...".
std::string containerDifference(CFTypeRef expected, CFTypeRef actual, RealWidth widths) {
    if (CFGetTypeID(expected) == CFArrayGetTypeID()) {
        const auto a = static_cast<CFArrayRef>(expected);
        const auto b = static_cast<CFArrayRef>(actual);
        if (CFArrayGetCount(a) != CFArrayGetCount(b)) {
            return "array counts differ";
        }
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
            const std::string inner =
                difference(CFArrayGetValueAtIndex(a, i), CFArrayGetValueAtIndex(b, i), widths);
            if (!inner.empty()) {
                return "[" + std::to_string(i) + "] " + inner;
            }
        }
        return "";
    }
    const auto a = static_cast<CFDictionaryRef>(expected);
    const auto b = static_cast<CFDictionaryRef>(actual);
    if (CFDictionaryGetCount(a) != CFDictionaryGetCount(b)) {
        return "dictionary counts differ";
    }
    std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(a)));
    std::vector<const void*> values(keys.size());
    CFDictionaryGetKeysAndValues(a, keys.data(), values.data());
    // Going through the expected keys is enough: the counts are equal and keys are unique, so if
    // each one is found in `b`, it has no extra key.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const void* other = nullptr;
        if (!CFDictionaryGetValueIfPresent(b, keys[i], &other)) {
            return "key " + utf8Of(static_cast<CFStringRef>(keys[i])) + " missing";
        }
        const std::string inner = difference(values[i], other, widths);
        if (!inner.empty()) {
            return "{" + utf8Of(static_cast<CFStringRef>(keys[i])) + "} " + inner;
        }
    }
    return "";
}

} // namespace

std::string difference(CFTypeRef expected, CFTypeRef actual, RealWidth widths) {
    // NULL is settled first, because the type of a NULL reference can't be asked for.
    if (expected == nullptr || actual == nullptr) {
        return expected == actual ? "" : "one value is NULL";
    }
    const CFTypeID type = CFGetTypeID(expected);
    if (type != CFGetTypeID(actual)) {
        return "types differ: " + describe(expected) + " vs " + describe(actual);
    }
    if (type == CFNumberGetTypeID()) {
        const std::string why = numberDifference(static_cast<CFNumberRef>(expected),
                                                 static_cast<CFNumberRef>(actual), widths);
        return why.empty() ? "" : why + ": " + describe(expected) + " vs " + describe(actual);
    }
    if (type == CFBooleanGetTypeID()) {
        return expected == actual ? "" : "booleans are not the same singleton";
    }
    if (type == CFDateGetTypeID()) {
        const double a = CFDateGetAbsoluteTime(static_cast<CFDateRef>(expected));
        const double b = CFDateGetAbsoluteTime(static_cast<CFDateRef>(actual));
        // Compared by bits, without tolerance. The message shows six decimals, so dates less than
        // a microsecond apart can look alike in it.
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b)
                   ? ""
                   : "dates differ: " + std::to_string(a) + " vs " + std::to_string(b);
    }
    if (type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID()) {
        return containerDifference(expected, actual, widths);
    }
    return CFEqual(expected, actual)
               ? ""
               : "values differ: " + describe(expected) + " vs " + describe(actual);
}

OwnedCF withWholeSecondDates(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFDateGetTypeID()) {
        // floor goes to the earlier second on both sides of 2001: 0.123456 becomes 0 and -0.75
        // becomes -1, where truncation would give 0.
        return date(std::floor(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value))));
    }
    if (type == CFArrayGetTypeID()) {
        const auto source = static_cast<CFArrayRef>(value);
        const OwnedCF copy(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (CFIndex i = 0; i < CFArrayGetCount(source); ++i) {
            // The converted element is a temporary that lasts until the end of this statement, and
            // the array retains it before then.
            CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(copy.get())),
                               withWholeSecondDates(CFArrayGetValueAtIndex(source, i)).get());
        }
        return copy;
    }
    if (type == CFDictionaryGetTypeID()) {
        const auto source = static_cast<CFDictionaryRef>(value);
        std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(source)));
        std::vector<const void*> values(keys.size());
        CFDictionaryGetKeysAndValues(source, keys.data(), values.data());
        const OwnedCF copy(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(copy.get())),
                                 keys[i], withWholeSecondDates(values[i]).get());
        }
        return copy;
    }
    // Other leaves are not copied; the result shares them with the source.
    return plist::retain(value);
}

// Finds out by trying: a change that leaves the content as it was is made, and an exception means
// refusal. Types without a mutable form, such as numbers and dates, answer false untried.
bool isMutable(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    try {
        if (type == CFStringGetTypeID()) {
            CFStringAppend(static_cast<CFMutableStringRef>(const_cast<void*>(value)), CFSTR(""));
        } else if (type == CFDataGetTypeID()) {
            CFDataAppendBytes(static_cast<CFMutableDataRef>(const_cast<void*>(value)), nullptr, 0);
        } else if (type == CFArrayGetTypeID()) {
            const auto array = static_cast<CFMutableArrayRef>(const_cast<void*>(value));
            CFArrayAppendValue(array, kCFBooleanTrue);
            CFArrayRemoveValueAtIndex(array, CFArrayGetCount(array) - 1);
        } else if (type == CFDictionaryGetTypeID()) {
            const auto dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(value));
            // The dictionary must not already hold this key, or its value would be replaced and
            // then removed.
            CFDictionarySetValue(dict, CFSTR("isMutable probe"), kCFBooleanTrue);
            CFDictionaryRemoveValue(dict, CFSTR("isMutable probe"));
        } else {
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

ReadResult readPlist(std::string_view bytes, CFOptionFlags mutability) {
    const OwnedCF input = blob(bytes);
    ReadResult result;
    CFErrorRef error = nullptr;
    result.value = OwnedCF(CFPropertyListCreateWithData(
        nullptr, static_cast<CFDataRef>(input.get()), mutability, &result.format, &error));
    // Create functions hand over their error to the caller, so it gets an owner just like the
    // value. Callers look at `value` to learn whether reading worked.
    result.error = OwnedCF(error);
    return result;
}

std::string writePlist(CFTypeRef value, CFPropertyListFormat format) {
    CFErrorRef error = nullptr;
    const OwnedCF output(CFPropertyListCreateData(nullptr, value, format, 0, &error));
    const OwnedCF owned_error(error);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. `owned_error` keeps the error alive for the message.
    EXPECT_TRUE(output) << errorText(error);
    if (!output) {
        return "";
    }
    const auto bytes = static_cast<CFDataRef>(output.get());
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                       static_cast<std::size_t>(CFDataGetLength(bytes)));
}

std::string utf16(std::string_view ascii, bool big_endian, bool mark) {
    std::string out = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : ascii) {
        // One zero byte widens each character, so this holds for ASCII alone: 'x' becomes 00 78 in
        // big endian and 78 00 in little. The braces matter, as parentheses would mean a count and
        // a fill character.
        out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

// A file that can't be opened gives "", the same as an empty one. Binary mode keeps line endings
// as they are.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace plisttest
