#pragma once
// An immutable platform dictionary. Keys compare by the objects' own equality: string keys
// exactly, letter case included. Lookups wrap what they find without copying it; the mutability
// passed chooses only the wrapper class.

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"
#include "framework/Dictionary.h"
#include "platform/cf/CFDictionary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CoreFoundation {

class CFDictionary : public CFType, public CFPropertyList {
public:
    CFDictionary(CFTypeRef ref, bool owned);
    // A shallow immutable copy; a nil source gives a wrapper that holds nil.
    explicit CFDictionary(const std::shared_ptr<const CFDictionary>& source);
    // Entry i is keys[i] and values[i]. Arrays of different lengths raise OutOfBoundsException
    // before anything else; a null pointer or a wrapper holding nil raises NilObjectException.
    CFDictionary(const std::vector<std::shared_ptr<CFType>>& keys,
                 const std::vector<std::shared_ptr<CFType>>& values);

    static CFTypeID ClassID();
    CFTypeRef Reference() const override;
    // Each answers 0, false, empty or the default for a wrapper holding nil or a nil argument.
    std::int64_t Count() const;
    bool HasKey(const std::shared_ptr<const CFType>& key) const;
    bool HasValue(const std::shared_ptr<const CFType>& value) const;
    // Starts fetching the key's place in the table, a step of a loop over many keys that fetches
    // a few keys ahead (framework::ForEachFetchingAhead); changes nothing.
    void Prefetch(CFTypeRef key, bool entry) const;
    // Retained immutable wrappers of the keys, in the platform's enumeration order.
    std::vector<std::shared_ptr<CFType>> Keys() const;
    // The value of the key wrapped at the mutability, or the default (the same object) when absent.
    std::shared_ptr<CFType> CFLookup(const std::shared_ptr<const CFType>& key,
                                     const std::shared_ptr<CFType>& fallback,
                                     Mutability mutability) const;
    // The value of the key wrapped at the mutability, or a null pointer when absent.
    std::shared_ptr<CFType> CFValue(const std::shared_ptr<const CFType>& key,
                                    Mutability mutability) const;

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;
    // The platform's standard key or value callbacks of that name, read on every call.
    static const CFDictionaryKeyCallBacks* KeyCallbacks();
    static const CFDictionaryValueCallBacks* ValueCallbacks();
    CFMutableDictionaryRef MutableRef() const;
};

} // namespace CoreFoundation
