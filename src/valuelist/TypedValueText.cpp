/*
 * Turns number and date texts back into values, and explains in one line why a text is refused. A
 * number is first rewritten from the locale's separators into plain ASCII, then converted as a
 * 64-bit integer if possible and otherwise as a double. A date is matched against a fixed shape,
 * range-checked, and built and read back to catch times that do not exist. Each parser shares its
 * reading function with its refusal text, so the two agree on what is accepted.
 */
#include "valuelist/TypedValueText.h"

#include "framework/TextExcerpt.h"
#include "framework/TextTrim.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFLocale.h"
#include "platform/cf/CFNumberFormatter.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFString.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

std::string Utf8(CFTypeRef string) {
    // A missing property or one that is not a string becomes empty text, which callers treat as no
    // separator.
    if (string == nullptr || CFGetTypeID(string) != CFStringGetTypeID()) {
        return {};
    }
    const auto text = static_cast<CFStringRef>(string);
    const CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    // Without a buffer this call only counts the bytes; the second one fills them in. The length
    // cannot serve as the size, since it counts UTF-16 units: a no-break space is 1 unit but 2
    // bytes.
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0,
                     &used);
    std::string bytes(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the characters of one number text, in order, into a plain ASCII form that from_chars
// reads: digits, ".", "e" and signs.
class NumberReader {
public:
    // Keeps a view and a reference, not copies: the text and the separators must outlive the
    // reader.
    NumberReader(std::string_view text, const NumberSeparators& separators)
        : mText(text), mSeparators(separators) {}

    // Consumes mText from the front and succeeds only when nothing is left over. With "," for
    // groups and "." for decimals, "-1,234.5e3" becomes "-1234.5e3". After a failure plain may
    // hold part of a number and must not be used.
    bool Read(std::string& plain, bool& integer) {
        if (Take("-")) {
            plain += '-';
        } else {
            // A leading plus is taken but not copied, because from_chars does not accept one.
            Take("+");
        }
        const bool wholeDigits = ReadGroupedDigits(plain);
        integer = true;
        // The test for empty matters: Take succeeds on an empty text, so every whole number would
        // turn into a fraction.
        if (!mSeparators.decimal.empty() && Take(mSeparators.decimal)) {
            integer = false;
            // from_chars expects a point whatever the locale, so the locale's separator is
            // replaced here.
            plain += '.';
            const std::size_t before = plain.size();
            ReadDigits(plain);
            // Digits on one side are enough: "5." and ".5" are read, a lone "." is not.
            if (plain.size() == before && !wholeDigits) {
                return false;
            }
        } else if (!wholeDigits) {
            return false;
        }
        if (Take("e") || Take("E")) {
            // An exponent makes the number a real even when its value is whole: "1e3" gives 1000
            // with integer false.
            integer = false;
            plain += 'e';
            if (Take("-")) {
                plain += '-';
            } else {
                Take("+");
            }
            const std::size_t before = plain.size();
            ReadDigits(plain);
            // An exponent needs digits, so "1e" and "1e-" are refused.
            if (plain.size() == before) {
                return false;
            }
        }
        return mText.empty();
    }

private:
    bool Take(std::string_view what) {
        if (!mText.starts_with(what)) {
            return false;
        }
        mText.remove_prefix(what.size());
        return true;
    }
    // Also the blank for a locale that groups with a no-break space, which nobody can type.
    bool TakeGroupingSeparator() {
        if (mSeparators.grouping.empty()) {
            return false;
        }
        if (Take(mSeparators.grouping)) {
            return true;
        }
        const bool spaceLike =
            mSeparators.grouping == "\xC2\xA0" || mSeparators.grouping == "\xE2\x80\xAF";
        return spaceLike && (Take(" ") || Take("\xC2\xA0") || Take("\xE2\x80\xAF"));
    }
    std::size_t ReadDigits(std::string& plain) {
        std::size_t count = 0;
        while (!mText.empty() && IsDigit(mText.front())) {
            plain += mText.front();
            mText.remove_prefix(1);
            ++count;
        }
        return count;
    }
    // Digits, either ungrouped or grouped as 1 to 3 digits followed by groups of exactly 3.
    bool ReadGroupedDigits(std::string& plain) {
        const std::size_t first = ReadDigits(plain);
        if (first == 0) {
            return false;
        }
        // A first run of more than 3 digits counts as ungrouped and takes no separator: "1234,567"
        // stops before the comma, and Read then refuses the rest.
        while (first <= 3) {
            const std::string_view rest = mText;
            if (!TakeGroupingSeparator()) {
                break;
            }
            if (ReadDigits(plain) != 3 || (!mText.empty() && IsDigit(mText.front()))) {
                // Puts the separator back, so that after "1,23" the text left is ",23". The digits
                // already added to plain stay there, which is harmless only because Read then
                // fails.
                mText = rest;
                return false;
            }
        }
        return true;
    }

    std::string_view mText;
    const NumberSeparators& mSeparators;
};

std::optional<std::int64_t> DigitsValue(std::string_view digits) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Overflow gives nothing, and so does a text that is not consumed to its end.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

NumberSeparators CurrentNumberSeparators() {
    NumberSeparators separators;
    const cf::Owned<CFLocaleRef> locale(CFLocaleCopyCurrent());
    const cf::Owned<CFNumberFormatterRef> formatter(
        CFNumberFormatterCreate(nullptr, locale.get(), kCFNumberFormatterDecimalStyle));
    // Without a formatter the defaults of NumberSeparators apply: "." and ",".
    if (!formatter) {
        return separators;
    }
    const cf::Owned<CFTypeRef> decimal(
        CFNumberFormatterCopyProperty(formatter.get(), kCFNumberFormatterDecimalSeparator));
    const cf::Owned<CFTypeRef> grouping(
        CFNumberFormatterCopyProperty(formatter.get(), kCFNumberFormatterGroupingSeparator));
    const cf::Owned<CFTypeRef> groups(
        CFNumberFormatterCopyProperty(formatter.get(), kCFNumberFormatterUseGroupingSeparator));
    separators.decimal = Utf8(decimal.get());
    // A locale that shows no groups reads none.
    separators.grouping = groups.get() == kCFBooleanTrue ? Utf8(grouping.get()) : std::string();
    return separators;
}

namespace {

enum class NumberRead { Number, NotANumber, OutOfRange };

NumberRead ReadNumber(std::string_view text, const NumberSeparators& separators,
                      ParsedNumber& number) {
    text = framework::Trim(text);
    // Matched whole before the reader, which needs digits. The escaped bytes are "∞" in UTF-8. The
    // match is exact, so "nan" goes on to the reader and is refused.
    if (text == "NaN" || text == "\xE2\x88\x9E" || text == "-\xE2\x88\x9E") {
        number.realValue = text == "NaN"    ? std::numeric_limits<double>::quiet_NaN()
                           : text[0] == '-' ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity();
        return NumberRead::Number;
    }
    std::string plain;
    bool integer = false;
    if (!NumberReader(text, separators).Read(plain, integer)) {
        return NumberRead::NotANumber;
    }
    if (integer) {
        // A whole number too large for 64 bits falls through to the double: 9223372036854775808 is
        // accepted as a real with integer false.
        if (const std::optional<std::int64_t> value = DigitsValue(plain)) {
            number.integer = true;
            number.integerValue = *value;
            // Rounded above 2^53, so integerValue is the exact one when integer is true.
            number.realValue = static_cast<double>(*value);
            return NumberRead::Number;
        }
    }
    double real = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), real);
    // Kept apart from NotANumber so that the refusal of "1e999" can say the number is well formed
    // but too large.
    if (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(real))) {
        return NumberRead::OutOfRange;
    }
    if (error != std::errc() || end != plain.data() + plain.size()) {
        return NumberRead::NotANumber;
    }
    number.realValue = real;
    return NumberRead::Number;
}

} // namespace

std::optional<ParsedNumber> ParseNumberText(std::string_view text,
                                            const NumberSeparators& separators) {
    ParsedNumber number;
    // Both failures become nothing here; NumberTextRefusal repeats the reading to tell them apart.
    if (ReadNumber(text, separators, number) != NumberRead::Number) {
        return std::nullopt;
    }
    return number;
}

std::string NumberTextRefusal(std::string_view text, const NumberSeparators& separators) {
    ParsedNumber number;
    switch (ReadNumber(text, separators, number)) {
    case NumberRead::Number:
        return {};
    case NumberRead::OutOfRange:
        return "Out of range for a number: " + framework::QuotedExcerpt(text);
    case NumberRead::NotANumber:
        break;
    }
    // The point that most of the world writes, where the user's locale writes another separator.
    const NumberSeparators pointed{".", ""};
    // With "," for decimals and "." for groups, "3.14" fails as a bad group but reads with a
    // point, so the message names the expected separator. "1.234" never gets here: it was already
    // read as 1234.
    if (separators.decimal != pointed.decimal &&
        ReadNumber(text, pointed, number) == NumberRead::Number) {
        return "Not a number here: " + framework::QuotedExcerpt(text) +
               " (the decimal separator is \"" + separators.decimal + "\")";
    }
    return "Not a number: " + framework::QuotedExcerpt(text);
}

namespace {

enum class DateRead { Date, NotADate, NoSuchDate, NoSuchLocalTime };

bool IsLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must be 1 to 12 before the call. February has 29 days in
    // 2000 and 2024 but 28 in 1900.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

DateRead ReadDate(std::string_view text, std::optional<framework::Date>& read) {
    text = framework::Trim(text);
    const bool beforeYearOne = text.starts_with('-');
    if (beforeYearOne) {
        text.remove_prefix(1);
    }
    // "YYYY-MM-DD HH:MM:SS": the year takes everything before the 15 characters of the rest.
    constexpr std::string_view kShape = "-00-00 00:00:00";
    // At least 19 characters once the minus is gone, so the year has 4 digits or more and the
    // substr below cannot run past the start.
    if (text.size() < 4 + kShape.size()) {
        return DateRead::NotADate;
    }
    const std::string_view year = text.substr(0, text.size() - kShape.size());
    const std::string_view rest = text.substr(year.size());
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        // A "0" in the shape stands for any digit; every other character must match itself.
        if (kShape[i] == '0' ? !IsDigit(rest[i]) : rest[i] != kShape[i]) {
            return DateRead::NotADate;
        }
    }
    // Positions count from the dash after the year: in "-02-29 12:30:00", number(1) is 2 and
    // number(4) is 29.
    const auto number = [&](std::size_t at) {
        return (rest[at] - '0') * 10 + (rest[at + 1] - '0');
    };
    for (const char c : year) {
        if (!IsDigit(c)) {
            return DateRead::NotADate;
        }
    }
    std::int64_t years = 0;
    const auto [end, error] = std::from_chars(year.data(), year.data() + year.size(), years);
    // Only digits are left by now, so this refuses a year too large for 64 bits.
    if (error != std::errc() || end != year.data() + year.size()) {
        return DateRead::NotADate;
    }
    years = beforeYearOne ? -years : years;
    const int month = number(1);
    const int day = number(4);
    const int hour = number(7);
    const int minute = number(10);
    const int second = number(13);
    // The month is checked before DaysInMonth uses it. The fields are unsigned digit pairs, so the
    // time needs upper limits only.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(years, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return DateRead::NoSuchDate;
    }
    const framework::Date date(years, month, day, hour, minute, second);
    // A year that reads back changed was not kept by the date, so the text is refused rather than
    // stored as another year.
    if (date.Year() != years) {
        return DateRead::NoSuchDate;
    }
    // A local time skipped by a clock change moves: it reads back differently and names no date
    // the list shows.
    if (date.Month() != month || date.Day() != day || date.Hour() != hour ||
        date.Minute() != minute || date.Second() != second) {
        return DateRead::NoSuchLocalTime;
    }
    read = date;
    return DateRead::Date;
}

} // namespace

std::optional<framework::Date> ParseDateText(std::string_view text) {
    std::optional<framework::Date> date;
    // The result can be ignored, since ReadDate sets the date only on success.
    ReadDate(text, date);
    return date;
}

std::string DateTextRefusal(std::string_view text) {
    std::optional<framework::Date> date;
    switch (ReadDate(text, date)) {
    case DateRead::Date:
        return {};
    case DateRead::NotADate:
        return "Not a date: " + framework::QuotedExcerpt(text) + " (write YYYY-MM-DD HH:MM:SS)";
    case DateRead::NoSuchDate:
        return "No such date: " + framework::QuotedExcerpt(text);
    case DateRead::NoSuchLocalTime:
        return "No such local time: " + framework::QuotedExcerpt(text) +
               " (the clock skips it here)";
    }
    return {};
}
