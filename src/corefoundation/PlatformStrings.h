#pragma once
// Text out of and into platform strings, and the platform's range. Text is UTF-8 and always
// carries its length: U+0000 is a character like any other, never an end. A surrogate without
// its partner, which UTF-8 cannot carry, travels as the three bytes of its value, so every
// platform string has a text that gives it back.

#include "platform/cf/CFBase.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace CoreFoundation {

// Reads a string reference that the caller keeps; "" for nil. A reference of another type raises
// TypeMismatchException.
std::string NotRetainedStringValue(CFTypeRef ref);
// The same for a reference the caller does not own: it is retained for the length of the read.
std::string RetainedStringValue(CFTypeRef ref);

using CFRange = ::CFRange;
CFRange CFRangeMake(std::int32_t location, std::int32_t length);

namespace detail {
// An owned, immutable platform string of the bytes in the encoding; nil when the encoding is
// invalid or the bytes are not valid in it (in UTF-8, surrogates as above are valid).
CFStringRef CreatePlatformString(const std::string& bytes, CFStringEncoding encoding);
// The whole string as UTF-8, unpaired surrogates as above.
std::string ReadPlatformString(CFStringRef str);
// The string's first units UTF-16 units (all of a shorter one) the same way, without the first
// half of a pair that the end would split. Reads only those units.
std::string ReadPlatformStringPrefix(CFStringRef str, CFIndex units);
// The string's text lent without a copy where the string keeps it as ASCII (its own UTF-8);
// nothing otherwise. Valid while the string lives unchanged.
std::optional<std::string_view> AsciiView(CFStringRef str);
// Reads an owned string (from a Copy or Create call) and gives its retain back; "" for nil.
std::string TakePlatformString(CFStringRef owned);

// Whether every byte of the text is ASCII.
bool IsAsciiText(std::string_view text);
// The entry of a dictionary of string keys whose key has this text: the key (the dictionary's
// own string where it has one, a string made of the text otherwise) and the value, NULL when
// there is none. An ASCII key is found without making a string.
struct KeyAndValue {
    cf::Owned<CFStringRef> key;
    CFTypeRef value = nullptr;
};
KeyAndValue FindKeyOfText(CFDictionaryRef dictionary, const std::string& text);
// Starts fetching where FindKeyOfText will look (the fetch of framework::ForEachFetchingAhead);
// changes nothing.
void PrefetchKeyOfText(CFDictionaryRef dictionary, const std::string& text, bool entry);
} // namespace detail

} // namespace CoreFoundation
