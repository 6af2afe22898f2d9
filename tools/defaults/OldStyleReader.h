#pragma once
// Old-style property-list text, as given on the command line: { key = value; ... },
// ( value, ... ), <hex bytes> and strings, quoted with " or ' (backslash escapes) or bare
// (letters, digits and _$+/:.-). Comments (// and /* */) count as blanks. Every scalar is a string.

#include "platform/cf/CFOwned.h"

#include <string>
#include <string_view>

namespace defaults {

struct OldStyleResult {
    cf::Owned<CFPropertyListRef> value; // NULL when the text does not parse
    std::string error;                  // what is wrong and where
};

// The whole text must be one value (blanks around it are fine). Containers are immutable.
OldStyleResult ReadOldStyle(std::string_view text);

} // namespace defaults
