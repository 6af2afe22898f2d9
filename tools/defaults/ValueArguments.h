#pragma once
// The value of `defaults write DOMAIN KEY VALUE...`, from the words after the key:
//
//   -string S, -int N / -integer N, -float F, -bool B / -boolean B (YES, NO, TRUE, FALSE, 1, 0 in
//   any case), -date D (see DateText.h), -data HEX (blanks between digits allowed)
//   -array ELEMENT...         each element a typed pair as above or a plain string
//   -array-add ELEMENT...     the same elements, appended to the key's array
//   -dict KEY ELEMENT ...     keys are plain strings; elements as for -array
//   -dict-add KEY ELEMENT ... the same entries, added to the key's dictionary (replacing keys)
//   TEXT                      a property list in any format the codec reads (old-style text
//                             first: '"two words"' is that string, '""' the empty string, and
//                             comments are blanks); text that does not parse is the string itself,
//                             exactly as given, unless it starts with "{", "(" or "<", which is an
//                             error
//
// Every word must be used; a value that cannot be read is an error, and nothing is written.

#include "platform/cf/CFOwned.h"

#include <string>
#include <vector>

namespace defaults {

// How a value meets the key's old one.
enum class ValueMerge {
    Replace,
    ArrayAdd,      // value is an array of elements to append
    DictionaryAdd, // value is a dictionary of entries to add
};

struct ValueResult {
    cf::Owned<CFPropertyListRef> value; // NULL when error says why
    std::string error;
    ValueMerge merge = ValueMerge::Replace;
};

ValueResult ParseValueArguments(const std::vector<std::string>& words);

} // namespace defaults
