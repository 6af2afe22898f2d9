#pragma once
// The framework's date: a moment in time together with the offset from GMT in which it is
// expressed. A value type.
//
// TotalSeconds counts seconds from 1904-01-01 00:00:00 in the date's own zone (its GMTOffset), so
// with GMTOffset 0 it counts from 1904-01-01 00:00:00 GMT. Setting GMTOffset keeps the moment and
// re-expresses it; setting TotalSeconds moves the date within its zone. The components (Year ...
// Second) are those of the proleptic Gregorian calendar in the date's zone, for any year (year 1,
// 9999 and beyond included); fractions of a second are kept in TotalSeconds.
//
// Local time follows the time-zone rules in force on the date in question (daylight saving time
// included): a date made from local components, parsed from text without a zone, or read from a
// file gets the offset that applied at that moment.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

class Date {
public:
    // Seconds from 1904-01-01 00:00:00 GMT to 1970-01-01 00:00:00 GMT.
    static constexpr double kUnixEpoch = 2082844800.0;

    // Now, in the local zone.
    Date();
    // A local wall-clock time; out-of-range components carry over (month 13 is January of the
    // next year, day 0 the last day of the month before).
    Date(int64_t year, int month, int day, int hour = 0, int minute = 0, double second = 0);
    // The same, expressed in the given zone.
    static Date FromComponents(int64_t year, int month, int day, int hour, int minute,
                               double second, double gmtOffsetHours);
    static Date FromTotalSeconds(double totalSeconds, double gmtOffsetHours);
    // The moment given as seconds since 1970-01-01 00:00:00 GMT, in the local zone.
    static Date FromUnixTime(double unixSeconds);
    // Reads "YYYY-MM-DD", optionally followed by " HH:MM" or " HH:MM:SS" (with a fraction; "T" may
    // stand for the blank) and optionally by a zone ("Z", "+HHMM", "+HH:MM", "-HHMM", ...).
    // Without a zone the text is local time. Nothing for text that names no valid date.
    static std::optional<Date> Parse(std::string_view text);

    double TotalSeconds() const { return mUtc + mOffset; }
    void SetTotalSeconds(double totalSeconds) { mUtc = totalSeconds - mOffset; }
    // Hours east of GMT (whole seconds of offset are kept).
    double GMTOffset() const { return mOffset / 3600.0; }
    void SetGMTOffset(double hours);
    // Expresses the date in the local zone with the offset in force at its moment.
    void UseLocalZone();
    // Seconds since 1970-01-01 00:00:00 GMT.
    double UnixTime() const { return mUtc - kUnixEpoch; }

    int64_t Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    // "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS" in the date's zone, to the whole second.
    std::string SQLDate() const;
    std::string SQLDateTime() const;

    // Dates compare by their moment, whatever their zones.
    friend bool operator==(const Date& a, const Date& b) { return a.mUtc == b.mUtc; }
    friend std::partial_ordering operator<=>(const Date& a, const Date& b) {
        return a.mUtc <=> b.mUtc;
    }

private:
    struct Fields {
        int64_t year;
        int month, day, hour, minute, second;
    };
    Date(double utc, double offsetSeconds) : mUtc(utc), mOffset(offsetSeconds) {}
    Fields Split() const;

    double mUtc = 0;    // seconds since 1904-01-01 00:00:00 GMT
    double mOffset = 0; // seconds east of GMT
};

} // namespace framework
