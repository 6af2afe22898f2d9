/*
 * Checks the array wrappers by building small arrays of one-letter strings, changing or reading
 * them, and comparing the joined text. A parameterized table runs reads, sets, removals and
 * insertions at indexes inside, at and beyond the ends, and the remaining tests cover nil,
 * copying, conversion to variants and the free functions that read elements. Retain counts are
 * compared before, during and after a wrapper's life to show who holds an element. Two kinds of
 * emptiness are kept apart throughout: an array with no elements raises on a bad index, while one
 * that holds nil answers quietly.
 */
#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <gmock/gmock.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <typeinfo>
#include <string>

using namespace CoreFoundation;
using Values = std::vector<std::shared_ptr<CFType>>;

namespace {

// One element for each char, so "abc" gives three strings at indexes 0 to 2 and an empty text
// gives an empty array that is not nil. The split is by byte, so only ASCII letters make valid
// elements.
std::shared_ptr<CFMutableArray> Letters(const std::string& letters) {
    auto array = std::make_shared<CFMutableArray>();
    for (const char letter : letters) {
        array->Append(MakeCFString(std::string(1, letter)));
    }
    return array;
}

// Puts the elements' texts together without a separator, so one comparison checks count, order and
// content. It goes through StringValues, which raises on an element that is not a string.
std::string Joined(const std::shared_ptr<CFArray>& array) {
    std::string text;
    for (const std::string& value : StringValues(array)) {
        text += value;
    }
    return text;
}

// ---- bounds ------------------------------------------------------------------------------------

struct IndexCase {
    // Applied to a fresh "abc" for each operation, so 3 is the count and 2 the last valid index.
    std::int64_t index;
    bool readable;   // Value, SetValue, Remove
    bool insertable; // Insert
    // This and the next two hold the joined text after each operation; for a refused index that is
    // "abc" unchanged.
    const char* afterSet;
    const char* afterRemove;
    const char* afterInsert;
};

// Joins the fixture of the value tests with the table's parameter, so each row runs as a test of
// its own with the fixture's setup.
class ArrayBounds : public ValueTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(ArrayBounds, IndexesOutsideTheArrayRaiseAndChangeNothing) {
    const IndexCase& c = GetParam();
    const auto array = Letters("abc");
    if (c.readable) {
        // The expected letter is picked from the same literal by the same index: index 2 gives
        // "c". This is evaluated for readable rows only, as a negative index into the literal
        // would be undefined.
        EXPECT_EQ(RetainedStringValue(array->Value(c.index)), std::string(1, "abc"[c.index]));
    } else {
        EXPECT_THROW(array->Value(c.index), framework::OutOfBoundsException);
    }

    // Each operation gets its own array; on a shared one, a removal would shift the elements the
    // insertion then meets.
    const auto set = Letters("abc");
    const auto remove = Letters("abc");
    const auto insert = Letters("abc");
    if (c.readable) {
        set->SetValue(c.index, MakeCFString("X"));
        remove->Remove(c.index);
    } else {
        EXPECT_THROW(set->SetValue(c.index, MakeCFString("X")), framework::OutOfBoundsException);
        // Both the index and the value are bad here, and the exception type tells which was
        // checked first: a nil check made earlier would raise NilObjectException.
        EXPECT_THROW(set->SetValue(c.index, nullptr),
                     framework::OutOfBoundsException); // bounds come first
        EXPECT_THROW(remove->Remove(c.index), framework::OutOfBoundsException);
    }
    // Differs from readable at index 3 only: inserting at the count appends, giving "abcX", though
    // nothing can be read there.
    if (c.insertable) {
        insert->Insert(MakeCFString("X"), c.index);
    } else {
        EXPECT_THROW(insert->Insert(MakeCFString("X"), c.index), framework::OutOfBoundsException);
        EXPECT_THROW(insert->Insert(nullptr, c.index), framework::OutOfBoundsException);
    }
    EXPECT_EQ(Joined(set), c.afterSet);
    EXPECT_EQ(Joined(remove), c.afterRemove);
    EXPECT_EQ(Joined(insert), c.afterInsert);
}

// The rows straddle both ends: -1 and 0, then 2, 3 and 4 around the count of 3. INT64_MIN has 32
// zero low bits, so an index cut to 32 bits would become a valid 0 and the row would fail.
INSTANTIATE_TEST_SUITE_P(Table, ArrayBounds,
                         ::testing::Values(IndexCase{-1, false, false, "abc", "abc", "abc"},
                                           IndexCase{0, true, true, "Xbc", "bc", "Xabc"},
                                           IndexCase{2, true, true, "abX", "ab", "abXc"},
                                           IndexCase{3, false, true, "abc", "abc", "abcX"},
                                           IndexCase{4, false, false, "abc", "abc", "abc"},
                                           IndexCase{INT64_MIN, false, false, "abc", "abc",
                                                     "abc"}));

// Unlike an array holding nil, which answers nullptr for the same index.
TEST_F(ValueTest, AnEmptyArrayHasNoElementZero) {
    const CFMutableArray empty;
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_THROW(empty.Value(0), framework::OutOfBoundsException);
}

TEST_F(ValueTest, NilValuesAreRefusedAndNothingChanges) {
    const auto array = Letters("ab");
    EXPECT_THROW(array->Append(nullptr), framework::NilObjectException);
    // What NewObject gives for a nil reference is refused just as a null pointer is.
    EXPECT_THROW(array->Append(CFType::NewObject(nullptr, false, 0)),
                 framework::NilObjectException);
    EXPECT_THROW(array->Insert(nullptr, 0), framework::NilObjectException);
    // The byte FF never occurs in UTF-8, so no string can be made from it and the value counts as
    // nil. Index 1 is valid in "ab", so the refusal is about the value and not the bounds.
    EXPECT_THROW(array->SetValue(1, MakeCFString("\xFF")), framework::NilObjectException);
    EXPECT_EQ(Joined(array), "ab");
    // The constructor refuses the whole list for one nil, even after a good element.
    EXPECT_THROW(CFArray(Values{MakeCFString("a"), nullptr}), framework::NilObjectException);
}

// ---- construction, copies, conversion ----------------------------------------------------------

TEST_F(ValueTest, ArrayFromWrappersKeepsOrderAndRetainsEachElement) {
    const auto first = MakeCFString("first");
    const auto second = MakeCFNumber(std::int64_t{2});
    {
        // The same wrapper goes in twice, so the array has to hold it twice. The inner scope ends
        // the array's life before the count is read again.
        const CFArray array(Values{first, second, first});
        EXPECT_EQ(array.Count(), 3);
        EXPECT_EQ(array.Value(0), first->Reference());
        EXPECT_EQ(array.Value(1), second->Reference());
        // One retain is the wrapper's own and two are the array's, one for each place the string
        // stands in.
        EXPECT_EQ(first->RefCount(), 3);
    }
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(CFArray(Values{}).Count(), 0);
    EXPECT_FALSE(IsNil(CFArray(Values{})));
}

TEST_F(ValueTest, CloneIsAnImmutableCopyThatSourceChangesDoNotReach) {
    const auto source = Letters("ab");
    const auto clone = source->Clone();
    // typeid needs a reference to the object to give its dynamic type; asked of the shared
    // pointer, it would name the pointer's type. The source is mutable, so CFArray here shows that
    // the clone is not.
    const CFArray& object = *clone;
    EXPECT_EQ(typeid(object), typeid(CFArray));
    source->Append(MakeCFString("c"));
    EXPECT_EQ(Joined(clone), "ab");
    EXPECT_TRUE(IsNil(CFArray(nullptr, true).Clone()));
}

TEST_F(ValueTest, MutableCopyOfNilHoldsNil) {
    const CFMutableArray copy(std::shared_ptr<CFArray>{});
    EXPECT_TRUE(IsNil(copy));
    EXPECT_EQ(copy.Count(), 0);
    // With nil inside there are no bounds to break, so index 0 gives nullptr and no exception.
    EXPECT_EQ(copy.Value(0), nullptr);
    // The second way to nil: a wrapper that exists but holds nil, where the first source was no
    // wrapper at all.
    const auto nil = std::make_shared<CFMutableArray>(std::make_shared<CFArray>(nullptr, true));
    EXPECT_TRUE(IsNil(nil));
    nil->Append(MakeCFString("ignored"));
    EXPECT_EQ(nil->Count(), 0);
}

TEST_F(ValueTest, MutableCopyIsShallowButSeparate) {
    const auto source = std::make_shared<CFArray>(Values{MakeCFString("a")});
    CFMutableArray copy(source);
    copy.Append(MakeCFString("b"));
    EXPECT_EQ(source->Count(), 1);
    EXPECT_EQ(copy.Count(), 2);
    // The references are equal, so the copy shares the element and duplicates only the list.
    EXPECT_EQ(copy.Value(0), source->Value(0));
}

TEST_F(ValueTest, ArrayConvertsToVariantsInOrder) {
    const CFArray array(Values{MakeCFString("text"), MakeCFNumber(std::int64_t{5}),
                               std::make_shared<CFMutableDictionary>(),
                               CFType::NewObject(kCFNull, false, 0)});
    // Each element is converted by its own type: the dictionary becomes a nested dictionary value
    // and kCFNull a nil variant, which still takes its place in the order.
    const auto values = array.VariantValue().ArrayValue();
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), 4u);
    EXPECT_EQ((*values)[0], framework::Variant("text"));
    EXPECT_EQ((*values)[1].GetKind(), framework::Variant::Kind::Int64);
    EXPECT_EQ((*values)[1].Int64Value(), 5);
    ASSERT_NE((*values)[2].DictionaryValue(), nullptr);
    EXPECT_EQ((*values)[2].DictionaryValue()->Count(), 0);
    EXPECT_TRUE((*values)[3].IsNil());
}

// ---- extension methods -------------------------------------------------------------------------

TEST_F(ValueTest, CFValueWrapsAnElementWithARetainOfItsOwn) {
    const auto array = Letters("a");
    const CFTypeRef element = array->Value(0);
    // Counts are compared with this starting value, so the test does not depend on how many
    // holders the element already has.
    const CFIndex before = CFGetRetainCount(element);
    {
        const auto wrapper = CFValue(array, 0, kImmutable);
        const CFType& object = *wrapper;
        EXPECT_EQ(typeid(object), typeid(CFString));
        EXPECT_EQ(CFGetRetainCount(element), before + 1);
    }
    EXPECT_EQ(CFGetRetainCount(element), before);
    // The option decides the wrapper's class: the same element came as a CFString under
    // kImmutable.
    const auto mutableElement = CFValue(array, 0, kMutableContainersAndLeaves);
    const CFType& object = *mutableElement;
    EXPECT_EQ(typeid(object), typeid(CFMutableString));
    // A null array pointer raises, whereas StringValues answers an array holding nil with an empty
    // list.
    EXPECT_THROW(CFValue(std::shared_ptr<CFArray>(), 0, 0), framework::NilObjectException);
}

TEST_F(ValueTest, StringValuesReadsEveryElementAsText) {
    EXPECT_THAT(StringValues(Letters("xyz")), ::testing::ElementsAre("x", "y", "z"));
    EXPECT_TRUE(StringValues(std::make_shared<CFArray>(nullptr, true)).empty());
}

TEST_F(ValueTest, ANonStringElementRaisesWithItsIndexAndType) {
    const auto number = MakeCFNumber(std::int64_t{1});
    const auto array =
        std::make_shared<CFArray>(Values{MakeCFString("a"), number, MakeCFString("c")});
    char address[32];
    // The message shows the address in uppercase hexadecimal without leading zeros, so the
    // expected text is formatted the same way from the element's reference.
    std::snprintf(address, sizeof address, "%" PRIXPTR,
                  reinterpret_cast<std::uintptr_t>(number->Reference()));
    const std::string expected = "Value &h" + std::string(address) +
                                 " at index 1 has unexpected type " +
                                 CFType::TypeDescription(CFNumberGetTypeID()) + ".";
    // Both readers must raise the same message: StringValues finds the number on its way through
    // the elements, CFStringRefValue is sent straight to index 1.
    for (const auto& call : {std::function<void()>([&] { StringValues(array); }),
                             std::function<void()>([&] { CFStringRefValue(array, 1); })}) {
        try {
            call();
            // Reached only when the call returns; without it, a reader that accepted the number
            // would pass.
            ADD_FAILURE() << "no exception";
        } catch (const framework::TypeMismatchException& e) {
            EXPECT_EQ(e.Message(), expected);
        }
    }
    EXPECT_EQ(number->RefCount(), 2); // the wrapper's and the array's: nothing left behind
}

TEST_F(ValueTest, CFStringRefValueRetainsForTheCaller) {
    const auto array = Letters("q");
    const CFTypeRef element = array->Value(0);
    const CFIndex before = CFGetRetainCount(element);
    const auto text = CFStringRefValue(array, 0);
    EXPECT_EQ(CFGetRetainCount(element), before + 1);
    EXPECT_EQ(text->StringValue(), "q");
    EXPECT_THROW(CFStringRefValue(array, 1), framework::OutOfBoundsException);
}

} // namespace
