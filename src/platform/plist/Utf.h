#pragma once
// Text conversions of the codec: UTF-8 checks and UTF-8/UTF-16 conversions with explicit lengths,
// so U+0000 is an ordinary character.

#include "platform/cf/CFBase.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plist {

// The offset of the first byte that does not belong to well-formed UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF included), or nothing when all of it is well formed.
std::optional<std::size_t> findInvalidUtf8(std::string_view text);

void appendUtf8(std::string& out, char32_t code_point);

// The UTF-16 units of well-formed UTF-8, into a buffer that is reused between calls.
void utf8ToUtf16(std::string_view text, std::vector<UniChar>& units);

// Appends the UTF-8 form of UTF-16 units; an unpaired surrogate becomes U+FFFD.
void appendUtf16AsUtf8(std::string& out, const UniChar* units, std::size_t count);

// The UTF-16 units of a string, into a buffer that is reused between calls.
void copyCharacters(CFStringRef str, std::vector<UniChar>& units);

bool isAscii(const UniChar* units, std::size_t count);

} // namespace plist
