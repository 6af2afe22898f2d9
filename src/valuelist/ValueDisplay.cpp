/*
 * Turns Core Foundation values and keys into the text that rows, labels and the clipboard show,
 * and measures some of those texts without making them. GetDisplayValue picks the text by the
 * value's type id and asks the filter whether it matches; ShownValueText shortens that text to one
 * line, and CopiedValueText replaces it where a row's form is empty or cut. ShownValueTextBound
 * repeats the length arithmetic of the number, date and data texts, so a change to one of those
 * forms must be made there too. A view from DataBytes or KeyView must not outlive its value.
 */
#include "valuelist/ValueDisplay.h"

#include "corefoundation/CFDate.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFType.h"
#include "corefoundation/PlatformStrings.h"
#include "framework/ShownLine.h"
#include "framework/Variant.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueFilter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

// DataText and ShownValueTextBound share these two limits, so that the measured length follows the
// text actually made.
constexpr std::size_t kShownWhole = 32;
constexpr std::size_t kShownStart = 24;

} // namespace

std::string KeyText(CFTypeRef key) {
    if (CFGetTypeID(key) == CFStringGetTypeID()) {
        return CoreFoundation::detail::ReadPlatformString(static_cast<CFStringRef>(key));
    }
    return CoreFoundation::CFType::NewObject(key, false, CoreFoundation::kImmutable)
        ->VariantValue()
        .StringValue();
}

KeyView::KeyView(CFTypeRef key) {
    if (CFGetTypeID(key) == CFStringGetTypeID()) {
        mAscii = CoreFoundation::detail::AsciiView(static_cast<CFStringRef>(key));
    }
    // Covers both a key that is no string and a string that cannot be lent as ASCII; only then is
    // a copy made.
    if (!mAscii) {
        mText = KeyText(key);
    }
}

std::string_view DataBytes(CFTypeRef data) {
    const auto ref = static_cast<CFDataRef>(data);
    const CFIndex length = CFDataGetLength(ref);
    if (length == 0) {
        return {};
    }
    return {reinterpret_cast<const char*>(CFDataGetBytePtr(ref)), static_cast<std::size_t>(length)};
}

std::string HexString(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Without this return, size() - 1 below would wrap around for empty input and ask for a huge
    // string.
    if (bytes.empty()) {
        return {};
    }
    // Two digits per byte and a blank between groups of four bytes, written in place.
    std::string hex(bytes.size() * 2 + (bytes.size() - 1) / 4, ' ');
    char* out = hex.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The string was filled with blanks, so stepping over one character leaves the separator.
        // Five bytes take 10 digits and 1 blank, 11 characters in all.
        if (i > 0 && i % 4 == 0) {
            ++out;
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 15];
    }
    return hex;
}

// Texts are built by appending (GCC's -Wrestrict misreads chains of + on strings).
std::string DataText(std::string_view bytes) {
    std::string text = "<";
    if (bytes.size() > kShownWhole) {
        text.append(HexString(bytes.substr(0, kShownStart)))
            .append(" \u2026 (")
            .append(std::to_string(bytes.size()))
            .append(" bytes total)>");
        return text;
    }
    return text.append(HexString(bytes)).append(">");
}

namespace {

std::string Digits(std::int64_t value) {
    // The longest value, the most negative 64-bit integer, takes 20 characters. to_chars writes no
    // terminating zero, hence the string is built from the end pointer.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return std::string(digits, end);
}

// Whether the number's type is one of the signed integer types, which a 64-bit integer holds.
bool SignedIntegerType(CFNumberRef number) {
    switch (CFNumberGetType(number)) {
    case kCFNumberSInt8Type:
    case kCFNumberSInt16Type:
    case kCFNumberSInt32Type:
    case kCFNumberSInt64Type:
    case kCFNumberCharType:
    case kCFNumberShortType:
    case kCFNumberIntType:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string NumberText(CFTypeRef number) {
    const auto ref = static_cast<CFNumberRef>(number);
    if (SignedIntegerType(ref)) {
        std::int64_t integer = 0;
        if (CFNumberGetValue(ref, kCFNumberSInt64Type, &integer) != 0) {
            return Digits(integer);
        }
    }
    const CoreFoundation::CFNumber value(number, false);
    if (!value.IsFloat()) {
        // An integer that the 64-bit signed range holds; beyond it (the unsigned 64-bit values
        // above it) there is no such integer.
        const framework::Variant integer = value.Value();
        // A nil value means that the integer does not fit; it then falls through to the locale's
        // text.
        if (!integer.IsNil()) {
            return Digits(integer.Int64Value());
        }
    } else {
        const double real = value.DoubleValue();
        // Whole reals show as digits only where a 64-bit integer holds them exactly: 2^63 itself
        // does not fit.
        if (std::isfinite(real) && real == std::trunc(real) && real >= -0x1p63 && real < 0x1p63) {
            return Digits(static_cast<std::int64_t>(real));
        }
    }
    return value.AsCurrentLocaleString()->StringValue();
}

namespace {

std::size_t DigitCount(std::uint64_t value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}

// A year no date of this many seconds from 2001 passes, counted in years of 365 days (shorter
// than any calendar's, so never fewer years) and one more for the time zone.
std::optional<std::uint64_t> YearsBound(double seconds) {
    constexpr double kMostSeconds = 1e15; // some 30 million years: well within a 64-bit year
    // The limit also keeps the cast below defined, since converting an infinite, NaN or too large
    // double to an integer is not.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMostSeconds) {
        return std::nullopt;
    }
    // For 1e9 seconds the quotient is 31.7, cut to 31, which gives 2001 + 31 + 1 = 2033; the date
    // itself lies in 2032.
    return 2001 + static_cast<std::uint64_t>(std::fabs(seconds) / (365.0 * 86400)) + 1;
}

} // namespace

std::optional<ShownTextBound> ShownValueTextBound(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFNumberGetTypeID()) {
        const auto number = static_cast<CFNumberRef>(value);
        std::int64_t integer = 0;
        // Reals and unsigned values may end up in the locale's form, whose length is not known
        // here, so they get no bound.
        if (!SignedIntegerType(number) ||
            CFNumberGetValue(number, kCFNumberSInt64Type, &integer) == 0) {
            return std::nullopt;
        }
        // The negation is done in unsigned arithmetic because the most negative 64-bit integer has
        // no positive signed counterpart; its magnitude 2^63 still comes out right.
        const std::uint64_t magnitude = integer < 0 ? 0 - static_cast<std::uint64_t>(integer)
                                                    : static_cast<std::uint64_t>(integer);
        return ShownTextBound{DigitCount(magnitude) + (integer < 0 ? 1 : 0), "-0123456789"};
    }
    if (type == CFDateGetTypeID()) {
        const double seconds = CFDateGetAbsoluteTime(static_cast<CFDateRef>(value));
        const std::optional<std::uint64_t> years = YearsBound(seconds);
        if (!years) {
            return std::nullopt;
        }
        // "YYYY-MM-DD HH:MM:SS", a year before 1 with a minus sign.
        const std::size_t sign = seconds < 0 ? 1 : 0;
        // The 15 counts "-MM-DD HH:MM:SS" after the year. The sign is added for any date before
        // 2001, which may be one character too many but never too few.
        return ShownTextBound{sign + std::max<std::size_t>(4, DigitCount(*years)) + 15,
                              "-0123456789: "};
    }
    if (type == CFDataGetTypeID()) {
        constexpr std::string_view kCharacters = "0123456789ABCDEF<> ()bytesotal";
        const auto size = static_cast<std::size_t>(CFDataGetLength(static_cast<CFDataRef>(value)));
        // Must give the same length as HexString: 24 bytes make 48 digits and 5 blanks, 53
        // characters.
        const auto hexLength = [](std::size_t bytes) {
            return bytes == 0 ? 0 : bytes * 2 + (bytes - 1) / 4;
        };
        // The 2 stands for the angle brackets, so 5 bytes give 2 + 11 = 13. Longer data of 100
        // bytes gives 1 + 53 + 4 + 3 + 14 = 75, with the ellipsis counted as one character.
        if (size <= kShownWhole) {
            return ShownTextBound{2 + hexLength(size), kCharacters};
        }
        // "<" hex " … (" size " bytes total)>"
        return ShownTextBound{1 + hexLength(kShownStart) + 4 + DigitCount(size) + 14, kCharacters,
                              true};
    }
    return std::nullopt;
}

// ShownValueTextBound and the filter's date check both rely on this text having the form
// "YYYY-MM-DD HH:MM:SS".
std::string DateText(CFTypeRef date) {
    return framework::Variant(CoreFoundation::CFDate(date, false).DateValue()).StringValue();
}

std::string ItemCountString(std::int64_t count) {
    if (count == 1) {
        return "(1 item)";
    }
    return std::string("(").append(std::to_string(count)).append(" items)");
}

std::string ArrayLabel(std::int64_t index, std::int64_t count) {
    // With 12 elements the last index is 11, so the width is 2 and index 3 becomes "Item 03". The
    // width stops at 5, but a longer index is kept whole, without padding.
    const std::size_t width = std::clamp<std::size_t>(std::to_string(count - 1).size(), 1, 5);
    std::string digits = std::to_string(index);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return std::string("Item ").append(digits);
}

// Dictionaries and arrays get "-unknown-" too. The names must stay the same as those
// GetDisplayValue sets.
std::string TypeName(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        return "String";
    }
    if (type == CFBooleanGetTypeID()) {
        return "Boolean";
    }
    if (type == CFNumberGetTypeID()) {
        return "Number";
    }
    if (type == CFDateGetTypeID()) {
        return "Date";
    }
    return type == CFDataGetTypeID() ? "Data" : "-unknown-";
}

DisplayValue GetDisplayValue(CFTypeRef value, const ValueFilter& filter) {
    DisplayValue shown;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        shown.typeName = "String";
        shown.text = CoreFoundation::detail::ReadPlatformString(static_cast<CFStringRef>(value));
        shown.matches = filter.MatchesValueText(value, shown.text);
    } else if (type == CFBooleanGetTypeID()) {
        shown.typeName = "Boolean";
        shown.boolValue = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
        // MatchesBoolean does not test whether the filter is active, unlike the filter's other
        // matching methods used here, so the test stands here.
        shown.matches = filter.Active() && filter.MatchesBoolean(shown.boolValue);
    } else if (type == CFNumberGetTypeID()) {
        shown.typeName = "Number";
        shown.text = NumberText(value);
        shown.matches = filter.Matches(shown.text);
    } else if (type == CFDateGetTypeID()) {
        shown.typeName = "Date";
        shown.text = DateText(value);
        shown.matches = filter.Matches(shown.text);
    } else if (type == CFDataGetTypeID()) {
        shown.typeName = "Data";
        // The match looks at the bytes themselves and not at the shortened text, so a hit beyond
        // the first 24 bytes of long data still counts.
        shown.matches = filter.MatchesData(value);
        shown.text = DataText(DataBytes(value));
    } else {
        shown.typeName = "-unknown-";
        shown.text = CoreFoundation::CFType::NewObject(value, false, CoreFoundation::kImmutable)
                         ->VariantValue()
                         .StringValue();
        shown.matches = filter.Matches(shown.text);
    }
    return shown;
}

std::string ShownValueText(CFTypeRef value) {
    if (CFGetTypeID(value) == CFStringGetTypeID()) {
        // Units enough for one character more than a row shows, at two units a character.
        constexpr auto kUnits = static_cast<CFIndex>(2 * (framework::kShownCharacters + 1));
        // UTF-16 stores a character in one or two units, so even a string made of pairs alone
        // yields the extra character.
        return framework::ShownLine(CoreFoundation::detail::ReadPlatformStringPrefix(
            static_cast<CFStringRef>(value), kUnits));
    }
    return framework::ShownLine(GetDisplayValue(value, ValueFilter()).text);
}

// Types whose display text would not do are handled first: a Boolean's is empty, that of data over
// 32 bytes is cut, and a container would be treated as unknown. The rest is copied as
// GetDisplayValue gives it, without the shortening to one line.
std::string CopiedValueText(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "1" : "0";
    }
    if (type == CFDataGetTypeID()) {
        return std::string("<").append(HexString(DataBytes(value))).append(">");
    }
    if (type == CFDictionaryGetTypeID()) {
        return ItemCountString(CFDictionaryGetCount(static_cast<CFDictionaryRef>(value)));
    }
    if (type == CFArrayGetTypeID()) {
        return ItemCountString(CFArrayGetCount(static_cast<CFArrayRef>(value)));
    }
    return GetDisplayValue(value, ValueFilter()).text;
}
