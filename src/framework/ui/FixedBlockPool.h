#pragma once
// Memory for many objects of one size made and freed on one thread (the rows of a list): blocks
// carved from slabs and kept on a free list for reuse, so that each costs its own size and no
// allocator header, and making hundreds of thousands of them is cheap. Slabs are kept until the
// process ends. Builds with AddressSanitizer take every block from operator new, so that the
// sanitizers still see each one.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VM_FIXED_BLOCK_POOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_FIXED_BLOCK_POOL_PLAIN 1
#endif
#endif

namespace framework {

template <std::size_t BlockSize, std::size_t Alignment> class FixedBlockPool {
    static_assert(BlockSize >= sizeof(void*) && BlockSize % Alignment == 0);
    static_assert(Alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

public:
    static constexpr std::size_t kBlocksPerSlab = 1024;

    void* Allocate() {
#ifdef VM_FIXED_BLOCK_POOL_PLAIN
        return ::operator new(BlockSize);
#else
        if (mFree != nullptr) {
            FreeBlock* const block = mFree;
            mFree = block->next;
            // Freed blocks are cold: the next one is fetched while this one is being filled, so
            // that making many objects does not wait on one miss after another.
            if (mFree != nullptr) {
                __builtin_prefetch(mFree, 1);
            }
            return block;
        }
        if (mLeft == 0) {
            mSlabs.push_back(
                std::make_unique_for_overwrite<std::byte[]>(BlockSize * kBlocksPerSlab));
            mCursor = mSlabs.back().get();
            mLeft = kBlocksPerSlab;
        }
        void* const block = mCursor;
        mCursor += BlockSize;
        --mLeft;
        return block;
#endif
    }

    void Release(void* block) noexcept {
#ifdef VM_FIXED_BLOCK_POOL_PLAIN
        ::operator delete(block);
#else
        mFree = ::new (block) FreeBlock{mFree};
#endif
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    FreeBlock* mFree = nullptr;
    std::byte* mCursor = nullptr;
    std::size_t mLeft = 0;
    std::vector<std::unique_ptr<std::byte[]>> mSlabs;
};

} // namespace framework
