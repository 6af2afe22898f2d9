#pragma once
// The platform's two boolean values. Every boolean the program holds is one of two shared
// objects, so two booleans of one value are the same object.

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"

#include <memory>

namespace CoreFoundation {

class CFBoolean : public CFType, public CFPropertyList {
public:
    CFBoolean(CFTypeRef ref, bool owned);

    static CFTypeID ClassID();
    // The shared objects, made on first request from the constants "kCFBooleanTrue" and
    // "kCFBooleanFalse" of the Carbon bundle; they hold nil when the constant is missing.
    static std::shared_ptr<CFBoolean> GetTrue();
    static std::shared_ptr<CFBoolean> GetFalse();

    CFTypeRef Reference() const override;
    // The platform's value of the boolean; false for a wrapper holding nil.
    bool BooleanValue() const;

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;

private:
    static std::shared_ptr<CFBoolean> Get(bool value);
};

// A Boolean to its shared object: the module shortcut (see corefoundation/CoreFoundation.h).
std::shared_ptr<CFBoolean> MakeCFBoolean(bool value);

} // namespace CoreFoundation
