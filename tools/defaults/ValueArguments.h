#pragma once
// The value of `defaults write DOMAIN KEY VALUE...`, from the words after the key:
//
//   -string S, -int N / -integer N, -float F, -bool B / -boolean B (YES, NO, TRUE, FALSE, 1, 0 in
//   any case), -date D (see DateText.h), -data HEX (blanks between digits allowed)
//   -array ELEMENT...         each element a typed pair as above or a plain string
//   -dict KEY ELEMENT ...     keys are plain strings; elements as for -array
//   TEXT                      property-list text when it starts with "{", "(" or "<" (old-style, or
//                             XML from "<?xml", "<!DOCTYPE" or "<plist"); otherwise the string
//                             itself, exactly as given
//
// Every word must be used; a value that cannot be read is an error, and nothing is written.

#include "platform/cf/CFOwned.h"

#include <string>
#include <vector>

namespace defaults {

struct ValueResult {
    cf::Owned<CFPropertyListRef> value; // NULL when error says why
    std::string error;
};

ValueResult ParseValueArguments(const std::vector<std::string>& words);

} // namespace defaults
