#pragma once
// An owning handle for one retain of an Objective-C object: a copy retains, destruction releases
// once. Borrowed objects are plain objc::Id; nothing else sends retain or release by hand.
//
//     objc::Owned delegate(objc::Send<objc::Id()>(objc::Send<objc::Id()>(cls, "alloc"), "init"));
//     objc::Owned kept = objc::Owned::Retain(borrowed);

#include "platform/objc/Runtime.h"

#include <utility>

namespace objc {

class Owned {
public:
    Owned() = default;
    // Takes over a retain the caller owns (from alloc, new, copy, mutableCopy); nil is allowed.
    explicit Owned(Id adopted) : mObject(adopted) {}
    Owned(const Owned& other) : mObject(RetainObject(other.mObject)) {}
    Owned(Owned&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    Owned& operator=(Owned other) noexcept {
        std::swap(mObject, other.mObject);
        return *this;
    }
    ~Owned() { Send<void()>(mObject, "release"); }

    // Adds a retain of a borrowed object.
    static Owned Retain(Id borrowed) { return Owned(RetainObject(borrowed)); }

    Id get() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    // Hands the retain to the caller.
    Id release() { return std::exchange(mObject, nullptr); }

private:
    static Id RetainObject(Id object) { return Send<Id()>(object, "retain"); }

    Id mObject = nullptr;
};

} // namespace objc
