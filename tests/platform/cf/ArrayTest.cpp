// Arrays: callbacks, bounds, mutation and copies.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <stdexcept>
#include <vector>

namespace {

// Follows values into and out of arrays by their retain counts: a value fresh from str has a count
// of 1, so anything above that is held by an array or by a retain the test took itself. Around
// this the tests check which indexes are accepted, that immutable arrays refuse changes at run
// time, and how copies, equality and range visits behave. Owned releases each created object at
// the end of its scope.
class ArrayTest : public CFLiveObjectsTest {};

// A capacity of 0 means no fixed limit. The type callbacks make the array retain what is added,
// release what is removed and compare with CFEqual.
Owned<CFMutableArrayRef> mutableArray() {
    return Owned<CFMutableArrayRef>(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
}

TEST_F(ArrayTest, TypeCallbacksHoldOneRetainPerElement) {
    const auto value = str("v");
    {
        const auto array = mutableArray();
        // The same value twice counts twice: 1 of the test's own plus 2 gives 3. Removing one
        // leaves 2, and the end of the array gives back the last.
        CFArrayAppendValue(array.get(), value.get());
        CFArrayAppendValue(array.get(), value.get());
        EXPECT_EQ(CFGetRetainCount(value.get()), 3);
        CFArrayRemoveValueAtIndex(array.get(), 0);
        EXPECT_EQ(CFGetRetainCount(value.get()), 2);
    }
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
}

TEST_F(ArrayTest, AdoptingCreateTakesOverEachRetain) {
    const auto value = str("v");
    for (const bool is_mutable : {false, true}) {
        // The two retains taken here are handed over, and the array adds none of its own: 1 + 2 =
        // 3. With an ordinary create the count would be 5 and two retains would leak.
        const void* values[] = {CFRetain(value.get()), CFRetain(value.get())};
        const Owned<CFArrayRef> array(_CFArrayCreateAdopting(values, 2, is_mutable));
        EXPECT_EQ(CFArrayGetCount(array.get()), 2);
        EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 1), value.get());
        EXPECT_EQ(CFGetRetainCount(value.get()), 3);
        // The cast only gets past the compiler. Mutability is a property of the object, so the
        // immutable array still throws when it is changed.
        auto* as_mutable = reinterpret_cast<CFMutableArrayRef>(
            const_cast<void*>(static_cast<const void*>(array.get())));
        if (is_mutable) {
            CFArrayRemoveValueAtIndex(as_mutable, 0);
            EXPECT_EQ(CFGetRetainCount(value.get()), 2);
        } else {
            EXPECT_THROW(CFArrayRemoveValueAtIndex(as_mutable, 0), std::logic_error);
        }
    }
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
    // A null element is rejected, yet the retain passed in is released all the same. After the
    // throw the caller must not release the values again.
    const void* with_null[] = {CFRetain(value.get()), nullptr};
    EXPECT_THROW(_CFArrayCreateAdopting(with_null, 2, false), std::invalid_argument);
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
}

TEST_F(ArrayTest, NullCallbacksNeitherRetainNorCompareByValue) {
    const auto a = str("same");
    const auto b = str("same");
    const void* values[] = {a.get()};
    // Without callbacks the array merely stores pointers, so the caller has to keep the values
    // alive for as long as the array uses them. Values compare by address: b has the same text as
    // a but is not found, while the typed array below finds it by CFEqual.
    const Owned<CFArrayRef> array(CFArrayCreate(nullptr, values, 1, nullptr));
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);
    EXPECT_TRUE(CFArrayContainsValue(array.get(), CFRangeMake(0, 1), a.get()));
    EXPECT_FALSE(CFArrayContainsValue(array.get(), CFRangeMake(0, 1), b.get()));
    const Owned<CFArrayRef> typed(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
    EXPECT_TRUE(CFArrayContainsValue(typed.get(), CFRangeMake(0, 1), b.get()));
}

TEST_F(ArrayTest, IndexesOutsideTheArrayThrowAndChangeNothing) {
    const auto array = mutableArray();
    const auto v = str("v");
    EXPECT_THROW(CFArrayGetValueAtIndex(array.get(), 0), std::out_of_range);
    CFArrayAppendValue(array.get(), v.get());
    EXPECT_THROW(CFArrayGetValueAtIndex(array.get(), -1), std::out_of_range);
    EXPECT_THROW(CFArrayGetValueAtIndex(array.get(), 1), std::out_of_range);
    // Inserting is allowed from 0 up to the count, so with one element 2 is the first bad index.
    // The same holds for setting, where an index equal to the count appends.
    EXPECT_THROW(CFArrayInsertValueAtIndex(array.get(), 2, v.get()), std::out_of_range);
    EXPECT_THROW(CFArrayRemoveValueAtIndex(array.get(), 1), std::out_of_range);
    EXPECT_THROW(CFArraySetValueAtIndex(array.get(), 2, v.get()), std::out_of_range);
    const void* out[2];
    // A range that only partly fits is refused as a whole.
    EXPECT_THROW(CFArrayGetValues(array.get(), CFRangeMake(0, 2), out), std::out_of_range);
    EXPECT_EQ(CFArrayGetCount(array.get()), 1);
    // One retain for the test and one for the array: the failed insert and set kept none.
    EXPECT_EQ(CFGetRetainCount(v.get()), 2);
}

TEST_F(ArrayTest, InsertSetAndRemoveKeepOrder) {
    const auto array = mutableArray();
    const auto a = str("a");
    const auto b = str("b");
    const auto c = str("c");
    CFArrayAppendValue(array.get(), a.get());
    CFArrayInsertValueAtIndex(array.get(), 0, b.get()); // b a
    CFArrayInsertValueAtIndex(array.get(), 2, c.get()); // b a c
    CFArraySetValueAtIndex(array.get(), 1, c.get());    // b c c
    CFArraySetValueAtIndex(array.get(), 3, a.get());    // b c c a: setting at count appends
    const void* values[4];
    CFArrayGetValues(array.get(), CFRangeMake(0, 4), values);
    EXPECT_EQ(values[0], b.get());
    EXPECT_EQ(values[1], c.get());
    EXPECT_EQ(values[3], a.get());
    // The array may hold the only retain on an element, so replacing it with itself must not
    // release it before retaining it. The count stays at 2, one for b and one for the slot.
    CFArraySetValueAtIndex(array.get(), 0, b.get()); // the same value again
    EXPECT_EQ(CFGetRetainCount(b.get()), 2);
    CFArrayRemoveAllValues(array.get());
    EXPECT_EQ(CFArrayGetCount(array.get()), 0);
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);
}

TEST_F(ArrayTest, CopiesAreIndependentAndTakeTheRightMutability) {
    const auto array = mutableArray();
    // The temporary string is released at the end of the statement, which leaves the array as its
    // only holder.
    CFArrayAppendValue(array.get(), str("a").get());
    const Owned<CFArrayRef> copy(CFArrayCreateCopy(nullptr, array.get()));
    CFArrayAppendValue(array.get(), str("b").get());
    EXPECT_EQ(CFArrayGetCount(copy.get()), 1);
    auto* copy_as_mutable = reinterpret_cast<CFMutableArrayRef>(
        const_cast<void*>(static_cast<const void*>(copy.get())));
    EXPECT_THROW(CFArrayAppendValue(copy_as_mutable, str("c").get()), std::logic_error);
    const Owned<CFMutableArrayRef> mutable_copy(CFArrayCreateMutableCopy(nullptr, 0, copy.get()));
    CFArrayAppendValue(mutable_copy.get(), str("c").get());
    EXPECT_EQ(CFArrayGetCount(copy.get()), 1);
    // Both arrays hold two elements, a c against a b, so the contents decide and not the length.
    EXPECT_FALSE(CFEqual(mutable_copy.get(), array.get()));
}

TEST_F(ArrayTest, EqualArraysHaveEqualElementsInOrder) {
    const auto a = mutableArray();
    const auto b = mutableArray();
    CFArrayAppendValue(a.get(), str("x").get());
    CFArrayAppendValue(a.get(), num(1).get());
    CFArrayAppendValue(b.get(), str("x").get());
    // The integer 1 and the real 1.0 are equal as numbers, so the arrays are equal too, and equal
    // objects must have equal hashes.
    CFArrayAppendValue(b.get(), real(1.0).get());
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    CFArrayAppendValue(b.get(), kCFNull);
    EXPECT_FALSE(CFEqual(a.get(), b.get()));
}

TEST_F(ArrayTest, ApplyFunctionVisitsTheRange) {
    const auto array = mutableArray();
    for (int i = 0; i < 5; ++i) {
        CFArrayAppendValue(array.get(), num(i).get());
    }
    std::vector<long long> seen;
    // The range is a start and a length: 1 and 3 visit the indexes 1, 2 and 3. The callback is a
    // plain C function pointer, so the lambda cannot capture, and the vector reaches it through
    // the context argument.
    CFArrayApplyFunction(
        array.get(), CFRangeMake(1, 3),
        [](const void* value, void* context) {
            long long v = 0;
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &v);
            static_cast<std::vector<long long>*>(context)->push_back(v);
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<long long>{1, 2, 3}));
}

} // namespace
