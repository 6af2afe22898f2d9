#pragma once
// Internal: the string object and the helpers other type files use to make and read strings.

#include "platform/cf/CFRuntime.h"
#include "platform/cf/CFString.h"

#include <string>
#include <string_view>

struct __CFString : cf::Object {
    // An immortal string over characters that live as long as the process.
    constexpr explicit __CFString(std::u16string_view constant)
        : Object(cf::kStringTypeID, false, true), literal(constant) {}
    __CFString(std::u16string chars, bool is_mutable, CFIndex limit)
        : Object(cf::kStringTypeID, is_mutable, false), storage(std::move(chars)),
          max_length(limit) {}

    std::u16string_view text() const { return immortal ? literal : std::u16string_view(storage); }

    std::u16string storage;      // the characters of an ordinary string
    std::u16string_view literal; // the characters of an immortal one
    CFIndex max_length = 0;      // mutable strings: 0 or the most characters it may hold
};

namespace cf {

// New immutable strings, owned by the caller.
CFStringRef makeString(std::u16string chars);
CFStringRef makeStringFromUTF8(std::string_view utf8);

// The characters of a string; throws on NULL or another type.
std::u16string_view stringChars(CFStringRef str, const char* function);
// The string as UTF-8 (an unpaired surrogate becomes U+FFFD), for the stand-in's own texts.
std::string utf8Text(CFStringRef str);

// Locale-independent simple case mapping of one UTF-16 unit.
char16_t lowercaseUnit(char16_t unit);
char16_t uppercaseUnit(char16_t unit);

} // namespace cf
