#pragma once
// The system bundles and the constants they export by name. Nothing here is cached: each call
// looks the bundle and the symbol up anew; readers that keep a constant cache it themselves.

#include "corefoundation/CFBundle.h"

#include <memory>
#include <optional>
#include <string>

namespace CoreFoundation {

class CFString;

// A new wrapper of the loaded bundle "com.apple.CoreFoundation" (holding nil when absent).
std::shared_ptr<CFBundle> Bundle();
// The platform string exported under the name by the Core Foundation bundle, retained for the
// caller; an empty string when no symbol has the name.
std::shared_ptr<CFString> CFConstant(const std::string& name);

// The value stored at the bundle's exported data symbol of that name; none when it is missing.
template <class T>
std::optional<T> ExportedValue(const std::shared_ptr<CFBundle>& bundle, const std::string& name) {
    const void* const address = bundle ? bundle->DataPointerNotRetained(name) : nullptr;
    if (address == nullptr) {
        return std::nullopt;
    }
    return *static_cast<const T*>(address);
}

} // namespace CoreFoundation

namespace Carbon {

// A new wrapper of the loaded bundle "com.apple.Carbon" (holding nil when absent).
std::shared_ptr<CoreFoundation::CFBundle> Bundle();

} // namespace Carbon
