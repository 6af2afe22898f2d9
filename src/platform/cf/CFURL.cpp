#include "platform/cf/CFURL.h"

#include "platform/cf/CFRuntime.h"

namespace cf {

constinit const ClassRecord kURLClass = {"CFURL", nullptr, nullptr, nullptr, nullptr};

} // namespace cf

CFTypeID CFURLGetTypeID() {
    return cf::kURLTypeID;
}
