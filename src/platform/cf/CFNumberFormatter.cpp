// Number formatting in the styles and the separators of a locale. Digits come from the shortest
// decimal form that reads back as the same double, rounded half-even to the fraction digits.
#include "platform/cf/CFNumberFormatter.h"

#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFLocale.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFStringEncodings.h"
#include "platform/cf/CFStringInternal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Separators {
    std::u16string decimal;
    std::u16string grouping;
    bool groups; // whether the decimal style groups thousands
};

// The separators of a locale identifier such as "de_DE": territory first, then language.
Separators separatorsFor(const std::string& id) {
    // Without an underscore the search gives npos and the whole identifier is the language, so
    // "de" and "de_DE" are treated alike.
    const std::string language = id.substr(0, id.find('_'));
    if (id == "en_US_POSIX") {
        return {u".", u",", false};
    }
    // The territory cases have to stand before the language cases: "de_CH" would otherwise match
    // "de" and get a comma and a point.
    if (id == "de_CH" || id == "de_LI") {
        return {u".", u"\u2019", true};
    }
    if (id == "fr_CH") {
        return {u".", u"\u202F", true};
    }
    if (language == "fr") {
        return {u",", u"\u202F", true};
    }
    if (language == "de" || language == "es" || language == "it" || language == "nl" ||
        language == "pt" || language == "da" || language == "id" || language == "tr" ||
        language == "el") {
        return {u",", u".", true};
    }
    if (language == "ru" || language == "uk" || language == "pl" || language == "cs" ||
        language == "sv" || language == "nb" || language == "fi" || language == "hu") {
        return {u",", u"\u00A0", true};
    }
    // Identifiers that match nothing above end here, among them "en_US" and the empty identifier
    // used when no locale is given.
    return {u".", u",", true};
}

// A decimal number as digits and a point: value = 0.d1d2d3... x 10^point.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    // Counts the digits before the decimal point and may be negative or exceed the number of
    // digits. 123.45 is "12345" with point 3, 1500 is "15" with point 4, and 0.05 is "5" with
    // point -1.
    long point = 0;
};

// Needs a finite number: the real branch looks for an 'e' that the text of NaN or infinity lacks.
// format() returns for those two before calling this.
Decimal decimalOf(CFNumberRef number) {
    Decimal d;
    char buffer[64];
    if (!CFNumberIsFloatType(number)) {
        std::to_chars_result r{};
        if (_CFNumberIsUnsigned64(number)) {
            r = std::to_chars(buffer, buffer + sizeof buffer, _CFNumberGetUInt64(number));
        } else {
            long long v = 0;
            CFNumberGetValue(number, kCFNumberLongLongType, &v);
            d.negative = v < 0;
            // The sign is removed in unsigned arithmetic because the magnitude of the lowest
            // value, 2^63, does not fit in a long long.
            const unsigned long long magnitude =
                d.negative ? 0ULL - static_cast<unsigned long long>(v) : v;
            r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
        }
        d.digits.assign(buffer, r.ptr);
        d.point = static_cast<long>(d.digits.size());
    } else {
        double v = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &v);
        d.negative = std::signbit(v) && v != 0;
        // Without a precision to_chars gives the shortest digits that read back as v. 1234.5
        // becomes "1.2345e+03", from which the loop below collects "12345".
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v),
                                     std::chars_format::scientific);
        const std::string text(buffer, r.ptr); // "d.ddde+XX"
        const size_t e = text.find('e');
        for (size_t i = 0; i < e; ++i) {
            if (text[i] != '.') {
                d.digits.push_back(text[i]);
            }
        }
        // The scientific form has one digit before its point and Decimal has none, hence the added
        // 1: "e+03" gives point 4 for 1234.5.
        d.point = std::strtol(text.c_str() + e + 1, nullptr, 10) + 1;
    }
    const size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        // Zero in any storage becomes the default Decimal: no digits, point 0 and not negative.
        return Decimal{};
    }
    // Each leading zero removed moves the point back by one. Trailing zeros can go without
    // touching it, because they do not change 0.d1d2d3...
    d.point -= static_cast<long>(first);
    d.digits.erase(0, first);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

// Keeps the first `keep` digits, rounding half to even.
void roundDigits(Decimal& d, long keep) {
    if (keep >= static_cast<long>(d.digits.size())) {
        return;
    }
    // A negative keep means that the first digit lies at least one place below the first dropped
    // place, so the value is under a tenth of the last kept unit and rounds to zero. 0.00006 with
    // three fraction digits has point -4 and keep -1.
    if (keep < 0) {
        d = Decimal{d.negative, "", 0};
        return;
    }
    const char first_dropped = d.digits[keep];
    const bool rest = d.digits.find_first_not_of('0', keep + 1) != std::string::npos;
    // A tie goes up only when the last kept digit is odd: 1.5 becomes 2 and 2.5 stays 2 without
    // fraction digits. With keep 0 the digit before counts as an even zero, so 0.5 becomes 0.
    const bool odd = keep > 0 && (d.digits[keep - 1] - '0') % 2 == 1;
    d.digits.resize(keep);
    if (first_dropped > '5' || (first_dropped == '5' && (rest || odd))) {
        long i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i--] = '0';
        }
        // The carry ran past the first digit, so a new one is put in front and the point moves
        // along. 9.9996 kept to four digits goes from "9999" to "10000" with point 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i];
        }
    }
    // Restores the rule that digits has no trailing zeros and that zero is empty with point 0.
    // fractionPart depends on it, since it prints every digit left after the point.
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    if (d.digits.empty()) {
        d.point = 0;
    }
}

} // namespace

struct __CFNumberFormatter : cf::Object {
    __CFNumberFormatter(CFNumberFormatterStyle s, const std::string& locale_id)
        : Object(cf::kNumberFormatterTypeID, true, false), style(s) {
        const Separators separators = separatorsFor(locale_id);
        decimal_separator = separators.decimal;
        grouping_separator = separators.grouping;
        // Grouping needs both a locale that groups and one of these three styles, so plain and
        // scientific output has no grouping separators.
        groups = separators.groups &&
                 (s == kCFNumberFormatterDecimalStyle || s == kCFNumberFormatterPercentStyle ||
                  s == kCFNumberFormatterCurrencyStyle);
        // Styles not named here keep the default of 0 for both limits, so percent output is
        // rounded to whole percents unless a property changes it.
        if (s == kCFNumberFormatterCurrencyStyle) {
            min_fraction_digits = max_fraction_digits = 2;
        } else if (s == kCFNumberFormatterDecimalStyle) {
            max_fraction_digits = 3;
        } else if (s == kCFNumberFormatterScientificStyle) {
            max_fraction_digits = 6;
        }
    }

    std::u16string format(CFNumberRef number) const;
    std::u16string integerPart(const Decimal& d) const;
    std::u16string fractionPart(const Decimal& d) const;

    CFNumberFormatterStyle style;
    std::u16string decimal_separator;
    std::u16string grouping_separator;
    std::u16string exponent_symbol = u"E";
    bool groups = false;
    // The minimum never exceeds the maximum: the constructor sets them so and
    // CFNumberFormatterSetProperty adjusts one to the other. The maximum limits rounding, the
    // minimum only pads with zeros.
    long min_fraction_digits = 0;
    long max_fraction_digits = 0;
};

// Takes the digits before the point and fills up with zeros where they run out: "15" with point 4
// gives 1500. With a point of 0 or less nothing is taken and the answer is "0".
std::u16string __CFNumberFormatter::integerPart(const Decimal& d) const {
    std::u16string digits;
    for (long i = 0; i < d.point; ++i) {
        digits.push_back(i < static_cast<long>(d.digits.size()) ? d.digits[i] : u'0');
    }
    if (digits.empty()) {
        return u"0";
    }
    if (!groups) {
        return digits;
    }
    std::u16string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where the number of remaining digits is a multiple of three. For
        // 1234567 that is before index 1, with six left, and before index 4, with three left:
        // 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += grouping_separator;
        }
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::u16string __CFNumberFormatter::fractionPart(const Decimal& d) const {
    std::u16string fraction;
    // Starting at a negative point produces the zeros that digits leaves out. 0.05 is "5" with
    // point -1, so index -1 gives '0' and index 0 gives '5'.
    for (long i = d.point; i < static_cast<long>(d.digits.size()); ++i) {
        fraction.push_back(i < 0 ? u'0' : d.digits[i]);
    }
    while (static_cast<long>(fraction.size()) < min_fraction_digits) {
        fraction.push_back(u'0');
    }
    // The separator is added only if a digit follows it, so whole numbers do not end in a bare
    // point.
    return fraction.empty() ? fraction : decimal_separator + fraction;
}

std::u16string __CFNumberFormatter::format(CFNumberRef number) const {
    // NaN and infinity have no digits and must leave before decimalOf. They are returned without a
    // percent sign or exponent, whatever the style.
    if (CFNumberIsFloatType(number)) {
        double v = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &v);
        if (std::isnan(v)) {
            return u"NaN";
        }
        if (std::isinf(v)) {
            return v < 0 ? u"-\u221E" : u"\u221E";
        }
    }
    Decimal d = decimalOf(number);
    std::u16string sign = d.negative ? u"-" : u"";
    if (style == kCFNumberFormatterScientificStyle) {
        roundDigits(d, 1 + max_fraction_digits);
        // Read after rounding, because a carry can raise it: 9.9999999 with six fraction digits
        // becomes "1" with point 2, so the exponent is 1 and the text 1E1.
        const long exponent = d.digits.empty() ? 0 : d.point - 1;
        // Puts one digit before the separator, so 1234.5 prints as 1.2345 with exponent 3. For
        // zero integerPart fills the place with a '0'.
        d.point = 1;
        const std::u16string exponent_text = cf::fromUTF8(std::to_string(exponent));
        return sign + integerPart(d) + fractionPart(d) + exponent_symbol + exponent_text;
    }
    if (style == kCFNumberFormatterPercentStyle) {
        // Multiplies by 100 without touching the digits. It has to happen before rounding: 0.256
        // becomes 25.6 and then 26%, while rounding first would leave 0.
        d.point += 2;
    }
    const long fraction_digits = style == kCFNumberFormatterNoStyle ? 0 : max_fraction_digits;
    // The number of digits to keep is those before the point plus the allowed fraction. 1234.5678
    // in decimal style has point 4 and keeps 7 digits: 1234.568 before grouping.
    roundDigits(d, d.point + fraction_digits);
    // The sign was chosen before rounding, so -0.0004 arrives here with no digits left and a minus
    // still set.
    if (d.digits.empty()) {
        sign.clear(); // no "-0"
    }
    const std::u16string suffix = style == kCFNumberFormatterPercentStyle ? u"%" : u"";
    return sign + integerPart(d) + fractionPart(d) + suffix;
}

namespace cf {
namespace {

constinit __CFString exponent_symbol_key{u"kCFNumberFormatterExponentSymbolKey"};
constinit __CFString max_fraction_digits_key{u"kCFNumberFormatterMaxFractionDigitsKey"};
constinit __CFString min_fraction_digits_key{u"kCFNumberFormatterMinFractionDigitsKey"};
constinit __CFString decimal_separator_key{u"kCFNumberFormatterDecimalSeparatorKey"};
constinit __CFString grouping_separator_key{u"kCFNumberFormatterGroupingSeparatorKey"};
constinit __CFString use_grouping_separator_key{u"kCFNumberFormatterUseGroupingSeparatorKey"};

long digitsValue(CFTypeRef value, const char* function) {
    long long digits = 0;
    // Called for its type check alone; the result is not needed. It must precede the cast below.
    as<Object>(value, kNumberTypeID, function);
    // A real is cut to its integer part here, so 2.7 asks for 2 digits.
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &digits);
    if (digits < 0 || digits > 340) {
        throwInvalid(function, "fraction digits out of range");
    }
    return static_cast<long>(digits);
}

std::u16string stringValue(CFTypeRef value, const char* function) {
    return std::u16string(stringChars(static_cast<CFStringRef>(value), function));
}

} // namespace

constinit const ClassRecord kNumberFormatterClass = {
    "CFNumberFormatter", destroy<__CFNumberFormatter>, nullptr, nullptr, nullptr};

} // namespace cf

using namespace cf;

constinit const CFStringRef kCFNumberFormatterExponentSymbol = &cf::exponent_symbol_key;
constinit const CFStringRef kCFNumberFormatterMaxFractionDigits = &cf::max_fraction_digits_key;
constinit const CFStringRef kCFNumberFormatterMinFractionDigits = &cf::min_fraction_digits_key;
constinit const CFStringRef kCFNumberFormatterDecimalSeparator = &cf::decimal_separator_key;
constinit const CFStringRef kCFNumberFormatterGroupingSeparator = &cf::grouping_separator_key;
constinit const CFStringRef kCFNumberFormatterUseGroupingSeparator =
    &cf::use_grouping_separator_key;

CFTypeID CFNumberFormatterGetTypeID() {
    return kNumberFormatterTypeID;
}

CFNumberFormatterRef CFNumberFormatterCreate(CFAllocatorRef, CFLocaleRef locale,
                                             CFNumberFormatterStyle style) {
    // Tests only the two ends, so it relies on the style constants being consecutive.
    if (style < kCFNumberFormatterNoStyle || style > kCFNumberFormatterScientificStyle) {
        throwInvalid("CFNumberFormatterCreate", "unknown style");
    }
    // The locale is used only while creating: the constructor copies its separators and the
    // formatter keeps no reference to it.
    const std::string id =
        locale != nullptr ? utf8Text(CFLocaleGetIdentifier(locale)) : std::string();
    return create<__CFNumberFormatter>(style, id);
}

void CFNumberFormatterSetProperty(CFNumberFormatterRef formatter, CFStringRef key,
                                  CFTypeRef value) {
    constexpr const char* kFunction = "CFNumberFormatterSetProperty";
    __CFNumberFormatter* f =
        asMutable<__CFNumberFormatter>(formatter, kNumberFormatterTypeID, kFunction);
    if (CFEqual(key, kCFNumberFormatterExponentSymbol)) {
        f->exponent_symbol = stringValue(value, kFunction);
    } else if (CFEqual(key, kCFNumberFormatterMaxFractionDigits)) {
        f->max_fraction_digits = digitsValue(value, kFunction);
        // The limit set last wins and pulls the other along. Setting the maximum to 1 while the
        // minimum is 2 lowers the minimum to 1; setting the minimum to 4 while the maximum is 3
        // raises the maximum to 4.
        f->min_fraction_digits = std::min(f->min_fraction_digits, f->max_fraction_digits);
    } else if (CFEqual(key, kCFNumberFormatterMinFractionDigits)) {
        f->min_fraction_digits = digitsValue(value, kFunction);
        f->max_fraction_digits = std::max(f->min_fraction_digits, f->max_fraction_digits);
    } else if (CFEqual(key, kCFNumberFormatterDecimalSeparator)) {
        f->decimal_separator = stringValue(value, kFunction);
    } else if (CFEqual(key, kCFNumberFormatterGroupingSeparator)) {
        f->grouping_separator = stringValue(value, kFunction);
    }
}

CFStringRef CFNumberFormatterCreateStringWithNumber(CFAllocatorRef, CFNumberFormatterRef formatter,
                                                    CFNumberRef number) {
    const __CFNumberFormatter* f = as<__CFNumberFormatter>(
        formatter, kNumberFormatterTypeID, "CFNumberFormatterCreateStringWithNumber");
    // Checks the type up front, so an object that is not a number is reported under this
    // function's name and not under that of a helper.
    as<Object>(number, kNumberTypeID, "CFNumberFormatterCreateStringWithNumber");
    return makeString(f->format(number));
}

CFTypeRef CFNumberFormatterCopyProperty(CFNumberFormatterRef formatter, CFStringRef key) {
    constexpr const char* kFunction = "CFNumberFormatterCopyProperty";
    const __CFNumberFormatter* f =
        as<__CFNumberFormatter>(formatter, kNumberFormatterTypeID, kFunction);
    if (CFEqual(key, kCFNumberFormatterDecimalSeparator)) {
        return makeString(f->decimal_separator);
    }
    if (CFEqual(key, kCFNumberFormatterGroupingSeparator)) {
        return makeString(f->grouping_separator);
    }
    if (CFEqual(key, kCFNumberFormatterExponentSymbol)) {
        return makeString(f->exponent_symbol);
    }
    if (CFEqual(key, kCFNumberFormatterUseGroupingSeparator)) {
        // The Boolean constants are shared, so they are retained to give the caller a reference to
        // release, as with the new strings above.
        return CFRetain(f->groups ? kCFBooleanTrue : kCFBooleanFalse);
    }
    return nullptr;
}
