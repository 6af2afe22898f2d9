// Large blocks: every byte of what was asked for is there, mapped blocks start zero, and what is
// given back is the whole mapping.
#include "platform/memory/LargeMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Sizes around the point where blocks are mapped and around whole 2 MB pages, where the mapped
// length is rounded one way or the other.
const std::vector<std::size_t> kSizes = {
    1,
    memory::kLargeBlock - 1,
    memory::kLargeBlock,
    memory::kLargeBlock + 1,
    (std::size_t{5} << 20) - 4095,
    (std::size_t{6} << 20) - 1,
    (std::size_t{6} << 20) + 1,
    (std::size_t{9} << 20) + 123,
};

// The process's mapped address space, in kB.
std::int64_t MappedKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmSize:") {
            std::int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

TEST(LargeMemoryTest, EveryByteAskedForIsThereAndMappedBlocksStartZero) {
    for (const memory::Presence presence : {memory::Presence::Now, memory::Presence::OnWrite}) {
        for (const std::size_t size : kSizes) {
            SCOPED_TRACE(size);
            auto* const block = static_cast<unsigned char*>(memory::AllocateLarge(size, presence));
            ASSERT_NE(block, nullptr);
            if (size >= memory::kLargeBlock) {
                EXPECT_TRUE(
                    std::all_of(block, block + size, [](unsigned char b) { return b == 0; }));
            }
            std::fill_n(block, size, static_cast<unsigned char>(0xA5));
            EXPECT_EQ(block[0], 0xA5);
            EXPECT_EQ(block[size - 1], 0xA5);
            memory::FreeLarge(block, size);
        }
    }
}

TEST(LargeMemoryTest, GivingBlocksBackLeavesNoMappingBehind) {
    const std::int64_t before = MappedKilobytes();
    if (before < 0) {
        GTEST_SKIP() << "no /proc/self/status to read the mapped size from";
    }
    // Mapped sizes only: the heap (and a sanitizer's quarantine) may keep what it frees.
    for (int round = 0; round < 40; ++round) {
        for (const std::size_t size : kSizes) {
            if (size >= memory::kLargeBlock) {
                memory::FreeLarge(memory::AllocateLarge(size, memory::Presence::OnWrite), size);
            }
        }
    }
    // Forty rounds of leaked tails would be tens of MB.
    EXPECT_LT(MappedKilobytes() - before, 8 * 1024);
}

TEST(LargeMemoryTest, AVectorKeepsItsElementsAsItGrowsIntoLargeBlocks) {
    std::vector<std::uint32_t, memory::LargeAllocator<std::uint32_t>> values;
    const std::size_t count = 3 * memory::kLargeBlock / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(static_cast<std::uint32_t>(i * 2654435761U));
    }
    std::vector<std::uint32_t, memory::LargeAllocator<std::uint32_t>> copy = values;
    values.shrink_to_fit();
    ASSERT_EQ(copy.size(), count);
    for (std::size_t i = 0; i < count; i += 4093) {
        ASSERT_EQ(copy[i], static_cast<std::uint32_t>(i * 2654435761U));
    }
    EXPECT_TRUE(std::equal(values.begin(), values.end(), copy.begin(), copy.end()));
}

} // namespace
