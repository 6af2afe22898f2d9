// The pool of one block size: blocks never overlap, across slabs and after blocks are given back
// and taken again.
#include "framework/ui/FixedBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 56;
using Pool = framework::FixedBlockPool<kBlock, 8>;

void Fill(void* block, std::size_t mark) {
    std::vector<unsigned char> bytes(kBlock, static_cast<unsigned char>(mark));
    std::memcpy(block, bytes.data(), kBlock);
}

bool Holds(const void* block, std::size_t mark) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < kBlock; ++i) {
        if (bytes[i] != static_cast<unsigned char>(mark)) {
            return false;
        }
    }
    return true;
}

TEST(FixedBlockPoolTest, BlocksStayApartAcrossSlabsAndReuse) {
    Pool pool;
    const std::size_t count = Pool::kBlocksPerSlab * 2 + 7;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(pool.Allocate());
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % 8, 0U);
        Fill(blocks.back(), i);
    }
    // Every other block back, then as many taken again with new contents.
    for (std::size_t i = 0; i < count; i += 2) {
        pool.Release(blocks[i]);
    }
    for (std::size_t i = 0; i < count; i += 2) {
        blocks[i] = pool.Allocate();
        Fill(blocks[i], i + 1000);
    }
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(Holds(blocks[i], i % 2 == 0 ? i + 1000 : i)) << i;
    }
    for (void* block : blocks) {
        pool.Release(block);
    }
}

} // namespace
