#pragma once
// Internal: memory for the stand-in's objects. Reading a large property list makes and later frees
// hundreds of thousands of small objects; taking them from per-size free lists over large slabs
// keeps that cheap and keeps the general allocator from sorting out every one of them again. Slabs
// are kept for reuse and never given back. Builds with AddressSanitizer take every object from
// operator new instead, so that the sanitizers still see each one.

#include <cstddef>

namespace cf {

// Blocks of up to kMaxBlock bytes in steps of kGranule, carved from slabs of kSlabSize bytes.
// One pool belongs to one thread; a block may be given back to another thread's pool.
class ObjectPool {
public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kMaxBlock = 256;
    static constexpr std::size_t kSlabSize = std::size_t{64} * 1024;

    constexpr ObjectPool() = default;

    static constexpr bool holds(std::size_t size) { return size > 0 && size <= kMaxBlock; }
    // A block of at least size bytes, aligned to kGranule; size must be one the pool holds.
    void* allocate(std::size_t size);
    // Takes back a block that allocate(size) answered, for the same size.
    void release(void* block, std::size_t size) noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t classOf(std::size_t size) { return (size - 1) / kGranule; }

    FreeBlock* free_[kMaxBlock / kGranule] = {};
    char* cursor_ = nullptr; // the unused rest of the current slab
    std::size_t left_ = 0;
};

// Memory for an object of size bytes (aligned for any object), and its return.
void* allocateObject(std::size_t size);
void freeObject(void* memory, std::size_t size) noexcept;

} // namespace cf
