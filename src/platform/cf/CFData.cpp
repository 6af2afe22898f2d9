// Byte data, immutable and mutable; a mutable data made with a capacity never grows past it.
// The bytes are never zero-filled before they are overwritten: large data is written once.
#include "platform/cf/CFData.h"

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFRuntime.h"
#include "platform/memory/LargeMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <sys/mman.h>

namespace cf {
namespace {

// Keeps byte sequences in reference-counted objects that either own a heap or mapped block or
// borrow bytes from elsewhere. Creation ends in makeData, which copies, in
// _CFDataCreateWithBytesNoCopy, which records how to give the bytes back, or in
// _CFDataCreateFilled, which lets a callback write them. Sharing a range and moving pages out of a
// range both build on the borrowing form. The public functions check type and arguments first,
// then edits go through resize or CFDataReplaceBytes, which grow the block through reserve and
// takeRoom. The fields bytes, length and zero_from must stay in step, since zero_from decides
// which bytes a later growth has to clear.
constexpr std::size_t kPageSize = 4096;

// Bytes a data object owns. Large rooms are mapped from the system with all their pages made
// present at once; those start out zero.
class Room {
public:
    Room() = default;
    explicit Room(std::size_t size) : size_(size) {
        // The size alone picks the kind of block, and mapped_ records the choice because the
        // destructor must give each kind back differently.
        if (size >= memory::kLargeBlock) {
            bytes_ = static_cast<UInt8*>(memory::MapLarge(size, memory::Presence::Now));
            mapped_ = true;
            return;
        }
        // The heap block is left uninitialized, so zeroed() answers false and the owner has to
        // clear any byte it exposes without writing it.
        bytes_ = std::make_unique_for_overwrite<UInt8[]>(size).release();
    }
    // The source is left null, empty and unmapped, so its destructor has nothing to free.
    Room(Room&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
          mapped_(std::exchange(other.mapped_, false)) {}
    Room& operator=(Room&& other) noexcept {
        // The present block moves into old and is freed on return, once the new one is in place.
        Room old(std::move(*this));
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        return *this;
    }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
    ~Room() {
        if (mapped_) {
            memory::UnmapLarge(bytes_, size_);
        } else {
            std::unique_ptr<UInt8[]> owner(bytes_);
        }
    }

    UInt8* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }
    // Whether the room came zero-filled: mapped from the system.
    bool zeroed() const { return mapped_; }

private:
    UInt8* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

} // namespace
} // namespace cf

struct __CFData : cf::Object {
    __CFData(bool is_mutable, CFIndex limit)
        : Object(cf::kDataTypeID, is_mutable, false), capacity(limit) {}
    ~__CFData() {
        // Only borrowed bytes are handed back here, and such data has an empty storage. Owned
        // bytes are freed by storage's own destructor after this body.
        if (deallocate != nullptr) {
            deallocate(context, bytes);
        }
    }
    __CFData(const __CFData&) = delete;
    __CFData& operator=(const __CFData&) = delete;

    // Zero for borrowed bytes, so code that needs the end of the bytes takes the larger of this
    // and length.
    CFIndex room() const { return static_cast<CFIndex>(storage.size()); }

    // Replaces the bytes with `new_room` of its own, keeping the first `keep`.
    void takeRoom(CFIndex new_room, CFIndex keep) {
        // Allocated before any field changes: if this throws, the object still has its old bytes
        // and length.
        cf::Room grown(static_cast<std::size_t>(new_room));
        if (keep > 0) {
            std::memcpy(grown.bytes(), bytes, static_cast<std::size_t>(keep));
        }
        // A mapped room is zero after the kept bytes. Nothing is known of a heap room, so the mark
        // goes to its very end, which says that no byte is known to be zero.
        zero_from = grown.zeroed() ? keep : new_room;
        // This frees the old block, so the copy above must come first. Pointers handed out earlier
        // by CFDataGetBytePtr are stale from here on.
        storage = std::move(grown);
        bytes = storage.bytes();
    }
    // Makes room for `needed` bytes, growing geometrically.
    void reserve(CFIndex needed) {
        if (needed > room()) {
            // With room 1, a need of 10 gives 16; with room 16, a need of 17 gives 32 and a need
            // of 100 gives 100. The capacity limits the length, not this room, which may exceed
            // it.
            takeRoom(std::max({needed, room() * 2, CFIndex{16}}), length);
        }
    }
    // Sets the length; new bytes at the end are zero.
    void resize(CFIndex new_length) {
        if (new_length > length) {
            reserve(new_length);
            // Only bytes below zero_from need clearing. If a mapped data shrank from 100 to 60
            // bytes, zero_from is 100; growing it to 150 within its room clears 60 to 99 and
            // leaves 100 to 149 untouched. For a heap room the mark is the end, so the whole new
            // part is cleared.
            const CFIndex dirty_end = std::min(new_length, zero_from);
            if (dirty_end > length) {
                std::memset(bytes + length, 0, static_cast<std::size_t>(dirty_end - length));
            }
        }
        // Does nothing when growing. It reads the old length, so it must run before the assignment
        // below.
        shorten(new_length);
        length = new_length;
    }
    // Notes that the length goes down to new_length: the bytes after it are no longer zero.
    void shorten(CFIndex new_length) {
        if (new_length < length) {
            // The larger value is kept because an earlier, longer content may have left bytes
            // beyond the present length.
            zero_from = std::max(zero_from, length);
        }
    }

    UInt8* bytes = nullptr; // never NULL, even while the data is empty
    CFIndex length = 0;
    CFIndex capacity = 0;  // mutable data: 0 for no limit
    cf::Room storage;      // the bytes, when the data owns them
    // May lie below length, since writes that extend the data do not move it. What must hold is
    // that bytes past both length and this mark are zero.
    CFIndex zero_from = 0; // owned bytes from here to the end of the room are zero
    // Gives back bytes the data was handed without copying them.
    void (*deallocate)(void* context, const UInt8* bytes) = nullptr;
    void* context = nullptr;
};

namespace cf {
namespace {

std::span<const UInt8> contentOf(const __CFData* data) {
    return {data->bytes, static_cast<std::size_t>(data->length)};
}

bool equalData(CFTypeRef a, CFTypeRef b) {
    const auto x = contentOf(static_cast<CFDataRef>(a));
    const auto y = contentOf(static_cast<CFDataRef>(b));
    // The sizes go first because this form of std::equal reads as many bytes from y as x has.
    // Whether either data is mutable plays no part.
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

CFHashCode hashData(CFTypeRef cf) {
    // The length and at most the first 80 bytes: equal data hash equally, large data stays cheap.
    const auto bytes = contentOf(static_cast<CFDataRef>(cf));
    // The length is mixed in so that data with the same first 80 bytes but different lengths start
    // apart. Data of one length that differ only after byte 80 collide, and equalData tells them
    // apart.
    std::uint64_t h = 0xcbf29ce484222325ULL ^ bytes.size();
    for (const UInt8 byte : bytes.first(std::min<size_t>(bytes.size(), 80))) {
        h = (h ^ byte) * 0x100000001b3ULL;
    }
    return static_cast<CFHashCode>(h);
}

std::string describeData(CFTypeRef cf) {
    const __CFData* data = static_cast<CFDataRef>(cf);
    const auto bytes = contentOf(data);
    // Borrowed bytes have no room, so their length is shown as the capacity. The limit given at
    // creation is not printed.
    std::string text = "{length = " + std::to_string(bytes.size()) +
                       ", capacity = " + std::to_string(std::max(data->room(), data->length)) +
                       ", bytes = 0x";
    // At most 24 bytes, or 48 digits, are printed; from 25 bytes on the dots follow them.
    const size_t shown = std::min<size_t>(bytes.size(), 24);
    for (size_t i = 0; i < shown; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
    }
    if (shown < bytes.size()) {
        text += " ... ";
    }
    return text + "}";
}

const __CFData* checked(CFDataRef data, const char* function) {
    return as<__CFData>(data, kDataTypeID, function);
}

__CFData* checkedMutable(CFMutableDataRef data, const char* function) {
    return asMutable<__CFData>(data, kDataTypeID, function);
}

void checkBytes(const UInt8* bytes, CFIndex length, const char* function) {
    // NULL is accepted with length 0, which CFDataDeleteBytes relies on.
    if (length < 0 || (bytes == nullptr && length > 0)) {
        throwInvalid(function, "bad byte buffer");
    }
}

void checkGrowth(const __CFData* data, CFIndex new_length, const char* function) {
    // Callers pass the final length, so a replacement that removes as much as it adds still passes
    // on a full data.
    if (data->capacity > 0 && new_length > data->capacity) {
        throwCapacity(function, data->capacity);
    }
}

// A new data holding a copy of the bytes.
__CFData* makeData(std::span<const UInt8> bytes, bool is_mutable, CFIndex capacity) {
    // Held by an owner so the object is released if taking its room throws.
    Owned<CFDataRef> made(create<__CFData>(is_mutable, capacity));
    __CFData* data = const_cast<__CFData*>(made.get());
    const auto length = static_cast<CFIndex>(bytes.size());
    // Even an empty data gets one byte of room, so bytes points into a real block.
    data->takeRoom(std::max<CFIndex>(length, 1), 0);
    std::copy(bytes.begin(), bytes.end(), data->bytes);
    data->length = length;
    return const_cast<__CFData*>(made.release());
}

CFMutableDataRef makeMutable(std::span<const UInt8> bytes, CFIndex capacity, const char* function) {
    if (capacity < 0) {
        throwInvalid(function, "negative capacity");
    }
    // An oversized source is refused before anything is allocated.
    if (capacity > 0 && static_cast<CFIndex>(bytes.size()) > capacity) {
        throwCapacity(function, capacity);
    }
    return makeData(bytes, true, capacity);
}

// A mapping that a data object took over.
struct Mapping {
    // The start and size of the whole mapping. The data's bytes may begin partway into its first
    // page, and munmap needs a page boundary.
    void* base;
    std::size_t size;
};

void unmap(void* mapping, const UInt8*) {
    const std::unique_ptr<Mapping> owned(static_cast<Mapping*>(mapping));
    ::munmap(owned->base, owned->size);
}

std::uintptr_t pageFloor(std::uintptr_t at) {
    // Rounds down to a page boundary: 5000 gives 4096.
    return at / kPageSize * kPageSize;
}

std::uintptr_t pageCeil(std::uintptr_t at) {
    // Rounds up, leaving boundaries alone: 4096 stays 4096 and 4097 gives 8192.
    return pageFloor(at + kPageSize - 1);
}

// Moves the pages of source into a new mapping, leaving fresh zero pages behind; answers the new
// data, or NULL when the system would not move them.
CFDataRef movePages(const UInt8* first, std::size_t length) {
    // Small numbers show the layout: start 0x1100 and length 0x5000 give end 0x6100, outer 0x1000,
    // inner_start 0x2000 and inner_end 0x6000. The new mapping has 0x6000 bytes, 0x4000 of them
    // are moved to offset 0x1000, and 0xF00 bytes before and 0x100 after are copied.
    const auto start = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t end = start + length;
    const std::uintptr_t outer = pageFloor(start);
    const std::uintptr_t inner_start = pageCeil(start);
    const std::uintptr_t inner_end = pageFloor(end);
    auto mapping = std::make_unique<Mapping>(Mapping{nullptr, pageCeil(end) - outer});
    // The full target is mapped first, so the fixed-address move below lands on addresses held for
    // it and the two partial pages have memory behind them.
    mapping->base =
        ::mmap(nullptr, mapping->size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping->base == MAP_FAILED) {
        return nullptr;
    }
    auto* const to = static_cast<UInt8*>(mapping->base);
    void* const moved_to = to + (inner_start - outer);
    void* const moved_from = reinterpret_cast<void*>(inner_start);
    const std::size_t moved = inner_end - inner_start;
    // The pages change address without a byte being copied. On failure the new mapping is dropped
    // and the caller copies instead.
    if (::mremap(moved_from, moved, moved, MREMAP_MAYMOVE | MREMAP_FIXED, moved_to) == MAP_FAILED) {
        ::munmap(mapping->base, mapping->size);
        return nullptr;
    }
    // The source keeps its length: zero pages take the place of those that left.
    if (::mmap(moved_from, moved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
               -1, 0) == MAP_FAILED) {
        // Without these pages the source would have a hole within its length, and any later access
        // there would fault.
        die("_CFDataCreateTakingRange", "cannot map memory back into a data object");
    }
    // The partial pages at the ends are copied.
    UInt8* const bytes = to + (start - outer);
    // These pages may also hold source bytes outside the range, so they stay where they are.
    std::memcpy(bytes, first, inner_start - start);
    std::memcpy(bytes + (inner_end - start), reinterpret_cast<const UInt8*>(inner_end),
                end - inner_end);
    // The mapping record passes to the new data; if creating that data throws, unmap is run there
    // and nothing leaks.
    return _CFDataCreateWithBytesNoCopy(bytes, static_cast<CFIndex>(length), unmap,
                                        mapping.release());
}

void releaseSource(void* source, const UInt8*) {
    CFRelease(static_cast<CFDataRef>(source));
}

} // namespace

constinit const ClassRecord kDataClass = {"CFData", destroy<__CFData>, equalData, hashData,
                                          describeData};

} // namespace cf

using namespace cf;

CFTypeID CFDataGetTypeID() {
    return kDataTypeID;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    checkBytes(bytes, length, "CFDataCreate");
    return makeData({bytes, static_cast<size_t>(length)}, false, 0);
}

CFDataRef _CFDataCreateWithBytesNoCopy(const UInt8* bytes, CFIndex length,
                                       void (*deallocate)(void* context, const UInt8* bytes),
                                       void* context) {
    checkBytes(bytes, length, "_CFDataCreateWithBytesNoCopy");
    __CFData* data = nullptr;
    try {
        data = create<__CFData>(false, 0);
    } catch (...) {
        // The caller gave up the bytes by calling, so they are given back here too, as no object
        // exists to do it later.
        if (deallocate != nullptr) {
            deallocate(context, bytes);
        }
        throw;
    }
    data->deallocate = deallocate;
    data->context = context;
    // A shared byte stands in for NULL, so an empty data still has a non-null pointer.
    static const UInt8 no_bytes = 0;
    data->bytes = const_cast<UInt8*>(bytes != nullptr ? bytes : &no_bytes);
    data->length = length;
    return data;
}

CFDataRef _CFDataCreateFilled(CFIndex max_length, CFIndex (*fill)(UInt8* bytes, void* context),
                              void* context) {
    if (max_length < 0 || fill == nullptr) {
        throwInvalid("_CFDataCreateFilled", "bad length or fill function");
    }
    // The owner releases the object both when fill throws and when it gives up with a negative
    // count.
    Owned<CFDataRef> made(create<__CFData>(false, 0));
    __CFData* data = const_cast<__CFData*>(made.get());
    data->takeRoom(std::max<CFIndex>(max_length, 1), 0);
    const CFIndex written = fill(data->bytes, context);
    if (written < 0) {
        return nullptr;
    }
    if (written > max_length) {
        // Memory past the block is already overwritten by now, so this ends in die rather than in
        // an exception.
        die("_CFDataCreateFilled", "the fill function wrote past the room it was given");
    }
    data->length = written;
    return made.release();
}

CFDataRef _CFDataCreateSharingRange(CFDataRef data, CFRange range) {
    const __CFData* source = checked(data, "_CFDataCreateSharingRange");
    checkRange(range, source->length, "_CFDataCreateSharingRange");
    const UInt8* first = source->bytes + range.location;
    // A view would not survive a mutable source, whose bytes can change or move when it grows.
    if (source->mutable_object) {
        return makeData({first, static_cast<size_t>(range.length)}, false, 0);
    }
    // Retained before the call, because a failed creation runs releaseSource, which balances this
    // retain.
    CFRetain(data);
    return _CFDataCreateWithBytesNoCopy(first, range.length, releaseSource,
                                        const_cast<void*>(static_cast<const void*>(data)));
}

CFDataRef _CFDataCreateTakingRange(CFMutableDataRef data, CFRange range) {
    __CFData* source = checkedMutable(data, "_CFDataCreateTakingRange");
    checkRange(range, source->length, "_CFDataCreateTakingRange");
    const UInt8* first = source->bytes + range.location;
    const auto length = static_cast<std::size_t>(range.length);
    // Only whole pages can move, and only out of memory mapped for the data alone.
    if (source->storage.zeroed() && length >= memory::kLargeBlock) {
        if (CFDataRef taken = movePages(first, length)) {
            return taken;
        }
    }
    return makeData({first, length}, false, 0);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data) {
    return makeData(contentOf(checked(data, "CFDataCreateCopy")), false, 0);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
    return makeMutable({}, capacity, "CFDataCreateMutable");
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDataRef data) {
    return makeMutable(contentOf(checked(data, "CFDataCreateMutableCopy")), capacity,
                       "CFDataCreateMutableCopy");
}

CFIndex CFDataGetLength(CFDataRef data) {
    return checked(data, "CFDataGetLength")->length;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    return checked(data, "CFDataGetBytePtr")->bytes;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
    return checkedMutable(data, "CFDataGetMutableBytePtr")->bytes;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    const __CFData* source = checked(data, "CFDataGetBytes");
    checkRange(range, source->length, "CFDataGetBytes");
    checkBytes(buffer, range.length, "CFDataGetBytes");
    std::copy_n(source->bytes + range.location, range.length, buffer);
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
    __CFData* target = checkedMutable(data, "CFDataSetLength");
    if (length < 0) {
        throwInvalid("CFDataSetLength", "negative length");
    }
    checkGrowth(target, length, "CFDataSetLength");
    target->resize(length);
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extra_length) {
    __CFData* target = checkedMutable(data, "CFDataIncreaseLength");
    // The bound keeps the sum with the present length from overflowing CFIndex.
    if (extra_length < 0 || extra_length > (CFIndex{1} << 48)) {
        throwInvalid("CFDataIncreaseLength", "bad extra length");
    }
    checkGrowth(target, target->length + extra_length, "CFDataIncreaseLength");
    target->resize(target->length + extra_length);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
    // Appending is replacing an empty range at the end, so the limit and overlap handling below
    // apply to it too.
    CFDataReplaceBytes(data, CFRangeMake(CFDataGetLength(data), 0), bytes, length);
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* new_bytes,
                        CFIndex new_length) {
    __CFData* target = checkedMutable(data, "CFDataReplaceBytes");
    checkRange(range, target->length, "CFDataReplaceBytes");
    checkBytes(new_bytes, new_length, "CFDataReplaceBytes");
    if (new_length > (CFIndex{1} << 48)) {
        throwInvalid("CFDataReplaceBytes", "bad length");
    }
    // Replacing 3 bytes at offset 2 of a 10-byte data with 5 bytes gives 10 - 3 + 5 = 12. The tail
    // of 5 bytes then moves from offset 5 to 7, and the new bytes fill 2 to 6.
    const CFIndex total = target->length - range.length + new_length;
    checkGrowth(target, total, "CFDataReplaceBytes");
    // Copied first when the new bytes lie inside the data itself: growing may move them.
    std::vector<UInt8> inside;
    const UInt8* own_end = target->bytes + std::max(target->room(), target->length);
    // The function objects give a defined order even for pointers into unrelated blocks, where the
    // plain operators do not.
    if (new_length > 0 && std::greater_equal<const UInt8*>()(new_bytes, target->bytes) &&
        std::less<const UInt8*>()(new_bytes, own_end)) {
        inside.assign(new_bytes, new_bytes + new_length);
        new_bytes = inside.data();
    }
    // Growing keeps all of the old length, so the tail is still at its old offset for the move
    // below.
    target->reserve(total);
    const CFIndex tail_from = range.location + range.length;
    // Old and new places of the tail may overlap, hence memmove. It must leave before the new
    // bytes are written, or a longer replacement would overwrite it.
    std::memmove(target->bytes + range.location + new_length, target->bytes + tail_from,
                 static_cast<size_t>(target->length - tail_from));
    if (new_length > 0) {
        std::memcpy(target->bytes + range.location, new_bytes, static_cast<size_t>(new_length));
    }
    // Marks the bytes left behind by a shrinking replacement as dirty, so a later resize clears
    // them.
    target->shorten(total);
    target->length = total;
}

void CFDataDeleteBytes(CFMutableDataRef data, CFRange range) {
    CFDataReplaceBytes(data, range, nullptr, 0);
}
