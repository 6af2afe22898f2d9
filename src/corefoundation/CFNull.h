#pragma once
// The platform's null value. Not a property-list value.

#include "corefoundation/CFType.h"

namespace CoreFoundation {

class CFNull : public CFType {
public:
    CFNull(CFTypeRef ref, bool owned);

    static CFTypeID ClassID();
    // Always the platform's null ("kCFNull" of the Carbon bundle), whatever the wrapper holds,
    // so a null wrapper is not nil while the platform provides its null.
    CFTypeRef Reference() const override;

protected:
    CFTypeID Event_ClassID() const override;

private:
    static CFTypeRef NewCFNullRef();
    static CFTypeRef NullReference();
};

} // namespace CoreFoundation
