/*
 * Keeps a moment as UTC seconds (mUtc) beside an offset in seconds (mOffset), and converts between
 * that pair, calendar fields and text. Input fields become wall-clock seconds since 1970, from
 * which the offset is subtracted to get the moment. Split goes the other way, and the field
 * getters and SQL texts build on it. Without a given offset, LocalTimeZone supplies the one in
 * force at that moment. Calendar work is done in whole seconds, with the fraction put back into
 * mUtc afterwards.
 */
#include "framework/Date.h"

#include "framework/LocalTimeZone.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace framework {

namespace {

constexpr int64_t kDay = 86400;
// Far beyond any calendar use, and safe to convert between double and int64.
constexpr double kSecondsLimit = 1e17;
// A billion years is about 3.2e16 seconds, which fits int64 and stays below kSecondsLimit.
constexpr int64_t kYearLimit = 1'000'000'000;

// Rounds towards minus infinity, where plain division rounds towards zero: -1 over 86400 gives -1,
// so the second before 1970 falls on the day before. The divisor must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar; month 1..12, any day.
int64_t DaysFromCivil(int64_t year, int month, int64_t day) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    year -= month <= 2;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days, and 719468 shifts day 0 to 1970-01-01. For 2000-03-01
    // the era is 5 and dayOfEra 0, giving 730485 - 719468 = 11017. The day is simply added, so day
    // 0 of March yields the last day of February.
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

// The inverse of DaysFromCivil, with the same March-based years. Day 11016 gives era 4, yearOfEra
// 399, dayOfYear 365 and mp 11, which is 2000-02-29; the final month <= 2 adds the year back.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

int DaysInMonth(int64_t year, int month) {
    // The distance between two firsts of the month; for December the next one is January of the
    // following year.
    return static_cast<int>(DaysFromCivil(year + (month == 12), month % 12 + 1, 1) -
                            DaysFromCivil(year, month, 1));
}

// Makes a double fit for conversion to int64: NaN and infinities become 0, anything else is
// limited to kSecondsLimit.
double Finite(double v) {
    return std::isfinite(v) ? std::clamp(v, -kSecondsLimit, kSecondsLimit) : 0;
}

// Whole seconds since 1970-01-01 00:00:00 of a wall-clock time, months carried into years.
int64_t WallSeconds(int64_t year, int month, int day, int hour, int minute, int64_t second) {
    // Month 14 of 2023 becomes month 2 of 2024, and month 0 becomes December of the year before.
    // DaysFromCivil needs this, as it takes months 1 to 12 only; days, hours, minutes and seconds
    // out of range carry by plain addition.
    year = std::clamp(year, -kYearLimit, kYearLimit) + FloorDiv(month - 1, 12);
    month = static_cast<int>(month - 1 - FloorDiv(month - 1, 12) * 12 + 1);
    const int64_t days = DaysFromCivil(year, month, day);
    return days * kDay + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

double OffsetSeconds(double hours) {
    // Rounding to whole seconds also undoes the error from Parse dividing seconds by 3600 before
    // they are multiplied again here.
    return std::isfinite(hours) ? std::round(std::clamp(hours, -1e5, 1e5) * 3600.0) : 0;
}

// A small reader for Parse.
class Cursor {
public:
    explicit Cursor(std::string_view text) : mText(text) {}
    bool AtEnd() const { return mPos == mText.size(); }
    bool Take(char c) {
        if (!AtEnd() && mText[mPos] == c) {
            ++mPos;
            return true;
        }
        return false;
    }
    bool TakeAny(std::string_view chars) {
        if (!AtEnd() && chars.find(mText[mPos]) != std::string_view::npos) {
            ++mPos;
            return true;
        }
        return false;
    }
    char Peek() const { return AtEnd() ? '\0' : mText[mPos]; }
    // Between minDigits and maxDigits decimal digits.
    std::optional<int64_t> Number(size_t minDigits, size_t maxDigits) {
        int64_t value = 0;
        size_t count = 0;
        // Stops at maxDigits and leaves further digits for the next read, which is how "+0530"
        // splits into 05 and 30. Callers ask for at most 9 digits, so value cannot overflow.
        while (count < maxDigits && !AtEnd() && mText[mPos] >= '0' && mText[mPos] <= '9') {
            value = value * 10 + (mText[mPos++] - '0');
            ++count;
        }
        return count >= minDigits ? std::optional(value) : std::nullopt;
    }
    // Reads digits after the point, "25" as 0.2 + 0.05; with no digit the result is 0.
    double Fraction() {
        double value = 0;
        double scale = 0.1;
        while (!AtEnd() && mText[mPos] >= '0' && mText[mPos] <= '9') {
            value += (mText[mPos++] - '0') * scale;
            scale /= 10;
        }
        return value;
    }
    void SkipBlanks() {
        while (TakeAny(" \t")) {
        }
    }

private:
    std::string_view mText;
    size_t mPos = 0;
};

// "Z", "GMT", "UTC" or a signed "HH", "HHMM" or "HH:MM"; answers the offset in seconds.
std::optional<double> ReadZone(Cursor& in) {
    if (in.Take('Z') || (in.Take('G') && in.Take('M') && in.Take('T')) ||
        (in.Take('U') && in.Take('T') && in.Take('C'))) {
        return 0.0;
    }
    // The sign is looked at before TakeAny moves past it, because it is applied only at the end.
    const char sign = in.Peek();
    if (!in.TakeAny("+-")) {
        return std::nullopt;
    }
    const auto hours = in.Number(2, 2);
    in.Take(':');
    // "+02" ends after the hours and counts 0 minutes; "+0530" and "+05:30" both give 19800
    // seconds.
    const auto minutes = in.AtEnd() ? std::optional<int64_t>(0) : in.Number(2, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    const double seconds = static_cast<double>(*hours * 3600 + *minutes * 60);
    return sign == '-' ? -seconds : seconds;
}

} // namespace

Date::Date() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    *this = FromUnixTime(std::chrono::duration<double>(now).count());
}

Date::Date(int64_t year, int month, int day, int hour, int minute, double second) {
    second = Finite(second);
    // Floor keeps the fraction from 0 up to 1 even for negative seconds: -0.5 becomes whole -1 and
    // fraction 0.5.
    const double whole = std::floor(second);
    const int64_t wall = WallSeconds(year, month, day, hour, minute, static_cast<int64_t>(whole));
    const int64_t moment = LocalTimeZone::MomentOfLocalTime(wall);
    // The offset is taken at the moment found, not at the wall time, so daylight saving is judged
    // by the actual instant.
    mOffset = static_cast<double>(LocalTimeZone::OffsetAt(moment));
    mUtc = static_cast<double>(moment) + kUnixEpoch + (second - whole);
}

Date Date::FromComponents(int64_t year, int month, int day, int hour, int minute, double second,
                          double gmtOffsetHours) {
    second = Finite(second);
    const double whole = std::floor(second);
    const int64_t wall = WallSeconds(year, month, day, hour, minute, static_cast<int64_t>(whole));
    const double offset = OffsetSeconds(gmtOffsetHours);
    // Noon at an offset of 2 hours is stored as 10:00 UTC with mOffset 7200; the local zone plays
    // no part.
    return Date(static_cast<double>(wall) - offset + kUnixEpoch + (second - whole), offset);
}

// totalSeconds is wall-clock time at the given offset, so the offset is taken off to reach UTC.
Date Date::FromTotalSeconds(double totalSeconds, double gmtOffsetHours) {
    const double offset = OffsetSeconds(gmtOffsetHours);
    return Date(totalSeconds - offset, offset);
}

Date Date::FromUnixTime(double unixSeconds) {
    // The zero offset is provisional: the local offset depends on the moment, which has to be
    // stored first.
    Date date(unixSeconds + kUnixEpoch, 0);
    date.UseLocalZone();
    return date;
}

std::optional<Date> Date::Parse(std::string_view text) {
    Cursor in(text);
    in.SkipBlanks();
    const auto year = in.Number(1, 9);
    const bool dateSeparators = in.Take('-');
    const auto month = in.Number(1, 2);
    const bool daySeparator = in.Take('-');
    const auto day = in.Number(1, 2);
    // The month range is tested before DaysInMonth, which relies on it. 2024-02-29 passes and
    // 2023-02-29 is refused, whereas the constructors would carry it into March.
    if (!year || !dateSeparators || !month || !daySeparator || !day || *month < 1 || *month > 12 ||
        *day < 1 || *day > DaysInMonth(*year, static_cast<int>(*month))) {
        return std::nullopt;
    }
    int64_t hour = 0;
    int64_t minute = 0;
    double second = 0;
    // A blank or T here commits to a time: hours and minutes must follow, while seconds and their
    // fraction are optional. Hour 24 and second 60 are refused.
    if (in.TakeAny(" T")) {
        in.SkipBlanks();
        const auto h = in.Number(1, 2);
        const bool colon = in.Take(':');
        const auto m = in.Number(2, 2);
        if (!h || !colon || !m || *h > 23 || *m > 59) {
            return std::nullopt;
        }
        hour = *h, minute = *m;
        if (in.Take(':')) {
            const auto s = in.Number(2, 2);
            if (!s || *s > 59) {
                return std::nullopt;
            }
            second = static_cast<double>(*s) + (in.Take('.') ? in.Fraction() : 0.0);
        }
    }
    in.SkipBlanks();
    std::optional<double> zone;
    if (!in.AtEnd()) {
        zone = ReadZone(in);
        in.SkipBlanks();
        // Whatever follows must be one complete zone; leftover text makes the whole parse fail.
        if (!zone || !in.AtEnd()) {
            return std::nullopt;
        }
    }
    const int m = static_cast<int>(*month);
    const int d = static_cast<int>(*day);
    const int h = static_cast<int>(hour);
    const int mi = static_cast<int>(minute);
    // A zone in the text fixes the offset; without one the fields are read as local time.
    if (zone) {
        return FromComponents(*year, m, d, h, mi, second, *zone / 3600.0);
    }
    return Date(*year, m, d, h, mi, second);
}

void Date::SetGMTOffset(double hours) {
    // Only the offset changes, so the moment stays while the fields move: 12:00 at offset 0 reads
    // 14:00 at 2.
    mOffset = OffsetSeconds(hours);
}

void Date::UseLocalZone() {
    const double unix = Finite(UnixTime());
    mOffset = static_cast<double>(LocalTimeZone::OffsetAt(static_cast<int64_t>(std::floor(unix))));
}

Date::Fields Date::Split() const {
    // Floor drops the fraction downwards, also before 1970: one second before the epoch gives day
    // -1 and secondOfDay 86399, hence 1969-12-31 23:59:59.
    const auto wall = static_cast<int64_t>(std::floor(Finite(TotalSeconds() - kUnixEpoch)));
    const int64_t days = FloorDiv(wall, kDay);
    const int64_t secondOfDay = wall - days * kDay;
    Fields f{};
    CivilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(secondOfDay / 3600);
    f.minute = static_cast<int>(secondOfDay / 60 % 60);
    f.second = static_cast<int>(secondOfDay % 60);
    return f;
}

int64_t Date::Year() const {
    // Each getter splits the date anew.
    return Split().year;
}
int Date::Month() const {
    return Split().month;
}
int Date::Day() const {
    return Split().day;
}
int Date::Hour() const {
    return Split().hour;
}
int Date::Minute() const {
    return Split().minute;
}
int Date::Second() const {
    return Split().second;
}

namespace {

// The number in decimal digits, at least width of them (leading zeros).
void AppendPadded(std::string& text, int64_t number, int width) {
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    // The max with 0 keeps a number longer than width from turning into a huge unsigned count;
    // such a number is written in full.
    text.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, width - (end - digits))), '0');
    text.append(digits, end);
}

// "YYYY-MM-DD", a year before 1 with a minus sign before its four digits.
void AppendSQLDate(std::string& text, int64_t year, int month, int day) {
    if (year < 0) {
        text += '-';
    }
    // The sign is written separately because the zeros would otherwise land before it: -44 becomes
    // "-0044".
    AppendPadded(text, year < 0 ? -year : year, 4);
    text += '-';
    AppendPadded(text, month, 2);
    text += '-';
    AppendPadded(text, day, 2);
}

} // namespace

std::string Date::SQLDate() const {
    const Fields f = Split();
    std::string text;
    AppendSQLDate(text, f.year, f.month, f.day);
    return text;
}

// The text holds wall-clock time without offset or fraction, so Parse would read it back as local
// time.
std::string Date::SQLDateTime() const {
    const Fields f = Split();
    std::string text;
    text.reserve(20);
    AppendSQLDate(text, f.year, f.month, f.day);
    text += ' ';
    AppendPadded(text, f.hour, 2);
    text += ':';
    AppendPadded(text, f.minute, 2);
    text += ':';
    AppendPadded(text, f.second, 2);
    return text;
}

} // namespace framework
