#include "platform/cf/CFNumberFormatter.h"

#include "platform/cf/CFRuntime.h"

namespace cf {

constinit const ClassRecord kNumberFormatterClass = {"CFNumberFormatter", nullptr, nullptr, nullptr,
                                                     nullptr};

} // namespace cf

CFTypeID CFNumberFormatterGetTypeID() {
    return cf::kNumberFormatterTypeID;
}
