#pragma once
// Makes the objects that the readers produce, honouring the requested mutability: at
// kCFPropertyListMutableContainers arrays and dictionaries are mutable, at
// kCFPropertyListMutableContainersAndLeaves strings and data are too. Dictionary keys always stay
// immutable strings, since changing a key inside a dictionary would break its lookup.

#include "platform/cf/CFBase.h"
#include "platform/memory/LargeMemory.h"
#include "platform/plist/OwnedCF.h"

#include <string_view>
#include <vector>

namespace plist {

// References a reader holds until their container is made: as many as a large document's entries,
// so its room is a large block of its own.
using ReferenceStack = std::vector<const void*, memory::LargeAllocator<const void*>>;

class PlistBuilder {
public:
    // document: the data being read, whose bytes a large data value may share; may be NULL.
    explicit PlistBuilder(CFOptionFlags mutability, CFDataRef document = nullptr);

    bool mutableContainers() const { return mutable_containers_; }
    bool mutableLeaves() const { return mutable_leaves_; }

    // text must be UTF-8, where a surrogate may stand in the three-byte form of its value.
    OwnedCF string(std::string_view text);
    OwnedCF string(const UniChar* units, std::size_t count) const;
    OwnedCF key(std::string_view text);
    OwnedCF key(const UniChar* units, std::size_t count) const;
    OwnedCF data(const UInt8* bytes, std::size_t length) const;
    // Data with the bytes of range of source, taken out of it (source is left unspecified there).
    OwnedCF dataTakenFrom(CFMutableDataRef source, CFRange range) const;
    // Data whose bytes fill writes into room for max_length bytes, answering how many it wrote
    // (or a negative number to give up: then nothing).
    OwnedCF filledData(std::size_t max_length, CFIndex (*fill)(UInt8* bytes, void* context),
                       void* context) const;
    OwnedCF integer(SInt64 value) const;
    OwnedCF unsignedInteger(UInt64 value) const;
    OwnedCF real(Float64 value) const;
    OwnedCF real32(Float32 value) const;
    OwnedCF date(Float64 seconds_since_2001) const;
    OwnedCF boolean(bool value) const;
    OwnedCF null() const;
    // Takes the values over (and leaves the vectors empty). Later duplicates of a key replace
    // earlier ones.
    OwnedCF array(std::vector<OwnedCF>& values);
    OwnedCF dictionary(std::vector<OwnedCF>& keys, std::vector<OwnedCF>& values);
    // The same for readers that keep what they read on stacks of retained references: takes
    // over the references from a height to the top (as many keys as values) and leaves the
    // stacks at those heights, also when it throws.
    OwnedCF arrayFrom(ReferenceStack& values, std::size_t from);
    OwnedCF dictionaryFrom(ReferenceStack& keys, std::size_t keys_from, ReferenceStack& values,
                           std::size_t values_from);

private:
    OwnedCF leafString(OwnedCF immutable) const;
    // Whether a data value at bytes lies in the document and is large enough to share its bytes.
    bool sharesDocument(const UInt8* bytes, std::size_t length) const;
    // text must be UTF-8, where a surrogate may stand in the three-byte form of its value.
    OwnedCF immutableString(std::string_view text);

    bool mutable_containers_;
    bool mutable_leaves_;
    CFDataRef document_;
    // What dictionaries left out (the key object of a repeated key, a replaced value), kept as
    // long as the builder: a reader may still refer to them.
    std::vector<OwnedCF> left_out_;
    ReferenceStack scratch_keys_;
    ReferenceStack scratch_values_;
    std::vector<UniChar> units_;
};

} // namespace plist
