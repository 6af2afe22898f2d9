/*
 * Checks the dictionary wrappers: building from parallel arrays, lookups, changes, copies and
 * conversion to the framework's own dictionary. Keys and values go in as shared wrappers and come
 * out as new wrappers around the stored objects, whose class depends on the mutability passed to
 * the lookup. Tests therefore compare content or the underlying object rather than wrapper
 * pointers, except for defaults, which are handed back as they are. Nil dictionaries answer like
 * empty ones and ignore changes.
 */
#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <gmock/gmock.h>

#include <string>
#include <typeinfo>

using namespace CoreFoundation;
using Values = std::vector<std::shared_ptr<CFType>>;

namespace {

// Makes a new string on every call, so a lookup with a second Key("g") succeeds by equal text and
// not by identity.
std::shared_ptr<CFString> Key(const char* text) {
    return MakeCFString(text);
}

TEST_F(ValueTest, DictionaryFromParallelArrays) {
    const auto g = MakeCFNumber(0.5);
    // Keys and values are paired by index, so "g" belongs to 0.5.
    const CFDictionary colour(Values{Key("r"), Key("g"), Key("b")},
                              Values{MakeCFNumber(1.0), g, MakeCFNumber(0.0)});
    EXPECT_EQ(colour.Count(), 3);
    EXPECT_EQ(colour.CFValue(Key("g"), kImmutable)->Operator_Compare(g), 0);
    EXPECT_TRUE(colour.HasKey(Key("r")));
    EXPECT_TRUE(colour.HasValue(g));
    EXPECT_FALSE(colour.HasKey(Key("R")));
    EXPECT_FALSE(colour.HasKey(nullptr));
    EXPECT_FALSE(colour.HasValue(nullptr));
}

TEST_F(ValueTest, ParallelArraysMustHaveOneLength) {
    // With three keys and two values nothing is cut to the shorter length; the constructor throws.
    EXPECT_THROW(CFDictionary(Values{Key("a"), Key("b"), Key("c")}, Values{Key("1"), Key("2")}),
                 framework::OutOfBoundsException);
    // The constructor refuses a null element, whereas SetCFValue below ignores one.
    EXPECT_THROW(CFDictionary(Values{Key("a")}, Values{nullptr}), framework::NilObjectException);
    const CFDictionary empty(Values{}, Values{});
    EXPECT_FALSE(IsNil(empty));
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(ValueTest, KeysCompareExactlyButTheFrameworkDictionaryFoldsCase) {
    const CFDictionary dictionary(Values{Key("Name"), Key("name")},
                                  Values{Key("upper"), Key("lower")});
    EXPECT_EQ(dictionary.Count(), 2);
    EXPECT_TRUE(dictionary.HasKey(Key("Name")));
    EXPECT_TRUE(dictionary.HasKey(Key("name")));
    const auto converted = dictionary.VariantValue().DictionaryValue();
    ASSERT_NE(converted, nullptr);
    // "Name" and "name" fall on one entry once case is ignored. Which of the two values remains is
    // left open here.
    EXPECT_EQ(converted->Count(), 1);
}

TEST_F(ValueTest, DictionaryConvertsNestedValues) {
    const auto inner =
        std::make_shared<CFDictionary>(Values{Key("n")}, Values{MakeCFNumber(std::int64_t{7})});
    const CFDictionary outer(Values{Key("inner"), Key("list")},
                             Values{inner, std::make_shared<CFArray>(Values{MakeCFBoolean(true)})});
    const auto converted = outer.VariantValue().DictionaryValue();
    ASSERT_NE(converted, nullptr);
    // The conversion goes down into containers: the inner dictionary and the array become
    // framework containers themselves, not wrapped CF objects.
    EXPECT_EQ(converted->Value("inner").DictionaryValue()->Value("n").Int64Value(), 7);
    EXPECT_EQ((*converted->Value("list").ArrayValue())[0], framework::Variant(true));
}

TEST_F(ValueTest, LookupsAnswerNilOrTheSameDefault) {
    const CFDictionary dictionary(Values{Key("a")}, Values{Key("1")});
    EXPECT_EQ(dictionary.CFValue(Key("absent"), kImmutable), nullptr);
    const std::shared_ptr<CFType> fallback = MakeCFString("default");
    // The default comes back as the same shared pointer, also for a null key, so callers can
    // recognise it by identity.
    EXPECT_EQ(dictionary.CFLookup(Key("absent"), fallback, kImmutable), fallback);
    EXPECT_EQ(dictionary.CFLookup(nullptr, fallback, kImmutable), fallback);
    const CFDictionary nil(nullptr, true);
    EXPECT_EQ(nil.CFValue(Key("a"), kImmutable), nullptr);
    EXPECT_EQ(nil.Count(), 0);
    EXPECT_TRUE(nil.Keys().empty());
    EXPECT_FALSE(nil.HasKey(Key("a")));
}

TEST_F(ValueTest, LookupAtMutabilityTwoWrapsTheStoredArrayItself) {
    auto dictionary = std::make_shared<CFMutableDictionary>();
    dictionary->SetCFValue(Key("list"), std::make_shared<CFMutableArray>());

    const auto editable =
        std::dynamic_pointer_cast<CFMutableArray>(dictionary->CFValue(Key("list"), 2));
    ASSERT_NE(editable, nullptr);
    // The array returned at mutability 2 wraps the stored object, so this change is seen by the
    // next lookup. A copy would leave the stored count at 0.
    editable->Append(Key("added"));
    const auto readOnly = dictionary->CFValue(Key("list"), kImmutable);
    // typeid reports the exact class when given the object itself; a cast would accept derived
    // classes too.
    const CFType& object = *readOnly;
    EXPECT_EQ(typeid(object), typeid(CFArray));
    EXPECT_EQ(std::static_pointer_cast<CFArray>(readOnly)->Count(), 1);
    EXPECT_EQ(readOnly->Operator_Compare(editable), 0);
}

TEST_F(ValueTest, SettingReplacesAndNilChangesNothing) {
    CFMutableDictionary dictionary;
    dictionary.SetCFValue(Key("k"), Key("one"));
    dictionary.SetCFValue(Key("k"), Key("two"));
    EXPECT_EQ(dictionary.Count(), 1);
    EXPECT_EQ(std::static_pointer_cast<CFString>(dictionary.CFValue(Key("k"), 0))->StringValue(),
              "two");
    // A null value does not remove the key: the count stays at 1, and removal takes Remove or
    // Clear.
    dictionary.SetCFValue(Key("k"), nullptr);
    dictionary.SetCFValue(nullptr, Key("x"));
    EXPECT_EQ(dictionary.Count(), 1);
    dictionary.Remove(Key("absent"));
    dictionary.Remove(nullptr);
    EXPECT_EQ(dictionary.Count(), 1);
    dictionary.Remove(Key("k"));
    EXPECT_EQ(dictionary.Count(), 0);
    dictionary.SetCFValue(Key("a"), Key("1"));
    dictionary.SetCFValue(Key("b"), Key("2"));
    dictionary.Clear();
    EXPECT_EQ(dictionary.Count(), 0);
    EXPECT_TRUE(dictionary.Keys().empty());
}

TEST_F(ValueTest, KeysAreRetainedImmutableWrappers) {
    const CFDictionary dictionary(Values{Key("x"), Key("y")}, Values{Key("1"), Key("2")});
    std::vector<std::string> names;
    for (const auto& key : dictionary.Keys()) {
        const CFType& object = *key;
        EXPECT_EQ(typeid(object), typeid(CFString));
        names.push_back(std::static_pointer_cast<CFString>(key)->StringValue());
    }
    // A CFDictionary promises no order for its keys, so the names are compared as a set.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("x", "y"));
}

TEST_F(ValueTest, CopiesAreShallowAndSeparate) {
    const auto source = std::make_shared<CFDictionary>(Values{Key("a")}, Values{Key("1")});
    CFMutableDictionary copy(source);
    copy.SetCFValue(Key("b"), Key("2"));
    EXPECT_EQ(source->Count(), 1);
    // The inner wrapper shares copy's object, and false says that it is not handed copy's own
    // reference. The CFDictionary constructor must then copy the entries, since frozen still has
    // two after copy.Clear().
    const CFDictionary frozen(std::make_shared<CFMutableDictionary>(copy.Reference(), false));
    copy.Clear();
    EXPECT_EQ(frozen.Count(), 2);
    // A missing source gives a nil dictionary, even for the mutable class. CFMutableData differs:
    // it starts empty.
    EXPECT_TRUE(IsNil(CFDictionary(std::shared_ptr<CFDictionary>())));
    EXPECT_TRUE(IsNil(CFMutableDictionary(std::shared_ptr<CFDictionary>())));
}

TEST_F(ValueTest, MutableDictionaryHoldingNilIgnoresChanges) {
    CFMutableDictionary nil(nullptr, true);
    nil.SetCFValue(Key("a"), Key("1"));
    nil.Remove(Key("a"));
    nil.Clear();
    nil.MakeRoomFor(10);
    // The true flag announces a write, yet a nil dictionary accepts the call without effect.
    nil.Prefetch(Key("a")->Reference(), true);
    EXPECT_EQ(nil.Count(), 0);
}

TEST_F(ValueTest, RoomMadeAndKeysFetchedAheadChangeNothing) {
    CFMutableDictionary dictionary;
    dictionary.SetCFValue(Key("kept"), Key("1"));
    dictionary.MakeRoomFor(1000);
    EXPECT_EQ(dictionary.Count(), 1);
    // Past the room made: the table still grows as needed.
    for (int i = 0; i < 1500; ++i) {
        const auto key = Key(("k" + std::to_string(i)).c_str());
        // Both kinds of prefetch run before the key exists, and neither may add an entry. The
        // final count is thus 1 kept key plus 1500 set ones, 1501.
        dictionary.Prefetch(key->Reference(), false);
        dictionary.Prefetch(key->Reference(), true);
        dictionary.SetCFValue(key, MakeCFNumber(static_cast<double>(i)));
    }
    dictionary.Prefetch(nullptr, true);
    EXPECT_EQ(dictionary.Count(), 1501);
    EXPECT_EQ(std::static_pointer_cast<CFString>(dictionary.CFValue(Key("kept"), 0))->StringValue(),
              "1");
    EXPECT_TRUE(dictionary.HasKey(Key("k1499")));
}

} // namespace
