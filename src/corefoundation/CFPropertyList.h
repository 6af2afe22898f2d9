#pragma once
// The values that the preferences can store: strings, numbers, booleans, dates, data, arrays and
// dictionaries (and the loaded domain). Cast a wrapper to it to ask whether it is one.

#include "platform/cf/CFBase.h"

namespace CoreFoundation {

class CFPropertyList {
public:
    virtual ~CFPropertyList() = default;
    virtual CFTypeRef Reference() const = 0;

protected:
    CFPropertyList() = default;
    CFPropertyList(const CFPropertyList&) = default;
    CFPropertyList& operator=(const CFPropertyList&) = default;
};

} // namespace CoreFoundation
