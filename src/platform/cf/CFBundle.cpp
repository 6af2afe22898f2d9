#include "platform/cf/CFBundle.h"

#include "platform/cf/CFRuntime.h"

namespace cf {

constinit const ClassRecord kBundleClass = {"CFBundle", nullptr, nullptr, nullptr, nullptr};

} // namespace cf

CFTypeID CFBundleGetTypeID() {
    return cf::kBundleTypeID;
}
