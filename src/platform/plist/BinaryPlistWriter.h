#pragma once
// Writes a value as a binary property list ("bplist00"). Equal strings, numbers, dates, booleans
// and data are written once and shared through object references (found through hash maps, so
// the time grows linearly with the value). Integers take the smallest width the format allows,
// negative ones eight bytes, the unsigned 64-bit range the sixteen-byte form; strings are ASCII
// where they can be and UTF-16 otherwise.

#include "platform/cf/CFBase.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plist {

class BinaryPlistWriter {
public:
    // Throws PlistError when the value holds something that is no property-list type, a key that
    // is no string, or nesting deeper than the limit.
    std::string write(CFTypeRef root);

private:
    struct Object {
        const std::string* encoded = nullptr; // a leaf, ready to copy
        CFTypeRef data = nullptr;             // data, copied from the value itself
        std::uint8_t container_type = 0;      // array or dictionary
        std::size_t refs_begin = 0;
        std::size_t ref_count = 0; // references (keys and values for dictionaries)
        std::size_t element_count = 0;
    };

    std::uint32_t add(CFTypeRef value, int depth);
    std::uint32_t addLeaf(std::string&& encoded);
    std::uint32_t addData(CFTypeRef data);
    std::uint32_t addContainer(CFTypeRef value, bool is_dictionary, int depth);
    std::uint32_t newObject(Object object);
    std::string encodeLeaf(CFTypeRef value);
    std::string encodeString(CFTypeRef str);
    std::uint64_t objectSize(const Object& object, unsigned ref_size) const;
    void writeObject(std::string& out, const Object& object, unsigned ref_size) const;

    std::vector<Object> objects_;
    std::vector<std::uint32_t> refs_;
    std::unordered_map<std::string, std::uint32_t> leaves_;
    std::unordered_map<std::string_view, std::uint32_t> data_;
    std::vector<UniChar> units_;
};

} // namespace plist
