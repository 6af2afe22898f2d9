#pragma once
// Helpers shared by the wrapper classes (not part of the module's interface).

#include "corefoundation/CFBundle.h"
#include "framework/RuntimeException.h"
#include "platform/cf/CFBase.h"

#include <memory>
#include <string>
#include <vector>

namespace CoreFoundation::detail {

// The raw reference as the typed handle a platform call takes (const or mutable).
template <class Handle> Handle As(CFTypeRef ref) {
    return static_cast<Handle>(const_cast<void*>(ref));
}

// The address in upper-case hexadecimal without leading zeros.
std::string HexAddress(CFTypeRef ref);

// The references of the wrappers, in order, for a platform call that takes a C array. A null
// pointer or a wrapper holding nil raises NilObjectException.
std::vector<const void*> ReferenceBlock(const std::vector<std::shared_ptr<CFType>>& values);

// A callbacks table exported by name. Without it a container would neither retain nor compare
// its elements, so a missing table refuses the construction instead.
template <class Callbacks>
const Callbacks* RequiredCallbacks(const std::shared_ptr<CFBundle>& bundle,
                                   const std::string& name) {
    const void* const address = bundle->DataPointerNotRetained(name);
    if (address == nullptr) {
        throw framework::UnsupportedOperationException("The platform exports no " + name + ".");
    }
    return static_cast<const Callbacks*>(address);
}

} // namespace CoreFoundation::detail
