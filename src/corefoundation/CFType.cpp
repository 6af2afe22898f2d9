/*
 * Holds one retain of a platform reference and answers questions about that reference. Public
 * construction and the subclasses go through VerifyType and then AdoptNoVerify, while the factory
 * enters through AdoptKey and skips the check because it has already chosen the class. The
 * destructor gives back what was adopted. Nil passes through every step, since the platform calls
 * behind these methods must not receive a null reference.
 */
#include "corefoundation/CFType.h"

#include "corefoundation/PlatformStrings.h"
#include "corefoundation/Detail.h"
#include "framework/RuntimeException.h"

#include <compare>

namespace CoreFoundation {

CFType::CFType(CFTypeRef ref, bool owned) : CFType(ref, owned, 0) {}

CFType::CFType(CFTypeRef ref, bool owned, CFTypeID expected_type) {
    AdoptNoVerify(VerifyType(ref, owned, expected_type), owned);
}

CFType::CFType(AdoptKey, CFTypeRef ref) {
    AdoptNoVerify(ref, true);
}

CFType::~CFType() {
    Release(mRef);
}

CFTypeRef CFType::VerifyType(CFTypeRef ref, bool owned, CFTypeID expected_type) {
    // Nil fits every class and has to leave here, because CFGetTypeID cannot take a null
    // reference.
    if (ref == nullptr) {
        return ref;
    }
    const CFTypeID actual = CFGetTypeID(ref);
    if (actual == expected_type) {
        return ref;
    }
    std::string message = "CFTypeRef &h" + detail::HexAddress(ref) + " has CFTypeID " +
                          std::to_string(actual) + "; CFTypeID " + std::to_string(expected_type) +
                          " was expected.";
    // The wrapper is not made, so an owned reference has no one left to give its retain back.
    if (owned) {
        Release(ref);
    }
    throw framework::TypeMismatchException(std::move(message));
}

// Overwrites mRef without releasing an earlier value, so it fits only a wrapper that holds nothing
// yet, as in the constructors.
void CFType::AdoptNoVerify(CFTypeRef ref, bool owned) {
    if (!owned) {
        Retain(ref);
    }
    mRef = ref;
}

std::shared_ptr<CFType> CFType::FromHandle(std::int64_t handle) {
    // Handle 0 becomes a null reference, for which NewObject makes a wrapper holding nil.
    return NewObject(reinterpret_cast<CFTypeRef>(static_cast<std::intptr_t>(handle)), false,
                     kImmutable);
}

CFTypeRef CFType::Reference() const {
    return mRef;
}

std::int64_t CFType::Operator_Compare(const std::shared_ptr<const CFType>& other) const {
    const CFTypeRef mine = Reference();
    const CFTypeRef theirs = other ? other->Reference() : nullptr;
    // compare_three_way orders unrelated addresses consistently, which the built-in < does not
    // promise. Two separate strings with the same text therefore compare as different here, though
    // Equals calls them equal.
    const auto order = std::compare_three_way{}(mine, theirs);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool CFType::IsNULL() const {
    return Reference() == nullptr;
}

bool CFType::Equals(const std::shared_ptr<const CFType>& other) const {
    const CFTypeRef mine = Reference();
    const CFTypeRef theirs = other ? other->Reference() : nullptr;
    // With at least one side nil, the pointer comparison is true only when both are, and CFEqual
    // never sees a null reference.
    if (mine == nullptr || theirs == nullptr) {
        return mine == theirs;
    }
    return CFEqual(mine, theirs) != 0;
}

std::uint32_t CFType::Hash() const {
    // Keeps the low 32 bits of the platform hash: 0x100000005 becomes 5. Equal values still hash
    // alike, but a matching hash does not prove equality.
    return mRef == nullptr ? 0 : static_cast<std::uint32_t>(CFHash(mRef));
}

CFTypeID CFType::TypeID() const {
    return mRef == nullptr ? 0 : CFGetTypeID(mRef);
}

std::string CFType::TypeDescription(CFTypeID type_id) {
    if (type_id == 0) {
        return {};
    }
    return detail::TakePlatformString(CFCopyTypeIDDescription(type_id));
}

std::string CFType::Description() const {
    const CFTypeRef ref = Reference();
    return ref == nullptr ? std::string{} : detail::TakePlatformString(CFCopyDescription(ref));
}

void CFType::Show() const {
    if (mRef != nullptr) {
        CFShow(mRef);
    }
}

framework::Variant CFType::VariantValue() const {
    return Event_VariantValue();
}

std::int64_t CFType::RefCount() const {
    return RefCount(mRef);
}

std::int64_t CFType::RefCount(CFTypeRef ref) {
    return ref == nullptr ? 0 : CFGetRetainCount(ref);
}

// Adds a retain beyond the one the wrapper owns, so it needs a matching Release. A Release without
// it gives away the wrapper's own retain, and the destructor would then release a second time.
void CFType::Retain() const {
    Retain(mRef);
}

void CFType::Release() const {
    Release(mRef);
}

void CFType::Retain(CFTypeRef ref) {
    if (ref != nullptr) {
        CFRetain(ref);
    }
}

void CFType::Release(CFTypeRef ref) {
    if (ref != nullptr) {
        CFRelease(ref);
    }
}

bool IsSameReference(const std::shared_ptr<const CFType>& a,
                     const std::shared_ptr<const CFType>& b) {
    const CFTypeRef left = a ? a->Reference() : nullptr;
    const CFTypeRef right = b ? b->Reference() : nullptr;
    return left == right;
}

} // namespace CoreFoundation
