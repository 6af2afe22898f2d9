#pragma once
// Dates in the XML format: ISO 8601 in UTC ("2001-01-01T00:00:00Z") over the proleptic Gregorian
// calendar with astronomical year numbers, so year 1, year 0 and negative years all have a form.
// Dates are written in whole seconds, as the platform writes them and as other readers (Python's
// plistlib among them) require; fractions of a second are read. Binary files keep full precision.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plist {

// A date's calendar form in UTC, in whole seconds.
struct CalendarTime {
    std::int64_t year; // astronomical: 0 is 1 BC
    unsigned month;
    unsigned day;
    unsigned hour;
    unsigned minute;
    unsigned second;
};

// Nothing when the date is not finite or too far out (some hundred million years) to have one.
std::optional<CalendarTime> calendarTimeOf(double seconds_since_2001);

// Throws PlistError when the date is not finite or too far out to have a calendar form.
std::string formatXmlDate(double seconds_since_2001);
// The same, written into text (no calendar form takes more room).
inline constexpr std::size_t kXmlDateLength = 48;
std::string_view formatXmlDate(double seconds_since_2001, std::array<char, kXmlDateLength>& text);

// Nothing when the text is not such a date or names a day or time that does not exist.
std::optional<double> parseXmlDate(std::string_view text);

} // namespace plist
