// Memory for large buffers and tables (a file's bytes, the tables of a dictionary of many
// entries). Fresh memory costs a fault for every 4 KB page first written, which on many machines
// (virtual ones above all) costs more than writing the page; these blocks are mapped apart and
// backed by 2 MB pages where the system allows it. Small blocks come from the heap as usual.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace memory {

// Blocks of this size or more are mapped straight from the system.
inline constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

enum class Presence {
    // Every page made present at once: for a block written whole straight away.
    Now,
    // Pages come as they are first written: for a table whose room runs ahead of its use.
    OnWrite,
};

// A zeroed block of size bytes (at least kLargeBlock), mapped from the system. Throws
// std::bad_alloc.
void* MapLarge(std::size_t size, Presence presence);
// Gives back what MapLarge gave for the same size.
void UnmapLarge(void* block, std::size_t size) noexcept;

// size bytes: mapped from the system from kLargeBlock on, from the heap below.
void* AllocateLarge(std::size_t size, Presence presence);
// Frees what AllocateLarge gave for the same size.
void FreeLarge(void* block, std::size_t size) noexcept;

// For std::vector and the like: their large buffers come from AllocateLarge.
template <typename T> struct LargeAllocator {
    // Heap blocks are aligned for any type up to this; mapped ones to a page.
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(AllocateLarge(count * sizeof(T), Presence::OnWrite));
    }
    void deallocate(T* block, std::size_t count) noexcept { FreeLarge(block, count * sizeof(T)); }

    template <typename U> bool operator==(const LargeAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

} // namespace memory
