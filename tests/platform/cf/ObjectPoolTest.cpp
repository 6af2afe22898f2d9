// The pool behind small objects: aligned blocks that never overlap, across many slabs, and reuse
// of what was given back.
#include "platform/cf/CFObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using cf::ObjectPool;

struct Block {
    unsigned char* at;
    std::size_t size;
};

TEST(ObjectPoolTest, BlocksAreAlignedAndNeverOverlapAcrossSlabs) {
    ObjectPool pool;
    std::vector<Block> blocks;
    // Several slabs' worth of every size the pool holds.
    for (int round = 0; round < 40; ++round) {
        for (std::size_t size = 1; size <= ObjectPool::kMaxBlock; size += 7) {
            auto* at = static_cast<unsigned char*>(pool.allocate(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % ObjectPool::kGranule, 0u);
            std::memset(at, static_cast<int>(blocks.size() & 0xFF), size);
            blocks.push_back({at, size});
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t k = 0; k < blocks[i].size; ++k) {
            ASSERT_EQ(blocks[i].at[k], i & 0xFF) << "block " << i << " was overwritten";
        }
    }
    for (const Block& block : blocks) {
        pool.release(block.at, block.size);
    }
}

TEST(ObjectPoolTest, GivenBackBlocksAreReusedForTheirSize) {
    ObjectPool pool;
    void* a = pool.allocate(40);
    void* b = pool.allocate(48);
    pool.release(a, 40);
    pool.release(b, 48);
    EXPECT_EQ(pool.allocate(33), b); // the same 48-byte class, last given back first
    EXPECT_EQ(pool.allocate(48), a);
    void* other = pool.allocate(64);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    EXPECT_TRUE(ObjectPool::holds(ObjectPool::kMaxBlock));
    EXPECT_FALSE(ObjectPool::holds(ObjectPool::kMaxBlock + 1));
    EXPECT_FALSE(ObjectPool::holds(0));
}

} // namespace
