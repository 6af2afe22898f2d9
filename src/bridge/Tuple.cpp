/*
 * Builds tuples from chains of pairs and puts tuples in order. A comparison settles null and
 * length first, then walks both element lists in step and stops at the first place where
 * CompareValues tells them apart. CompareValues deals with numbers before kinds, so its switch
 * meets two values of one non-numeric kind.
 */
#include "bridge/Tuple.h"

#include "framework/TextCase.h"

#include <compare>

namespace {

using framework::Variant;

int Sign(auto order) {
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool IsInteger(const Variant& v) {
    return v.GetKind() == Variant::Kind::Int32 || v.GetKind() == Variant::Kind::Int64;
}

int CompareValues(const Variant& a, const Variant& b) {
    if (a.IsNumeric() && b.IsNumeric()) {
        // Integers are compared as 64-bit values, because a double cannot tell 9007199254740992
        // from 9007199254740993.
        if (IsInteger(a) && IsInteger(b)) {
            return Sign(a.Int64Value() <=> b.Int64Value());
        }
        return Sign(a.DoubleValue() <=> b.DoubleValue());
    }
    if (a.GetKind() != b.GetKind()) {
        return Sign(a.GetKind() <=> b.GetKind());
    }
    switch (a.GetKind()) {
    case Variant::Kind::Nil:
        return 0;
    case Variant::Kind::Boolean:
        return Sign(a.BooleanValue() <=> b.BooleanValue());
    case Variant::Kind::String:
        return Sign(framework::CompareIgnoringCase(a.StringValue(), b.StringValue()));
    case Variant::Kind::Date:
        return Sign(*a.DateValue() <=> *b.DateValue());
    default:
        // Colours, data, arrays and objects have no order of their own: equal or by hash.
        return a == b ? 0 : Sign(a.Hash() <=> b.Hash());
    }
}

} // namespace

std::shared_ptr<Tuple> Tuple::FromPair(const std::shared_ptr<const framework::Pair>& pair) {
    std::vector<Variant> values;
    // For 1 : (2 : 3) the first pass adds 1 and steps to the inner pair; the second adds 2, finds
    // no pair on its right, adds 3 and ends the loop with a null link.
    for (auto link = pair; link;) {
        values.push_back(link->Left());
        auto next = link->Right().ObjectAs<framework::Pair>();
        if (!next) {
            values.push_back(link->Right());
        }
        link = std::move(next);
    }
    return std::make_shared<Tuple>(std::move(values));
}

const Variant& Tuple::operator[](std::int64_t index) const {
    // A negative index is refused before the cast, which would turn it into a huge unsigned one.
    if (index < 0 || index >= Count()) {
        throw framework::OutOfBoundsException();
    }
    return mElements[static_cast<std::size_t>(index)];
}

std::int64_t Tuple::Operator_Compare(const std::shared_ptr<const Tuple>& other) const {
    if (!other) {
        return 1;
    }
    if (Count() != other->Count()) {
        return Count() > other->Count() ? 1 : -1;
    }
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        if (const int order = CompareValues(mElements[i], other->mElements[i])) {
            return order;
        }
    }
    return 0;
}
