#pragma once
// A 64-bit hash of bytes in which every byte and its place count, for the binary writer's look-ups
// of objects written before: values that differ anywhere hash apart (but for chance), and the low
// bits, which pick a slot, depend on all of them. Long runs are hashed about as fast as they are
// copied.

#include <cstdint>
#include <string_view>

namespace plist {

std::uint64_t hashBytes(std::string_view bytes);

} // namespace plist
