/*
 * Converts between CFAbsoluteTime and date text. FormatDate lets calendarTimeOf split the time
 * into calendar fields and prints them in UTC. ParseDate reads fields at fixed positions through
 * Digits and At, lets Offset read a numeric zone, and returns the seconds since the reference day,
 * or nothing as soon as one part does not fit.
 */
#include "DateText.h"

#include "platform/plist/PlistDate.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace defaults {

namespace {

using namespace std::chrono;

// CFAbsoluteTime counts seconds from this midnight in UTC, so ParseDate measures its days from
// here.
constexpr sys_days kReferenceDay = sys_days{year{2001} / January / 1};

// Reads exactly count digits at pos.
std::optional<int> Digits(std::string_view text, size_t pos, size_t count) {
    if (pos + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + pos, text.data() + pos + count, value);
    if (error != std::errc() || end != text.data() + pos + count) {
        return std::nullopt;
    }
    return value;
}

bool At(std::string_view text, size_t pos, char c) {
    return pos < text.size() && text[pos] == c;
}

// Seconds east of UTC from "+HHMM" or "-HHMM".
std::optional<int> Offset(std::string_view text) {
    if (text.size() != 5 || (text[0] != '+' && text[0] != '-')) {
        return std::nullopt;
    }
    const auto hours = Digits(text, 1, 2);
    const auto minutes = Digits(text, 3, 2);
    if (!hours || !minutes || *minutes > 59) {
        return std::nullopt;
    }
    const int seconds = *hours * 3600 + *minutes * 60;
    // "-0130" gives -(3600 + 1800) = -5400.
    return text[0] == '-' ? -seconds : seconds;
}

} // namespace

std::string FormatDate(CFAbsoluteTime time) {
    const std::optional<plist::CalendarTime> date = plist::calendarTimeOf(time);
    if (!date) {
        return "invalid date";
    }
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u +0000",
                  static_cast<long long>(date->year), date->month, date->day, date->hour,
                  date->minute, date->second);
    return text;
}

std::optional<CFAbsoluteTime> ParseDate(std::string_view text) {
    const auto y = Digits(text, 0, 4);
    const auto mo = Digits(text, 5, 2);
    const auto d = Digits(text, 8, 2);
    if (!y || !mo || !d || !At(text, 4, '-') || !At(text, 7, '-')) {
        return std::nullopt;
    }
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                              day{static_cast<unsigned>(*d)}};
    // The type holds impossible dates without complaint, so 2023-02-29 is turned away only here.
    if (!date.ok()) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offset = 0;
    if (text.size() > 10) {
        const auto h = Digits(text, 11, 2);
        const auto mi = Digits(text, 14, 2);
        const auto s = Digits(text, 17, 2);
        if ((!At(text, 10, ' ') && !At(text, 10, 'T')) || !h || !mi || !s || !At(text, 13, ':') ||
            !At(text, 16, ':') || *h > 23 || *mi > 59 || *s > 60) {
            return std::nullopt;
        }
        hour = *h;
        minute = *mi;
        second = *s;
        // Reading the seconds above needed 19 characters, so substr cannot throw here. An empty
        // rest means UTC; "Z" counts only after a 'T', and a numeric offset needs a space before
        // it.
        const std::string_view zone = text.substr(19);
        if (zone == "Z" && text[10] == 'T') {
            offset = 0;
        } else if (!zone.empty()) {
            const auto parsed = zone.front() == ' ' ? Offset(zone.substr(1)) : std::nullopt;
            if (!parsed) {
                return std::nullopt;
            }
            offset = *parsed;
        }
    }
    const auto days = (sys_days{date} - kReferenceDay).count();
    // Subtracting the offset turns local time into UTC: "2001-01-02 01:00:00 +0100" gives 86400 +
    // 3600 - 3600 = 86400. A second of 60 runs on into the next minute.
    return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second - offset;
}

} // namespace defaults
