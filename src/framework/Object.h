#pragma once
// The root of the framework's reference-counted objects: anything that a Variant or a Dictionary
// holds as an "object" (dictionaries, pairs, the Core Foundation wrappers, ...) derives from it and
// is held through std::shared_ptr, so it lives while any holder refers to it.

#include "framework/RuntimeException.h"

#include <memory>

namespace framework {

class Object {
public:
    virtual ~Object() = default;

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

// The framework's cast of an object reference to a class or interface: nil passes as nil, an object
// of another class raises IllegalCastException.
template <class To, class From> std::shared_ptr<To> Cast(const std::shared_ptr<From>& object) {
    if (!object) {
        return nullptr;
    }
    auto cast = std::dynamic_pointer_cast<To>(object);
    if (!cast) {
        throw IllegalCastException();
    }
    return cast;
}

} // namespace framework
