#pragma once
// Dates as the command writes and reads them: "2024-05-06 07:08:09 +0000" (UTC, whole seconds).

#include "platform/cf/CFDate.h"

#include <optional>
#include <string>
#include <string_view>

namespace defaults {

// Any year, before year 1 and past 9999 too; "invalid date" for a time that is no date (not a
// number, infinite, or beyond any calendar).
std::string FormatDate(CFAbsoluteTime time);

// Accepts "YYYY-MM-DD HH:MM:SS +HHMM" (any offset), the same without an offset (UTC),
// "YYYY-MM-DDTHH:MM:SSZ" and "YYYY-MM-DD"; nothing for other text or impossible dates.
std::optional<CFAbsoluteTime> ParseDate(std::string_view text);

} // namespace defaults
