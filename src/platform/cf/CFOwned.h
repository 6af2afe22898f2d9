#pragma once
// An owning handle for one retain of a Core Foundation object, for code inside the stand-in and
// its tests. The value-class layer has its own wrappers.

#include "platform/cf/CFBase.h"

#include <utility>

namespace cf {

template <class Ref> class Owned {
public:
    Owned() = default;
    // Takes over a retain the caller owns (a Create or Copy result); NULL is allowed.
    explicit Owned(Ref ref) : ref_(ref) {}
    Owned(const Owned& other) : ref_(other.ref_) {
        if (ref_) {
            CFRetain(ref_);
        }
    }
    Owned(Owned&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
    Owned& operator=(Owned other) noexcept {
        std::swap(ref_, other.ref_);
        return *this;
    }
    ~Owned() {
        if (ref_) {
            CFRelease(ref_);
        }
    }

    // Adds a retain of a borrowed reference (a Get result).
    static Owned retain(Ref ref) {
        if (ref) {
            CFRetain(ref);
        }
        return Owned(ref);
    }

    Ref get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Hands the retain back to the caller.
    Ref release() { return std::exchange(ref_, nullptr); }

private:
    Ref ref_ = nullptr;
};

} // namespace cf
