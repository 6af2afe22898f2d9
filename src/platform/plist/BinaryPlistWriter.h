#pragma once
// Writes a value as a binary property list ("bplist00"). Equal strings, numbers, dates, booleans
// and data are written once and shared through object references (found through hash maps, so
// the time grows linearly with the value). Integers take the smallest width the format allows,
// negative ones eight bytes, the unsigned 64-bit range the sixteen-byte form; strings are ASCII
// where they can be and UTF-16 otherwise. Null is written as the format's null object, so a file
// that held one can be written back.

#include "platform/cf/CFBase.h"
#include "platform/memory/LargeMemory.h"
#include "platform/plist/OwnedCF.h"
#include "platform/plist/PlistValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plist {

class ByteSink;

class BinaryPlistWriter {
public:
    // Throws PlistError when the value holds something that is no property-list type (null is
    // one here), a key that is no string, or nesting deeper than the limit.
    // The file's bytes.
    OwnedCF write(CFTypeRef root);

    // What equal data values are found by: a hash of all of their bytes.
    struct DataHash {
        std::size_t operator()(std::string_view bytes) const;
    };

private:
    enum class ObjectKind : std::uint8_t { Leaf, Data, Array, Dictionary };
    struct Object {
        std::uint64_t begin = 0; // leaf: address of its encoding; data: index in data_values_;
                                 // container: its first reference in refs_
        std::uint32_t size = 0;  // leaf: bytes of its encoding; container: elements
        ObjectKind kind = ObjectKind::Leaf;
    };
    struct Slot {
        std::uint32_t object = 0; // object index + 1; 0 for a free slot
        std::uint32_t hash = 0;
    };

    // A leaf encoded and hashed, waiting to be looked up; its reference goes to refs_[ref].
    struct PendingLeaf {
        std::size_t start = 0; // in pending_bytes_
        std::uint32_t size = 0;
        std::uint32_t hash = 0;
        std::size_t ref = 0;
    };
    static constexpr std::size_t kLeafBatch = 16;

    std::uint32_t add(CFTypeRef value, int depth);
    static bool isLeaf(PlistKind kind);
    void queueLeaf(CFTypeRef value, PlistKind kind, std::size_t ref);
    void placePending();
    // The object of a leaf with this encoding: the one written before, or a new one.
    std::uint32_t placeLeaf(std::string_view encoded, std::uint32_t hash);
    // Keeps a leaf's encoding for as long as the writer, answering where (for Object::begin).
    std::uint64_t keep(std::string_view encoded);
    static std::string_view leafBytes(const Object& leaf);
    std::size_t findSlot(std::uint32_t hash, std::string_view encoded) const;
    void rebuildIndex(std::size_t size);
    // Makes room for about count more leaves at once, rather than growing step by step.
    void expectLeaves(std::size_t count);
    std::uint32_t addData(CFTypeRef data);
    std::uint32_t addContainer(CFTypeRef value, bool is_dictionary, int depth);
    std::uint32_t newObject(Object object);
    static std::uint32_t checkedSize(std::size_t size);
    void encodeLeaf(CFTypeRef value, PlistKind kind, std::string& out);
    void encodeString(CFTypeRef value, std::string& out);
    std::uint64_t objectSize(const Object& object, unsigned ref_size) const;
    std::uint64_t refCount(const Object& object) const;
    void writeObject(ByteSink& out, const Object& object, unsigned ref_size) const;
    // Places every object and sizes the file.
    void layOut();
    // Writes the whole file, as layOut placed it, from start on; answers its size.
    CFIndex writeFile(UInt8* start) const;

    struct Layout {
        std::uint64_t offset_table = 0;
        std::uint64_t total = 0;
        unsigned ref_size = 0;
        unsigned offset_size = 0;
    };

    // Tables of one entry per object: for a large file, large blocks of their own.
    std::vector<Object, memory::LargeAllocator<Object>> objects_;
    std::vector<std::uint32_t, memory::LargeAllocator<std::uint32_t>> refs_;
    std::vector<CFTypeRef> data_values_;
    // Every leaf's encoding, back to back in chunks; index_ finds equal ones (open addressing).
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* chunk_at_ = nullptr;
    std::size_t chunk_left_ = 0;
    std::vector<Slot, memory::LargeAllocator<Slot>> index_ =
        std::vector<Slot, memory::LargeAllocator<Slot>>(1024);
    std::size_t leaf_count_ = 0;
    std::unordered_map<std::string_view, std::uint32_t, DataHash> data_;
    std::vector<UniChar> units_;
    std::vector<PendingLeaf> pending_;
    std::string pending_bytes_;
    Layout layout_;
};

} // namespace plist
