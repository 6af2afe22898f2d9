#include "platform/memory/LargeMemory.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace memory {

namespace {

constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// The block's length as mapped: whole 2 MB pages where that adds at most a quarter, so that
// its end is a huge page too; whole 4 KB pages otherwise.
std::size_t MappedSize(std::size_t size) {
    const std::size_t huge = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    if (huge - size <= size / 4) {
        return huge;
    }
    return (size + kPageSize - 1) / kPageSize * kPageSize;
}

std::uintptr_t RoundUp(std::uintptr_t at, std::size_t to) {
    return (at + to - 1) / to * to;
}

// A mapping of `length` bytes that starts on a 2 MB boundary, so that all of its whole 2 MB
// stretches can be huge pages.
void* MapAligned(std::size_t length) {
    void* const mapped = ::mmap(nullptr, length + kHugePageSize, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kHugePageSize);
    if (aligned > start) {
        ::munmap(mapped, aligned - start);
    }
    const std::uintptr_t end = start + length + kHugePageSize;
    if (end > aligned + length) {
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    return reinterpret_cast<void*>(aligned);
}

// Makes every page present now: one request rather than a fault for each page. Systems without
// the request (before Linux 5.14) fault the pages in as they are written.
void MakePresent(void* block, std::size_t length) {
#ifdef MADV_POPULATE_WRITE
    ::madvise(block, length, MADV_POPULATE_WRITE);
#else
    static_cast<void>(block);
    static_cast<void>(length);
#endif
}

} // namespace

void* MapLarge(std::size_t size, Presence presence) {
    const std::size_t length = MappedSize(size);
    void* const block = MapAligned(length);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off or none is free, 4 KB pages back the block.
    ::madvise(block, length, MADV_HUGEPAGE);
#endif
    if (presence == Presence::Now) {
        MakePresent(block, length);
    }
    return block;
}

void UnmapLarge(void* block, std::size_t size) noexcept {
    if (block != nullptr) {
        ::munmap(block, MappedSize(size));
    }
}

void* AllocateLarge(std::size_t size, Presence presence) {
    if (size >= kLargeBlock) {
        return MapLarge(size, presence);
    }
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void FreeLarge(void* block, std::size_t size) noexcept {
    if (size >= kLargeBlock) {
        UnmapLarge(block, size);
        return;
    }
    std::free(block);
}

} // namespace memory
