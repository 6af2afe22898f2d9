#pragma once
// Whether bytes are all ASCII, eight at a time: short texts (keys, most values) take two or three
// loads instead of a loop over their bytes.

#include <cstdint>
#include <cstring>

namespace cf {

inline bool isAsciiBytes(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const auto word = [&](std::size_t at) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes + at, sizeof value);
        return value;
    };
    if (length >= 8) {
        std::uint64_t any = word(length - 8); // the last eight, overlapping the others
        for (std::size_t at = 0; at + 8 <= length; at += 8) {
            any |= word(at);
        }
        return (any & kHighBits) == 0;
    }
    unsigned char any = 0;
    for (std::size_t at = 0; at < length; ++at) {
        any |= bytes[at];
    }
    return any < 0x80;
}

} // namespace cf
