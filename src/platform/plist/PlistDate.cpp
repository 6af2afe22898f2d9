/*
 * Converts between seconds counted from the start of 2001 and calendar dates in UTC, and reads and
 * writes those dates as XML text. Both directions go through a day number: writing splits the
 * seconds into days and a second of the day, then turns the days into a date, while parsing checks
 * the fields and does the reverse. The calendar is the Gregorian one extended to all years, with
 * year 0 and negative years. Unreadable text and times out of range give an empty optional; only
 * the formatting functions throw.
 */
#include "platform/plist/PlistDate.h"

#include "platform/plist/PlistError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace plist {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 31 years of 365 days are 11315, and the 8 leap days from 1972 to 2000 make 11323.
constexpr std::int64_t kDaysFrom1970To2001 = 11323;
// Far beyond any calendar anyone uses, and small enough that every step below stays exact.
constexpr double kLargestWritableSeconds = 4.0e15;

// month runs from 1 to 12 and day from 1; the year before 1 is 0, and the one before that is -1.
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Rounds toward minus infinity where plain division rounds toward zero: floorDiv(-1, 86400) is -1,
// so the second before 2001 falls on the previous day and not on day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(CivilDate date) {
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before. 2001-01-01 gives y = 2000, era 5 and day 306 of its year: 5 * 146097 +
    // 306 - 719468 = 11323.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const auto year_of_era = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0, 31, 61, 92 and so
    // on.
    const unsigned day_of_year =
        (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
    const unsigned day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// The inverse of daysFromCivil. For 11323, z is 730791, which is era 5 and day 306; that is month
// 10 counted from March, day 1, and so 2001-01-01.
CivilDate civilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const auto day_of_era = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the corrections it would be 400, a year too
    // many.
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned mp = (5 * day_of_year + 2) / 153;
    const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so their calendar year is one higher.
    const std::int64_t year =
        static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

bool isLeapYear(std::int64_t year) {
    // Holds for year 0 and negative years too, as the remainder of a multiple is 0 whatever its
    // sign.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be from 1 to 12, as it indexes the table.
unsigned daysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The date of whole seconds plus a fraction written as "0.<digits>".
std::optional<double> combine(std::int64_t whole_seconds, std::string_view fraction_digits) {
    if (fraction_digits.empty()) {
        return static_cast<double>(whole_seconds);
    }
    const std::string text = "0." + std::string(fraction_digits);
    double fraction = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fraction);
    // Digits whose value from_chars cannot represent as a double make the whole date unreadable.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // The fraction counts forward in time before 2001 as well: 2000-12-31T23:59:59.25Z is -1 +
    // 0.25 = -0.75.
    return static_cast<double>(whole_seconds) + fraction;
}

// Reads exactly `count` digits at `pos`.
std::optional<unsigned> digits(std::string_view text, std::size_t& pos, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
    }
    return value;
}

// Moves pos only on a match, so it can also test for an optional character such as the '.' before
// a fraction.
bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<std::int64_t> parseYear(std::string_view text, std::size_t& pos) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    std::int64_t year = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Nine digits at most, leading zeros included. That keeps the later count of seconds,
        // about 3.2e16 for the year 999999999, well within 64 bits.
        if (pos - start >= 9) {
            return std::nullopt;
        }
        year = year * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) {
        return std::nullopt;
    }
    return negative ? -year : year;
}

} // namespace

std::optional<CalendarTime> calendarTimeOf(double seconds) {
    // Has to come before the cast, which is undefined for a value that does not fit. NaN needs the
    // isfinite test, because it compares as not greater than the limit.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestWritableSeconds) {
        return std::nullopt;
    }
    // The fraction is dropped toward the earlier second, as a clock shows it.
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    // For -0.5 the whole second is -1, which gives day -1 and second 86399: 2000-12-31 at
    // 23:59:59.
    const std::int64_t day = floorDiv(whole, kSecondsPerDay);
    const std::int64_t second_of_day = whole - day * kSecondsPerDay;
    const CivilDate date = civilFromDays(day + kDaysFrom1970To2001);
    return CalendarTime{date.year,
                        date.month,
                        date.day,
                        static_cast<unsigned>(second_of_day / 3600),
                        static_cast<unsigned>(second_of_day / 60 % 60),
                        static_cast<unsigned>(second_of_day % 60)};
}

// The result points into text and is valid only as long as that array. The limit in calendarTimeOf
// keeps the year to nine digits, so at most 26 characters are written, a minus sign included.
std::string_view formatXmlDate(double seconds, std::array<char, kXmlDateLength>& text) {
    const std::optional<CalendarTime> time = calendarTimeOf(seconds);
    if (!time) {
        throwUnwritable("A date that lies outside every calendar cannot be written as XML");
    }
    char* at = text.data();
    // The year takes four places at least, a minus sign among them ("-001"), more when it needs.
    const bool before_year_0 = time->year < 0;
    // Negated as an unsigned number, which is defined for every value.
    const std::uint64_t year = before_year_0 ? 0 - static_cast<std::uint64_t>(time->year)
                                             : static_cast<std::uint64_t>(time->year);
    if (before_year_0) {
        *at++ = '-';
    }
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, year).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    // The minus sign has already used one of the four places: year 44 becomes "0044" and year -44
    // becomes "-044".
    const std::size_t width = before_year_0 ? 3 : 4;
    for (std::size_t pad = length; pad < width; ++pad) {
        *at++ = '0';
    }
    at = std::copy(digits, digits + length, at);
    // Each of these fields is below 100, so two digits are enough.
    for (const auto& [before, value] :
         {std::pair{'-', time->month}, std::pair{'-', time->day}, std::pair{'T', time->hour},
          std::pair{':', time->minute}, std::pair{':', time->second}}) {
        *at++ = before;
        *at++ = static_cast<char>('0' + value / 10);
        *at++ = static_cast<char>('0' + value % 10);
    }
    *at++ = 'Z';
    return {text.data(), static_cast<std::size_t>(at - text.data())};
}

std::string formatXmlDate(double seconds) {
    std::array<char, kXmlDateLength> text;
    return std::string(formatXmlDate(seconds, text));
}

std::optional<double> parseXmlDate(std::string_view text) {
    std::size_t pos = 0;
    const std::optional<std::int64_t> year = parseYear(text, pos);
    if (!year || !expect(text, pos, '-')) {
        return std::nullopt;
    }
    const auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, '-')) {
        return std::nullopt;
    }
    const auto day = digits(text, pos, 2);
    if (!day || !expect(text, pos, 'T')) {
        return std::nullopt;
    }
    const auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) {
        return std::nullopt;
    }
    const auto minute = digits(text, pos, 2);
    if (!minute || !expect(text, pos, ':')) {
        return std::nullopt;
    }
    const auto second = digits(text, pos, 2);
    if (!second) {
        return std::nullopt;
    }
    std::string_view fraction;
    if (expect(text, pos, '.')) {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            ++pos;
        }
        fraction = text.substr(start, pos - start);
        // A point needs at least one digit after it, so "00.Z" is refused.
        if (fraction.empty()) {
            return std::nullopt;
        }
    }
    // Z is the only zone accepted, and nothing may follow it, not even a blank.
    if (!expect(text, pos, 'Z') || pos != text.size()) {
        return std::nullopt;
    }
    // The month is tested before daysInMonth uses it as an index; digits alone would let 99
    // through. A second of 60 is refused.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil({*year, *month, *day}) - kDaysFrom1970To2001;
    // 2001-01-02T00:00:01Z is one day after the start, so 86400 + 1 = 86401.
    const std::int64_t whole = days * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
    return combine(whole, fraction);
}

} // namespace plist
