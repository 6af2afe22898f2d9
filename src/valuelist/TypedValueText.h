#pragma once
// How the value list reads back the texts it shows for numbers and dates. Only text in the form
// the list shows is accepted: a commit of anything else must not store a made-up value.

#include "framework/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NumberSeparators {
    std::string decimal = ".";
    std::string grouping = ",";
};

// The separators of the user's locale, in which the list shows numbers with a fraction.
NumberSeparators CurrentNumberSeparators();

struct ParsedNumber {
    // True when the text is a whole number that a 64-bit integer holds.
    bool integer = false;
    std::int64_t integerValue = 0;
    double realValue = 0;
};

// A number as the list shows one, blanks around it allowed: an optional sign, digits (grouped in
// threes by the grouping separator, or not grouped at all), an optional decimal separator and
// fraction, an optional exponent after "e" or "E"; or "NaN", "∞" and "-∞". Nothing for any other
// text and for a real beyond the range of a double.
std::optional<ParsedNumber> ParseNumberText(std::string_view text,
                                            const NumberSeparators& separators);
// Why ParseNumberText refuses the text, in one line that names it; empty when it reads it.
std::string NumberTextRefusal(std::string_view text, const NumberSeparators& separators);

// A date as the list shows one: "YYYY-MM-DD HH:MM:SS" in the local zone (a year of four or more
// digits, "-" before a year before year 1), blanks around it allowed. Nothing for any other text
// and for a date or local time that does not exist.
std::optional<framework::Date> ParseDateText(std::string_view text);
// Why ParseDateText refuses the text, in one line that names it; empty when it reads it.
std::string DateTextRefusal(std::string_view text);
