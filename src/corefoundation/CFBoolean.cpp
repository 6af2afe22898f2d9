/*
 * Gives access to the platform's two boolean constants as shared wrappers. MakeCFBoolean picks
 * GetTrue or GetFalse, and each of these calls Get once and keeps the object for later calls.
 */
#include "corefoundation/CFBoolean.h"

#include "corefoundation/Detail.h"
#include "corefoundation/SystemBundles.h"
#include "platform/cf/CFBoolean.h"

namespace CoreFoundation {

CFBoolean::CFBoolean(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFTypeID CFBoolean::ClassID() {
    static const CFTypeID id = CFBooleanGetTypeID();
    return id;
}

std::shared_ptr<CFBoolean> CFBoolean::Get(bool value) {
    // The constants belong to the platform, so they are wrapped as not owned. If the true constant
    // is missing, the wrapper holds nil and its BooleanValue is false.
    const auto ref =
        ExportedValue<CFBooleanRef>(Carbon::Bundle(), value ? "kCFBooleanTrue" : "kCFBooleanFalse");
    return std::make_shared<CFBoolean>(ref.value_or(nullptr), false);
}

std::shared_ptr<CFBoolean> CFBoolean::GetTrue() {
    // The static is set on the first call only, so a constant missing then stays nil for the rest
    // of the run.
    static const std::shared_ptr<CFBoolean> shared = Get(true);
    return shared;
}

std::shared_ptr<CFBoolean> CFBoolean::GetFalse() {
    static const std::shared_ptr<CFBoolean> shared = Get(false);
    return shared;
}

CFTypeRef CFBoolean::Reference() const {
    return CFType::Reference();
}

bool CFBoolean::BooleanValue() const {
    return !IsNil(*this) && CFBooleanGetValue(detail::As<CFBooleanRef>(Reference())) != 0;
}

CFTypeID CFBoolean::Event_ClassID() const {
    return ClassID();
}

framework::Variant CFBoolean::Event_VariantValue() const {
    return framework::Variant(BooleanValue());
}

std::shared_ptr<CFBoolean> MakeCFBoolean(bool value) {
    return value ? CFBoolean::GetTrue() : CFBoolean::GetFalse();
}

} // namespace CoreFoundation
