#include "platform/cf/CFObjectPool.h"

#include "platform/cf/CFRuntime.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

// Builds with AddressSanitizer take every object from operator new, so that it sees each one.
#if defined(__SANITIZE_ADDRESS__)
#define VM_CF_PLAIN_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_CF_PLAIN_MEMORY 1
#endif
#endif

namespace cf {
namespace {

// Every slab ever made, shared by the pools of all threads and kept until the process ends.
struct Slabs {
    std::mutex mutex;
    std::vector<std::unique_ptr<char[]>> all;

    char* make() {
        auto slab = std::make_unique_for_overwrite<char[]>(ObjectPool::kSlabSize);
        const std::lock_guard lock(mutex);
        all.push_back(std::move(slab));
        return all.back().get();
    }
};

char* newSlab() {
    static Immortal<Slabs> slabs;
    return slabs->make();
}

#ifndef VM_CF_PLAIN_MEMORY
constinit thread_local ObjectPool thread_pool;
#endif

} // namespace

void* ObjectPool::allocate(std::size_t size) {
    const std::size_t index = classOf(size);
    if (FreeBlock* block = free_[index]) {
        free_[index] = block->next;
        // The next block of this size is most likely wanted soon, and lies elsewhere in memory.
        __builtin_prefetch(block->next, 1);
        return block;
    }
    const std::size_t block_size = (index + 1) * kGranule;
    if (left_ < block_size) {
        cursor_ = newSlab();
        left_ = kSlabSize;
    }
    void* block = cursor_;
    cursor_ += block_size;
    left_ -= block_size;
    return block;
}

void ObjectPool::release(void* block, std::size_t size) noexcept {
    const std::size_t index = classOf(size);
    free_[index] = ::new (block) FreeBlock{free_[index]};
}

void* allocateObject(std::size_t size) {
#ifndef VM_CF_PLAIN_MEMORY
    if (ObjectPool::holds(size)) {
        return thread_pool.allocate(size);
    }
#endif
    return ::operator new(size);
}

void freeObject(void* memory, [[maybe_unused]] std::size_t size) noexcept {
#ifndef VM_CF_PLAIN_MEMORY
    if (ObjectPool::holds(size)) {
        thread_pool.release(memory, size);
        return;
    }
#endif
#ifdef __cpp_sized_deallocation
    // With AddressSanitizer, this also checks that every object is freed with the size it was
    // made with, as the pool needs.
    ::operator delete(memory, size);
#else
    ::operator delete(memory);
#endif
}

} // namespace cf
