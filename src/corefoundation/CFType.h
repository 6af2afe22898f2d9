#pragma once
// The root of the wrappers over Core Foundation references. A wrapper owns exactly one retain of
// its reference, or holds nil, and gives the retain back once, when it is destroyed. A wrapper
// that holds nil is an ordinary value: ask IsNil(), never compare the shared_ptr alone.

#include "framework/Object.h"
#include "framework/Variant.h"
#include "platform/cf/CFBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace CoreFoundation {

// How mutable the wrappers made by the factory, the deep copy and the parse are.
using Mutability = std::int64_t;
inline constexpr Mutability kImmutable = 0;
inline constexpr Mutability kMutableContainers = 1;
inline constexpr Mutability kMutableContainersAndLeaves = 2;

class CFType : public framework::Object {
    struct AdoptKey {
        explicit AdoptKey() = default;
    };

public:
    // Verifies the reference against the class's type, then adopts it: owned takes the caller's
    // retain over, otherwise the wrapper retains. The root wraps no type, so only nil passes.
    CFType(CFTypeRef ref, bool owned);
    // Adopts an owned reference without verification; only the factory can make the key.
    CFType(AdoptKey, CFTypeRef ref);
    ~CFType() override;
    CFType(const CFType&) = delete;
    CFType& operator=(const CFType&) = delete;

    // Wraps ref in the class of its type at the given mutability; never answers a null pointer.
    static std::shared_ptr<CFType> NewObject(CFTypeRef ref, bool owned, Mutability mutability);
    // A retained, immutable wrapper of a reference that the caller keeps.
    static std::shared_ptr<CFType> FromHandle(std::int64_t handle);

    virtual CFTypeRef Reference() const;
    // Identity: -1, 0 or 1 by the addresses of the two references; a null other stands for nil.
    std::int64_t Operator_Compare(const std::shared_ptr<const CFType>& other) const;
    [[deprecated("compare with nil through IsNil")]] bool IsNULL() const;
    // Value equality as the platform defines it; a nil reference equals only nil.
    bool Equals(const std::shared_ptr<const CFType>& other) const;
    std::uint32_t Hash() const;
    CFTypeID TypeID() const;
    static std::string TypeDescription(CFTypeID type_id);
    std::string Description() const;
    void Show() const;
    framework::Variant VariantValue() const;

    // Retain-count diagnostics.
    std::int64_t RefCount() const;
    static std::int64_t RefCount(CFTypeRef ref);
    void Retain() const;
    void Release() const;
    static void Retain(CFTypeRef ref);
    static void Release(CFTypeRef ref);

protected:
    CFType() = default;
    // Verifies against expected_type (0 refuses every non-nil reference), then adopts.
    CFType(CFTypeRef ref, bool owned, CFTypeID expected_type);

    // The type that references of the class must have; 0 for a class that wraps no one type.
    virtual CFTypeID Event_ClassID() const { return 0; }
    // The wrapped value as a framework value; nil for a class without a conversion.
    virtual framework::Variant Event_VariantValue() const { return {}; }

private:
    static CFTypeRef VerifyType(CFTypeRef ref, bool owned, CFTypeID expected_type);
    void AdoptNoVerify(CFTypeRef ref, bool owned);

    CFTypeRef mRef = nullptr;
};

// The one test for an absent value: true for a wrapper that holds nil and for a null pointer.
// Works for CFType, every subclass and the CFPropertyList interface.
template <class T>
requires requires(const T& value) {
    value.Reference();
}
bool IsNil(const T& value) {
    return value.Reference() == nullptr;
}
template <class T> bool IsNil(const std::shared_ptr<T>& value) {
    return !value || IsNil(*value);
}

// True when both wrap the identical reference (or both are nil).
bool IsSameReference(const std::shared_ptr<const CFType>& a,
                     const std::shared_ptr<const CFType>& b);

} // namespace CoreFoundation
