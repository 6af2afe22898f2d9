#pragma once
// An error object the platform hands back, for example from a failed parse.

#include "corefoundation/CFType.h"

#include <cstdint>
#include <string>

namespace CoreFoundation {

class CFError : public CFType {
public:
    CFError(CFTypeRef ref, bool owned);

    static CFTypeID ClassID();
    // Each answers 0 or "" for a wrapper holding nil.
    std::int64_t Code() const;
    // The platform's readable description of the error (hides the root's description text).
    std::string Description() const;
    std::string Domain() const;

protected:
    CFTypeID Event_ClassID() const override;
};

} // namespace CoreFoundation
