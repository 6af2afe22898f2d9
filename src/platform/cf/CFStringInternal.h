#pragma once
// Internal: the string object and the helpers other type files use to make and read strings.
//
// An immutable string keeps its characters in the same allocation as the object: one byte per
// character when every character is U+0000..U+00FF (Latin-1, the common case), UTF-16 units
// otherwise. Lengths and indexes count UTF-16 units either way. A mutable string keeps UTF-16
// units in a buffer of its own; a constant one points at its literal.

#include "platform/cf/CFRuntime.h"
#include "platform/cf/CFString.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace cf {

// What a string keeps outside its own allocation, made only when needed.
struct StringExtra {
    // A mutable string's characters; for an 8-bit one, their UTF-16 form once asked for.
    std::u16string units;
    CFIndex max_length = 0; // mutable strings: 0 or the most characters it may hold
};

} // namespace cf

struct __CFString : cf::Object {
    // An immortal string over characters that live as long as the process.
    constexpr explicit __CFString(std::u16string_view constant)
        : Object(cf::kStringTypeID, false, true),
          length_bits(static_cast<std::uint32_t>(constant.size())),
          constant_chars(constant.data()) {}
    // An ordinary string; made through cf::makeString and friends only. An immutable one has its
    // characters right after the object.
    __CFString(bool is_mutable, CFIndex char_count, bool is_narrow, bool is_ascii)
        : Object(cf::kStringTypeID, is_mutable, false),
          length_bits(static_cast<std::uint32_t>(char_count) | (is_narrow ? kNarrowBit : 0) |
                      (is_ascii ? kAsciiBit : 0)),
          extra() {}
    ~__CFString() {
        if (!immortal) {
            std::destroy_at(&extra);
        }
    }

    // The characters as UTF-16 units. An 8-bit string makes its UTF-16 form on the first call
    // and keeps it, so the view lasts as long as the string (or, when mutable, its next change).
    std::u16string_view text() const;
    CFIndex size() const {
        return mutable_object ? static_cast<CFIndex>(extra->units.size()) : length();
    }
    // Immutable strings: the UTF-16 units, or the characters when narrow.
    CFIndex length() const { return static_cast<CFIndex>(length_bits & kLengthMask); }
    // One byte per character, with a zero byte after them (immutable strings only).
    bool narrow() const { return (length_bits & kNarrowBit) != 0; }
    // Narrow, and every character is below U+0080.
    bool ascii() const { return (length_bits & kAsciiBit) != 0; }
    bool isNarrow() const { return narrow() && !mutable_object; }
    // Immutable strings: where the characters lie.
    const void* characters() const {
        return immortal ? static_cast<const void*>(constant_chars)
                        : static_cast<const void*>(this + 1);
    }
    std::span<const UInt8> narrowUnits() const {
        return {static_cast<const UInt8*>(characters()), static_cast<std::size_t>(length())};
    }
    std::span<const char16_t> wideUnits() const {
        if (mutable_object) {
            return {extra->units.data(), extra->units.size()};
        }
        return {static_cast<const char16_t*>(characters()), static_cast<std::size_t>(length())};
    }

    // A domain holds hundreds of thousands of short strings, each in one block with its
    // characters: the fields take 16 bytes beside the object's header.
    static constexpr std::uint32_t kNarrowBit = 0x80000000u;
    static constexpr std::uint32_t kAsciiBit = 0x40000000u;
    static constexpr std::uint32_t kLengthMask = kAsciiBit - 1;
    // The most UTF-16 units an immutable string holds.
    static constexpr CFIndex kMaxLength = kLengthMask;

    const std::uint32_t length_bits;     // immutable strings: the length, narrow and ascii
    mutable std::uint32_t hash_code = 0; // ordinary immutable strings: the hash once computed, or 0
    // Which member is live follows from the immortal flag.
    union {
        const char16_t* constant_chars; // immortal strings: their characters
        // Any other: a mutable string's characters, or an 8-bit string's UTF-16 form once made.
        mutable std::unique_ptr<cf::StringExtra> extra;
    };
};

namespace cf {

// Calls f with the characters as a span of 8-bit or of UTF-16 units.
template <class F> decltype(auto) visitUnits(const __CFString* str, F&& f) {
    if (str->isNarrow()) {
        return f(str->narrowUnits());
    }
    return f(str->wideUnits());
}

// New immutable strings, owned by the caller.
CFStringRef makeString(std::u16string_view chars);
CFStringRef makeStringFromUTF8(std::string_view utf8);
// Each byte is one character, U+0000..U+00FF.
CFStringRef makeStringFromLatin1(std::string_view latin1);

// The string object; throws on NULL or another type.
const __CFString* checkedString(CFStringRef str, const char* function);
// The characters of a string; throws on NULL or another type.
std::u16string_view stringChars(CFStringRef str, const char* function);
// The string as UTF-8 (an unpaired surrogate becomes U+FFFD), for the stand-in's own texts.
std::string utf8Text(CFStringRef str);

// What CFHash answers for a string of these ASCII characters, without making it.
CFHashCode hashOfASCII(std::string_view ascii);
// Whether the string holds exactly these ASCII characters.
bool equalsASCII(const __CFString* str, std::string_view ascii);

// Locale-independent simple case mapping of one UTF-16 unit.
char16_t lowercaseUnit(char16_t unit);
char16_t uppercaseUnit(char16_t unit);

} // namespace cf
