#pragma once
// Dates in the XML format: ISO 8601 in UTC ("2001-01-01T00:00:00Z") over the proleptic Gregorian
// calendar with astronomical year numbers, so year 1, year 0 and negative years all have a form.
// Whole seconds are written as the platform writes them; a date with a fraction of a second keeps
// it (".25"), with just enough digits to read back the very same value.

#include <optional>
#include <string>
#include <string_view>

namespace plist {

// Throws PlistError when the date is not finite or too far out to have a calendar form.
std::string formatXmlDate(double seconds_since_2001);

// Nothing when the text is not such a date or names a day or time that does not exist.
std::optional<double> parseXmlDate(std::string_view text);

} // namespace plist
