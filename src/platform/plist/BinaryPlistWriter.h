#pragma once
// Writes a value as a binary property list ("bplist00"). Equal strings, numbers, dates, booleans
// and data are written once and shared through object references (found through hash maps, so
// the time grows linearly with the value). Integers take the smallest width the format allows,
// negative ones eight bytes, the unsigned 64-bit range the sixteen-byte form; strings are ASCII
// where they can be and UTF-16 otherwise.

#include "platform/cf/CFBase.h"
#include "platform/plist/OwnedCF.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plist {

class ByteSink;

class BinaryPlistWriter {
public:
    // Throws PlistError when the value holds something that is no property-list type, a key that
    // is no string, or nesting deeper than the limit.
    // The file's bytes.
    OwnedCF write(CFTypeRef root);

private:
    enum class ObjectKind : std::uint8_t { Leaf, Data, Array, Dictionary };
    struct Object {
        std::uint64_t begin = 0; // leaf: offset in arena_; data: index in data_values_;
                                 // container: its first reference in refs_
        std::uint32_t size = 0;  // leaf: bytes of its encoding; container: elements
        ObjectKind kind = ObjectKind::Leaf;
    };
    struct Slot {
        std::uint32_t object = 0; // object index + 1; 0 for a free slot
        std::uint32_t hash = 0;
    };

    std::uint32_t add(CFTypeRef value, int depth);
    // The object for the leaf just encoded at the end of arena_ (from start on).
    std::uint32_t addLeaf(std::size_t start);
    std::size_t findSlot(std::uint32_t hash, std::string_view encoded) const;
    void growIndex();
    std::uint32_t addData(CFTypeRef data);
    std::uint32_t addContainer(CFTypeRef value, bool is_dictionary, int depth);
    std::uint32_t newObject(Object object);
    static std::uint32_t checkedSize(std::size_t size);
    void encodeLeaf(CFTypeRef value);
    void encodeString(CFTypeRef str);
    std::uint64_t objectSize(const Object& object, unsigned ref_size) const;
    std::uint64_t refCount(const Object& object) const;
    void writeObject(ByteSink& out, const Object& object, unsigned ref_size) const;

    struct DataHash {
        std::size_t operator()(std::string_view bytes) const;
    };

    std::vector<Object> objects_;
    std::vector<std::uint32_t> refs_;
    std::vector<CFTypeRef> data_values_;
    // Every leaf's encoding, back to back; index_ finds equal ones (open addressing).
    std::string arena_;
    std::vector<Slot> index_ = std::vector<Slot>(1024);
    std::size_t leaf_count_ = 0;
    std::unordered_map<std::string_view, std::uint32_t, DataHash> data_;
    std::vector<UniChar> units_;
};

} // namespace plist
