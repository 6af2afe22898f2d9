#pragma once
// A platform bundle. This part serves the constants that system libraries export by name.

#include "corefoundation/CFType.h"

#include <memory>
#include <string>

namespace CoreFoundation {

class CFString;

class CFBundle : public CFType {
public:
    CFBundle(CFTypeRef ref, bool owned);

    static CFTypeID ClassID();
    // The loaded bundle with the identifier, retained; a wrapper holding nil when there is none.
    static std::shared_ptr<CFBundle> NewCFBundleFromID(const std::string& identifier);

    // The address of the exported data symbol; nullptr when the wrapper holds nil or there is none.
    void* DataPointerNotRetained(const std::string& name) const;
    // The platform string stored in the exported symbol, with a retain of its own; an empty
    // string (never nil) when the wrapper holds nil or the symbol is missing.
    std::shared_ptr<CFString> StringPointerRetained(const std::string& name) const;

protected:
    CFTypeID Event_ClassID() const override;
};

} // namespace CoreFoundation
