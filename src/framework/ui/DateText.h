#pragma once
// A date as the user's locale writes it, in the date's own zone: the abbreviated date ("Jan 5,
// 2024" in American English, "5 Jan 2024" in the C locale) and the short time ("3:04 PM",
// "15:04"). The locale is Qt's default one (QLocale()).

#include "framework/Date.h"

#include <string>

namespace framework {

std::string AbbreviatedDate(const Date& date);
std::string ShortTime(const Date& date);

} // namespace framework
