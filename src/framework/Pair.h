#pragma once
// The framework's pair of two values (left and right); an immutable object, so a Variant can hold
// it and chains of pairs (a : (b : c)) can be built.

#include "framework/Object.h"
#include "framework/Variant.h"

#include <memory>

namespace framework {

class Pair : public Object {
public:
    Pair(Variant left, Variant right) : mLeft(std::move(left)), mRight(std::move(right)) {}

    const Variant& Left() const { return mLeft; }
    const Variant& Right() const { return mRight; }

private:
    Variant mLeft;
    Variant mRight;
};

inline std::shared_ptr<Pair> MakePair(Variant left, Variant right) {
    return std::make_shared<Pair>(std::move(left), std::move(right));
}

} // namespace framework
