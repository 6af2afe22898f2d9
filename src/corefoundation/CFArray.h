#pragma once
// An immutable platform array of Core Foundation objects. The array holds one retain of each
// element; elements read by index are lent, not retained (wrap them with CFValue to keep them).

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"
#include "platform/cf/CFArray.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace CoreFoundation {

class CFArray : public CFType, public CFPropertyList {
public:
    CFArray(CFTypeRef ref, bool owned);
    // An immutable array of the wrappers' references, in order. A null pointer or a wrapper
    // holding nil among them raises NilObjectException.
    explicit CFArray(const std::vector<std::shared_ptr<CFType>>& values);

    static CFTypeID ClassID();
    CFTypeRef Reference() const override;
    // 0 for a wrapper holding nil.
    std::int64_t Count() const;
    // Element index, not retained; nil for a wrapper holding nil; an index outside the array
    // raises OutOfBoundsException.
    CFTypeRef Value(std::int64_t index) const;
    // A new immutable shallow copy (never the mutable class).
    std::shared_ptr<CFArray> Clone() const;

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;
    // The platform's standard callbacks for arrays of objects, read by name on every call.
    static const CFArrayCallBacks* DefaultCallbacks();
    CFMutableArrayRef MutableRef() const;
};

} // namespace CoreFoundation
