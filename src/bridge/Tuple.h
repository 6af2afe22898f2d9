#pragma once
// An ordered group of values. One tuple of three elements describes one method of a class made
// at run time: selector name, implementation (see MethodTuple in Cocoa.h) and type encoding.

#include "framework/Object.h"
#include "framework/Pair.h"
#include "framework/Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

class Tuple : public framework::Object {
public:
    // The values in order.
    explicit Tuple(std::vector<framework::Variant> values = {}) : mElements(std::move(values)) {}

    // From a right-nested chain of pairs: x : y : z, which is x : (y : z), gives x, y, z. A pair
    // in a Left stays one element; a null pair gives an empty tuple.
    static std::shared_ptr<Tuple> FromPair(const std::shared_ptr<const framework::Pair>& pair);

    std::int64_t Count() const { return static_cast<std::int64_t>(mElements.size()); }
    const std::vector<framework::Variant>& Elements() const { return mElements; }
    // The element at index (from 0); OutOfBoundsException outside the elements.
    const framework::Variant& operator[](std::int64_t index) const;

    // -1, 0 or 1: against null 1; a shorter tuple sorts first whatever its elements; tuples of
    // equal length by their first differing element. Numbers compare by value, texts ignoring
    // case, dates by moment; values of different kinds by kind (nil first).
    std::int64_t Operator_Compare(const std::shared_ptr<const Tuple>& other) const;

private:
    std::vector<framework::Variant> mElements;
};
