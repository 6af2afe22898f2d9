#pragma once
// A mutable platform array; changes show at once through every wrapper of the same reference.
// Indexes are checked first: outside the array raises OutOfBoundsException and changes nothing.
// A value that is a null pointer or a wrapper holding nil raises NilObjectException.

#include "corefoundation/CFArray.h"

namespace CoreFoundation {

class CFMutableArray : public CFArray {
public:
    CFMutableArray(CFTypeRef ref, bool owned);
    // An empty mutable array; capacity 0 means no limit.
    explicit CFMutableArray(std::int64_t capacity = 0);
    // A shallow mutable copy; a nil source gives a wrapper that holds nil.
    explicit CFMutableArray(const std::shared_ptr<const CFArray>& source);

    // On a wrapper holding nil these change nothing (after the checks).
    void Append(const std::shared_ptr<CFType>& value);
    // Replaces element index (0 to Count - 1).
    void SetValue(std::int64_t index, const std::shared_ptr<CFType>& value);
    // Removes element index (0 to Count - 1).
    void Remove(std::int64_t index);
    // Inserts before element index (0 to Count; Count appends).
    void Insert(const std::shared_ptr<CFType>& value, std::int64_t index);
};

} // namespace CoreFoundation
