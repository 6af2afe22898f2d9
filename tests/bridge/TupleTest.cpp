// Tuples: built from chains of pairs, read by position, compared length first.
#include "bridge/Tuple.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using framework::MakePair;
using framework::Variant;

// Builds tuples from nested pairs and checks their count, values, kinds and index limits, then
// compares tuples made directly from lists of values. Both tests are tables of cases run through
// one loop.
TEST(Tuple, FromChainsOfPairs) {
    const auto inner = MakePair("a", "b");
    struct Case {
        const char* what;
        std::shared_ptr<framework::Pair> pair;
        std::vector<Variant> elements;
    };
    // Only the right-hand side of a pair is followed, so (a : b) : c stays two elements with the
    // inner pair whole. No pair at all gives an empty tuple, while a nil on the right is kept as
    // an element, so x : nil counts 2.
    const Case cases[] = {
        {"x : y : z", MakePair("x", MakePair("y", "z")), {"x", "y", "z"}},
        {"nil", nullptr, {}},
        {"x : nil", MakePair("x", nullptr), {"x", Variant()}},
        {"(a : b) : c", MakePair(inner, "c"), {inner, "c"}},
        {"selector : implementation : types",
         MakePair("controlTextDidChange:", MakePair(std::int64_t{0x401000}, "v@:@")),
         {"controlTextDidChange:", std::int64_t{0x401000}, "v@:@"}},
    };
    for (const Case& c : cases) {
        const auto tuple = Tuple::FromPair(c.pair);
        // Stops on a wrong count, since the loop below would index past a shorter tuple.
        ASSERT_EQ(tuple->Count(), std::int64_t(c.elements.size())) << c.what;
        for (std::size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ((*tuple)[std::int64_t(i)], c.elements[i]) << c.what << " element " << i;
            EXPECT_EQ((*tuple)[std::int64_t(i)].GetKind(), c.elements[i].GetKind()) << c.what;
        }
        EXPECT_THROW((*tuple)[tuple->Count()], framework::OutOfBoundsException) << c.what;
        EXPECT_THROW((*tuple)[-1], framework::OutOfBoundsException) << c.what;
    }
}

TEST(Tuple, ComparesLengthFirstThenElements) {
    const auto tuple = [](std::vector<Variant> values) {
        return std::make_shared<const Tuple>(std::move(values));
    };
    struct Case {
        std::shared_ptr<const Tuple> left, right;
        std::int64_t expected;
    };
    // A shorter tuple is smaller whatever it holds, and an empty one is still greater than nil. At
    // equal length the first difference decides: b, 1 is above a, 3 although 1 is below 3. Text
    // ignores case, 1 and 2.5 compare as numbers, and an empty Variant sorts below 0.
    const Case cases[] = {
        {tuple({"z", "z"}), tuple({"a", "a", "a"}), -1},
        {tuple({"a", "a", "a"}), tuple({"z", "z"}), 1},
        {tuple({}), nullptr, 1},
        {tuple({}), tuple({}), 0},
        {tuple({"a", 2}), tuple({"A", 2}), 0},
        {tuple({"a", 2}), tuple({"a", 3}), -1},
        {tuple({"b", 1}), tuple({"a", 3}), 1},
        {tuple({1, "x"}), tuple({2.5, "x"}), -1},
        {tuple({Variant(), 1}), tuple({0, 1}), -1},
        {tuple({false}), tuple({true}), -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].left->Operator_Compare(cases[i].right), cases[i].expected) << i;
    }
}

} // namespace
