#pragma once
// Internal: conversions between UTF-16 code units and the byte encodings strings support
// (UTF-8, ASCII, ISO Latin-1, Windows Latin-1, MacRoman, UTF-16 with and without byte order).

#include "platform/cf/CFString.h"

#include <optional>
#include <string>
#include <string_view>

namespace cf {

bool isKnownEncoding(CFStringEncoding encoding);

// The characters the bytes stand for; nullopt when the encoding is unknown or the bytes are not
// valid in it. external: a byte order mark at the start is read as such (and dropped).
std::optional<std::u16string> decodeBytes(std::string_view bytes, CFStringEncoding encoding,
                                          bool external);

struct EncodeResult {
    CFIndex units_converted = 0; // UTF-16 units consumed
    CFIndex bytes = 0;           // bytes written (or needed when out is nullptr)
};

// Encodes whole characters (a surrogate pair is one) until the input ends, the next character
// does not fit in max_bytes, or it cannot be encoded and loss_byte is 0 (otherwise loss_byte
// stands in for it). external: UTF-16 starts with a byte order mark. out nullptr: count only.
EncodeResult encodeChars(std::u16string_view chars, CFStringEncoding encoding, UInt8 loss_byte,
                         bool external, UInt8* out, CFIndex max_bytes);

// Lenient conversions for the stand-in's own texts: invalid input becomes U+FFFD.
std::string toUTF8(std::u16string_view chars);
std::u16string fromUTF8(std::string_view bytes);

} // namespace cf
