#pragma once
// Makes the objects that the readers produce, honouring the requested mutability: at
// kCFPropertyListMutableContainers arrays and dictionaries are mutable, at
// kCFPropertyListMutableContainersAndLeaves strings and data are too. Dictionary keys always stay
// immutable strings, since changing a key inside a dictionary would break its lookup.

#include "platform/cf/CFBase.h"
#include "platform/plist/OwnedCF.h"

#include <string_view>
#include <vector>

namespace plist {

class PlistBuilder {
public:
    explicit PlistBuilder(CFOptionFlags mutability);

    bool mutableContainers() const { return mutable_containers_; }
    bool mutableLeaves() const { return mutable_leaves_; }

    // text must be well-formed UTF-8.
    OwnedCF string(std::string_view text);
    OwnedCF string(const UniChar* units, std::size_t count) const;
    OwnedCF key(std::string_view text);
    OwnedCF key(const UniChar* units, std::size_t count) const;
    OwnedCF data(const UInt8* bytes, std::size_t length) const;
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

private:
    OwnedCF leafString(OwnedCF immutable) const;
    // text must be well-formed UTF-8.
    OwnedCF immutableString(std::string_view text);

    bool mutable_containers_;
    bool mutable_leaves_;
    std::vector<const void*> scratch_keys_;
    std::vector<const void*> scratch_values_;
    std::vector<UniChar> units_;
};

} // namespace plist
