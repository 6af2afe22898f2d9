#include "platform/plist/ByteHash.h"

#include <bit>
#include <cstring>

namespace plist {

namespace {

constexpr std::size_t kLaneCount = 4;
constexpr std::size_t kLaneBytes = 16;
constexpr std::size_t kStripe = kLaneCount * kLaneBytes;
constexpr std::uint64_t kLaneKeys[kLaneCount][2] = {
    {0xA0761D6478BD642FULL, 0xE7037ED1A0B428DBULL},
    {0x8EBC6AF09C88C6E3ULL, 0x589965CC75374CC3ULL},
    {0x1D8E4E27C47D124FULL, 0x9E3779B97F4A7C15ULL},
    {0xD6E8FEB86659FD93ULL, 0xC2B2AE3D27D4EB4FULL},
};

std::uint64_t load(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Both halves of the 128-bit product, folded.
std::uint64_t foldedProduct(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Eight bytes at a time, then the rest, finished with a 64-bit mix.
std::uint64_t hashShort(std::string_view bytes, std::uint64_t seed) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = seed;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        hash = (hash ^ load(bytes.data() + i)) * kMultiplier;
        hash ^= hash >> 29;
    }
    for (; i < bytes.size(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * kMultiplier;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return hash ^ (hash >> 33);
}

} // namespace

std::uint64_t hashBytes(std::string_view bytes) {
    const std::uint64_t seed = 0xCBF29CE484222325ULL ^ bytes.size();
    if (bytes.size() < kStripe) {
        return hashShort(bytes, seed);
    }
    // Stripes of 64 bytes in four independent lanes of 16: each lane adds the folded product of
    // its two words to its rotated sum, so that the order of the stripes counts too.
    std::uint64_t lanes[kLaneCount] = {seed, 0, 0, 0};
    std::size_t at = 0;
    for (; at + kStripe <= bytes.size(); at += kStripe) {
        for (std::size_t lane = 0; lane < kLaneCount; ++lane) {
            const char* const words = bytes.data() + at + lane * kLaneBytes;
            lanes[lane] =
                std::rotl(lanes[lane], 23) + foldedProduct(load(words) ^ kLaneKeys[lane][0],
                                                           load(words + 8) ^ kLaneKeys[lane][1]);
        }
    }
    const std::uint64_t folded =
        foldedProduct(lanes[0] ^ kLaneKeys[0][1], lanes[1] ^ kLaneKeys[1][1]) ^
        foldedProduct(lanes[2] ^ kLaneKeys[2][1], lanes[3] ^ kLaneKeys[3][1]);
    return hashShort(bytes.substr(at), folded);
}

} // namespace plist
