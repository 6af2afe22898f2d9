#pragma once
// Reads a binary property list ("bplist00"). Every offset, size, count, integer width and object
// reference is checked against the buffer before it is used, so no input makes it read outside
// the buffer. An object that contains itself through any path is refused, as is nesting deeper
// than the limit and a document whose shared objects would expand into an enormous tree.

#include "platform/cf/CFBase.h"
#include "platform/memory/LargeMemory.h"
#include "platform/plist/OwnedCF.h"
#include "platform/plist/PlistBuilder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace plist {

class BinaryPlistReader {
public:
    BinaryPlistReader(const UInt8* bytes, std::size_t length, PlistBuilder& builder);
    BinaryPlistReader(const BinaryPlistReader&) = delete;
    BinaryPlistReader& operator=(const BinaryPlistReader&) = delete;

    // Throws PlistError naming what is wrong and at which byte.
    OwnedCF read();

private:
    struct Trailer {
        unsigned offset_size = 0;
        unsigned ref_size = 0;
        std::uint64_t object_count = 0;
        std::uint64_t top_object = 0;
        std::uint64_t offset_table = 0;
    };
    struct Read {
        OwnedCF value;
        int height = 0; // levels of containers inside and including the object
    };

    void readTrailer();
    Read readObject(std::uint64_t index, int depth, bool as_key);
    // The object whose marker is at offset, made anew.
    Read readFresh(std::uint64_t offset, int depth, bool as_key);
    Read readInteger(std::uint64_t offset, unsigned info);
    Read readReal(std::uint64_t offset, unsigned info);
    Read readString(std::uint64_t offset, unsigned type, unsigned info, bool as_key);
    Read readArray(std::uint64_t offset, unsigned info, int depth);
    Read readDictionary(std::uint64_t offset, unsigned info, int depth);
    void makeRoom(ReferenceStack& stack, std::uint64_t count) const;
    static void push(ReferenceStack& stack, OwnedCF& value);
    bool cacheable(unsigned type, bool as_key) const;
    void checkNesting(std::uint64_t offset, int depth) const;
    void countProduced(std::uint64_t values, std::uint64_t offset);
    std::uint64_t objectOffset(std::uint64_t index) const;
    // The element count of a string, data, array or dictionary whose marker is at `offset`;
    // `pos` moves past it. The `element_size`-byte elements must fit before the offset table.
    std::uint64_t readCount(std::uint64_t offset, unsigned info, std::uint64_t element_size,
                            std::uint64_t& pos) const;
    std::uint64_t readRef(std::uint64_t pos) const {
        // The references of a container lie where readCount found room for them.
        const std::uint64_t ref = readInside(pos, trailer_.ref_size);
        if (ref >= trailer_.object_count) {
            failReference(pos, ref);
        }
        return ref;
    }
    std::uint64_t readUnsigned(std::uint64_t pos, unsigned width) const;
    // The same, where the bytes are known to lie inside the file.
    std::uint64_t readInside(std::uint64_t pos, unsigned width) const {
        const UInt8* at = bytes_ + pos;
        switch (width) {
        case 1:
            return at[0];
        case 2:
            return bigEndian<std::uint16_t>(at);
        case 4:
            return bigEndian<std::uint32_t>(at);
        case 8:
            return bigEndian<std::uint64_t>(at);
        default: {
            std::uint64_t value = 0;
            for (unsigned i = 0; i < width; ++i) {
                value = (value << 8) | at[i];
            }
            return value;
        }
        }
    }
    void require(std::uint64_t pos, std::uint64_t size, std::uint64_t end, const char* what) const {
        if (pos > end || size > end - pos) {
            failTruncated(pos, what);
        }
    }
    // The big-endian unsigned integer of sizeof(T) bytes at `at`.
    template <class T> static std::uint64_t bigEndian(const UInt8* at) {
        T value;
        std::memcpy(&value, at, sizeof value);
        if constexpr (std::endian::native == std::endian::little) {
            if constexpr (sizeof(T) == 2) {
                value = __builtin_bswap16(value);
            } else if constexpr (sizeof(T) == 4) {
                value = __builtin_bswap32(value);
            } else {
                value = __builtin_bswap64(value);
            }
        }
        return value;
    }
    // The failures, each saying what is wrong and at which byte; kept out of the way of the
    // reading itself.
    [[noreturn, gnu::cold]] void failAt(std::uint64_t offset, const std::string& what) const;
    [[noreturn, gnu::cold]] void failTruncated(std::uint64_t pos, const char* what) const;
    [[noreturn, gnu::cold]] void failReference(std::uint64_t pos, std::uint64_t ref) const;
    [[noreturn, gnu::cold]] void failOffset(std::uint64_t entry, std::uint64_t index,
                                            std::uint64_t offset) const;
    [[noreturn, gnu::cold]] void failCountMarker(std::uint64_t pos, unsigned marker) const;
    [[noreturn, gnu::cold]] void failRunsPast(std::uint64_t offset, std::uint64_t count) const;

    const UInt8* bytes_;
    std::uint64_t length_;
    PlistBuilder& builder_;
    Trailer trailer_;
    struct ObjectState {
        // The object once made, for references to it from elsewhere. Not owned: it is held by the
        // container it was put in, or by the builder, until the whole value is done.
        CFTypeRef cached = nullptr;
        // Values a container stands for, itself included; 0 for a leaf, which stands for itself.
        std::uint64_t size : 46 = 0;
        std::uint64_t height : 17 = 0;
        std::uint64_t active : 1 = 0; // being read: a reference to it now is a cycle
    };

    // One per object of the document: for a large one, a large block of its own.
    std::vector<ObjectState, memory::LargeAllocator<ObjectState>> objects_;
    std::uint64_t produced_ = 0;
    std::uint64_t produced_limit_ = 0;
    std::vector<UniChar> units_;
    // The keys and values of the containers being read, innermost last, each retained; each
    // container takes its own off the top.
    ReferenceStack keys_;
    ReferenceStack values_;
};

} // namespace plist
