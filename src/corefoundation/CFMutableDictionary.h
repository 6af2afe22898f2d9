#pragma once
// A mutable platform dictionary; changes show at once through every wrapper of the same
// reference. A wrapper holding nil, a nil key or a nil value makes the changes do nothing.

#include "corefoundation/CFDictionary.h"

#include <cstddef>

namespace CoreFoundation {

class CFMutableDictionary : public CFDictionary {
public:
    CFMutableDictionary(CFTypeRef ref, bool owned);
    // An empty mutable dictionary.
    CFMutableDictionary();
    // A shallow mutable copy; a nil source gives a wrapper that holds nil.
    explicit CFMutableDictionary(const std::shared_ptr<const CFDictionary>& source);

    void Clear();
    // Room for count entries besides those it holds, made at once, so that setting them never
    // grows the table step by step.
    void MakeRoomFor(std::size_t count) const;
    // A missing key is no error.
    void Remove(const std::shared_ptr<const CFType>& key);
    // Adds the entry or replaces the value of an equal key.
    void SetCFValue(const std::shared_ptr<const CFType>& key,
                    const std::shared_ptr<const CFType>& value);
};

} // namespace CoreFoundation
