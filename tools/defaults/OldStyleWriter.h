#pragma once
// A readable old-style text of a property list, as `defaults read` prints it:
//
//   {
//       count = 3;
//       name = "two words";
//       list = (
//           a,
//           "b c"
//       );
//       when = "2024-05-06 07:08:09 +0000";
//       bytes = <0102abcd>;
//   }
//
// Dictionary keys are sorted; strings are bare when they are plain words and quoted otherwise;
// numbers are decimal, booleans 1 and 0, dates UTC text and data hexadecimal.

#include "platform/cf/CFBase.h"

#include <string>

namespace defaults {

std::string WriteOldStyle(CFPropertyListRef value);

// A string's text exactly, U+0000 included.
std::string Utf8Text(CFStringRef str);

} // namespace defaults
