#pragma once
// Layout constants of the binary property-list format shared by its reader and writer.

#include <cstdint>
#include <string_view>

namespace plist::bplist {

inline constexpr std::string_view kMagic = "bplist00";
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kTrailerSize = 32;

// The high nibble of an object's marker byte.
enum Type : unsigned {
    kSimple = 0x0, // null, false, true, fill
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAsciiString = 0x5,
    kUtf16String = 0x6,
    kUid = 0x8,
    kArray = 0xA,
    kOrderedSet = 0xB,
    kSet = 0xC,
    kDictionary = 0xD,
};

inline constexpr std::uint8_t kNull = 0x00;
inline constexpr std::uint8_t kFalse = 0x08;
inline constexpr std::uint8_t kTrue = 0x09;
inline constexpr std::uint8_t kDateMarker = 0x33;
inline constexpr std::uint8_t kReal32Marker = 0x22;
inline constexpr std::uint8_t kReal64Marker = 0x23;
// A low nibble of 0xF means the count follows as an integer object.
inline constexpr unsigned kCountFollows = 0xF;

} // namespace plist::bplist
