// Deep copies at each mutability, their independence, validity and the nesting limit.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks deep copies of property lists, their validity in each file format, exact equality and the
// nesting limit. Most tests start from the dictionary that sample builds or from small containers
// of their own, copy them through deepCopy, then reach into the copies with at and change them to
// see whether anything is still shared. The limit is tested with chains of arrays from nested, one
// right at the limit and one a level past it. A refused copy arrives as an empty Owned, which the
// tests check like a bool.
class PropertyListTest : public CFLiveObjectsTest {};

Owned<CFMutableDictionaryRef> newDict() {
    return Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

Owned<CFMutableArrayRef> newArray() {
    return Owned<CFMutableArrayRef>(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
}

// {"name": "x", "data": <01>, "flag": true, "null": null, "n": 5, "list": ["a", {"k": "v"}]}
Owned<CFDictionaryRef> sample() {
    const auto inner = newDict();
    // The dictionary retains its keys and values through the callbacks, so the temporaries from
    // str can go at the end of the statement.
    CFDictionarySetValue(inner.get(), str("k").get(), str("v").get());
    const auto list = newArray();
    CFArrayAppendValue(list.get(), str("a").get());
    CFArrayAppendValue(list.get(), inner.get());
    const auto root = newDict();
    const UInt8 byte = 1;
    const Owned<CFDataRef> data(CFDataCreate(nullptr, &byte, 1));
    CFDictionarySetValue(root.get(), str("name").get(), str("x").get());
    CFDictionarySetValue(root.get(), str("data").get(), data.get());
    CFDictionarySetValue(root.get(), str("flag").get(), kCFBooleanTrue);
    CFDictionarySetValue(root.get(), str("null").get(), kCFNull);
    CFDictionarySetValue(root.get(), str("n").get(), num(5).get());
    CFDictionarySetValue(root.get(), str("list").get(), list.get());
    // This copy is shallow: the root becomes immutable, while the list and the dictionary inside
    // it stay mutable.
    return Owned<CFDictionaryRef>(CFDictionaryCreateCopy(nullptr, root.get()));
}

Owned<CFTypeRef> deepCopy(CFTypeRef value, CFOptionFlags mutability) {
    return Owned<CFTypeRef>(CFPropertyListCreateDeepCopy(nullptr, value, mutability));
}

// The result is borrowed and lives only as long as the container holds it, so keep the container
// while using it. The cast isn't checked here: dict has to be a dictionary.
CFTypeRef at(CFTypeRef dict, const char* key) {
    return CFDictionaryGetValue(static_cast<CFDictionaryRef>(dict), str(key).get());
}

// The description is searched because the type ID is the same for mutable and immutable
// containers.
bool isImmutable(CFTypeRef container) {
    return description(container).find("immutable") != std::string::npos;
}

TEST_F(PropertyListTest, CopyIsEqualAndKeepsTheSingletons) {
    const auto source = sample();
    for (CFOptionFlags level : {0ul, 1ul, 2ul}) {
        SCOPED_TRACE(level);
        const auto copy = deepCopy(source.get(), level);
        ASSERT_TRUE(copy);
        // The source is already immutable, yet level 0 must also make a new object and not just
        // retain the old one.
        EXPECT_NE(copy.get(), source.get());
        EXPECT_TRUE(CFEqual(copy.get(), source.get()));
        // Booleans and null are compared by address, because code tests for these constants with
        // ==, and a copy must keep pointing at them.
        EXPECT_EQ(at(copy.get(), "flag"), kCFBooleanTrue);
        EXPECT_EQ(at(copy.get(), "null"), kCFNull);
    }
}

TEST_F(PropertyListTest, MutabilityLevelsShowInDescriptionsAndInChanges) {
    const auto source = sample();
    const auto frozen = deepCopy(source.get(), kCFPropertyListImmutable);
    const auto containers = deepCopy(source.get(), kCFPropertyListMutableContainers);
    const auto everything = deepCopy(source.get(), kCFPropertyListMutableContainersAndLeaves);

    EXPECT_TRUE(isImmutable(frozen.get()));
    EXPECT_TRUE(isImmutable(at(frozen.get(), "list")));
    EXPECT_FALSE(isImmutable(containers.get()));
    EXPECT_FALSE(isImmutable(at(containers.get(), "list")));
    EXPECT_FALSE(isImmutable(everything.get()));

    // This drops const only to satisfy the compiler. Whether the object may change is decided at
    // run time, which the throws below rely on.
    const auto mutableRef = [](CFTypeRef cf) { return const_cast<void*>(cf); };
    EXPECT_THROW(CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(mutableRef(frozen.get())),
                                      str("k").get(), kCFNull),
                 std::logic_error);
    // At this level the containers can change but the strings in them can't.
    EXPECT_THROW(
        CFStringAppend(static_cast<CFMutableStringRef>(mutableRef(at(containers.get(), "name"))),
                       str("!").get()),
        std::logic_error);
    CFStringAppend(static_cast<CFMutableStringRef>(mutableRef(at(everything.get(), "name"))),
                   str("!").get());
    CFDataAppendBytes(static_cast<CFMutableDataRef>(mutableRef(at(everything.get(), "data"))),
                      reinterpret_cast<const UInt8*>("z"), 1);
    const auto list = static_cast<CFArrayRef>(at(containers.get(), "list"));
    // Element 1 of the list is {"k": "v"}, so this changes a container two levels below the root
    // and shows that mutability reaches that far down.
    CFDictionarySetValue(
        static_cast<CFMutableDictionaryRef>(mutableRef(CFArrayGetValueAtIndex(list, 1))),
        str("k2").get(), kCFNull);

    // The source saw none of it.
    EXPECT_TRUE(CFEqual(source.get(), frozen.get()));
    EXPECT_EQ(text(static_cast<CFStringRef>(at(source.get(), "name"))), "x");
    EXPECT_EQ(text(static_cast<CFStringRef>(at(everything.get(), "name"))), "x!");
}

TEST_F(PropertyListTest, CopyOfMutableLeavesIsIndependentAtLevelZero) {
    const auto root = newDict();
    // A mutable string can sit in any container. Even the immutable copy must duplicate it, or the
    // append below would make it read "before-after".
    const Owned<CFMutableStringRef> s(CFStringCreateMutableCopy(nullptr, 0, str("before").get()));
    CFDictionarySetValue(root.get(), str("s").get(), s.get());
    const auto copy = deepCopy(root.get(), kCFPropertyListImmutable);
    CFStringAppend(s.get(), str("-after").get());
    EXPECT_EQ(text(static_cast<CFStringRef>(at(copy.get(), "s"))), "before");
}

TEST_F(PropertyListTest, NonPropertyListValuesAnywhereGiveNull) {
    const Owned<CFErrorRef> error(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 1, nullptr));
    const auto array = newArray();
    CFArrayAppendValue(array.get(), str("fine").get());
    CFArrayAppendValue(array.get(), error.get());
    const auto root = newDict();
    // The error sits two levels down, in a list in the dictionary, and still makes the copy of the
    // whole tree fail.
    CFDictionarySetValue(root.get(), str("list").get(), array.get());
    EXPECT_FALSE(deepCopy(root.get(), kCFPropertyListImmutable));
    EXPECT_FALSE(deepCopy(error.get(), kCFPropertyListImmutable));
    EXPECT_FALSE(CFPropertyListIsValid(root.get(), kCFPropertyListXMLFormat_v1_0));
    // A CFDictionary accepts a number as a key, but a property list allows only strings there.
    const auto number_keys = newDict();
    CFDictionarySetValue(number_keys.get(), num(1).get(), str("v").get());
    EXPECT_FALSE(deepCopy(number_keys.get(), kCFPropertyListImmutable));
    EXPECT_FALSE(CFPropertyListIsValid(number_keys.get(), kCFPropertyListBinaryFormat_v1_0));
    // The bundle comes from a Get function and isn't ours to release, so it isn't put in an Owned.
    const CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.apple.CoreFoundation"));
    EXPECT_FALSE(deepCopy(bundle, kCFPropertyListImmutable));
}

TEST_F(PropertyListTest, ValidityDependsOnTheFormat) {
    const auto source = sample();
    const auto without_null =
        Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutableCopy(nullptr, 0, source.get()));
    // Null can be deep copied but isn't valid in the XML format, so sample passes only once this
    // entry is gone.
    CFDictionaryRemoveValue(without_null.get(), str("null").get());
    EXPECT_TRUE(CFPropertyListIsValid(without_null.get(), kCFPropertyListXMLFormat_v1_0));
    EXPECT_TRUE(CFPropertyListIsValid(without_null.get(), kCFPropertyListBinaryFormat_v1_0));
    // The OpenStep format knows strings, data, arrays and dictionaries, so the number and the
    // boolean rule it out. A string alone is valid.
    EXPECT_FALSE(CFPropertyListIsValid(without_null.get(), kCFPropertyListOpenStepFormat));
    EXPECT_FALSE(CFPropertyListIsValid(source.get(), kCFPropertyListXMLFormat_v1_0));
    EXPECT_TRUE(CFPropertyListIsValid(str("s").get(), kCFPropertyListOpenStepFormat));
}

// count containers, each the only element of the one outside it.
Owned<CFArrayRef> nested(int count) {
    // The empty innermost array is the first level, and the loop adds count - 1 more around it. A
    // count of 0 therefore still gives one array.
    Owned<CFArrayRef> value(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    for (int i = 1; i < count; ++i) {
        const void* element = value.get();
        // The new array retains the old one before the assignment lets go of it, so the chain
        // stays alive although element is a plain pointer.
        value = Owned<CFArrayRef>(CFArrayCreate(nullptr, &element, 1, &kCFTypeArrayCallBacks));
    }
    return value;
}

TEST_F(PropertyListTest, ExactEqualityIsCFEqualExceptThatIntegersAndRealsDiffer) {
    const auto source = sample();
    const auto copy = deepCopy(source.get(), kCFPropertyListMutableContainersAndLeaves);
    EXPECT_TRUE(_CFPropertyListEqualExactly(source.get(), copy.get()))
        << "mutability makes no difference";
    const auto withReal = deepCopy(source.get(), kCFPropertyListMutableContainers);
    // The integer 5 gives way to the real 5.0. CFEqual compares by value and sees no change; the
    // exact comparison does.
    CFDictionarySetValue((CFMutableDictionaryRef)withReal.get(), str("n").get(), real(5).get());
    EXPECT_TRUE(CFEqual(source.get(), withReal.get()));
    EXPECT_FALSE(_CFPropertyListEqualExactly(source.get(), withReal.get()));

    // The pointers are borrowed, so the Owned objects below must outlive the table.
    struct Case {
        CFTypeRef a, b;
        bool equal;
    };
    const auto one = num(1);
    const auto oneReal = real(1);
    const auto list = newArray();
    CFArrayAppendValue(list.get(), one.get());
    const auto realList = newArray();
    CFArrayAppendValue(realList.get(), oneReal.get());
    const auto longer = newArray();
    CFArrayAppendValue(longer.get(), one.get());
    CFArrayAppendValue(longer.get(), one.get());
    // Second objects with the same values keep the equal pairs from being an object compared with
    // itself.
    const auto otherOne = num(1);
    const auto otherReal = real(1);
    const auto a = str("a");
    const auto otherA = str("a");
    const auto capitalA = str("A");
    const Case cases[] = {
        {one.get(), otherOne.get(), true}, {oneReal.get(), otherReal.get(), true},
        {one.get(), oneReal.get(), false}, {list.get(), realList.get(), false},
        {list.get(), longer.get(), false}, {a.get(), otherA.get(), true},
        {a.get(), capitalA.get(), false},  {kCFBooleanTrue, one.get(), false},
        {nullptr, one.get(), false},       {nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_CFPropertyListEqualExactly(c.a, c.b) != 0, c.equal)
            << description(c.a) << " / " << description(c.b);
    }
    const auto deep = nested(kCFPropertyListMaxDepth + 1);
    // Both chains have the same shape and only their depth makes the answer false, so false
    // doesn't always mean that the contents differ.
    EXPECT_FALSE(_CFPropertyListEqualExactly(deep.get(), nested(kCFPropertyListMaxDepth + 1).get()))
        << "nothing deeper than a file holds compares equal";
}

TEST_F(PropertyListTest, NestingIsLimited) {
    const auto deepest_allowed = nested(kCFPropertyListMaxDepth);
    EXPECT_TRUE(deepCopy(deepest_allowed.get(), kCFPropertyListMutableContainers));
    EXPECT_TRUE(CFPropertyListIsValid(deepest_allowed.get(), kCFPropertyListBinaryFormat_v1_0));
    const auto too_deep = nested(kCFPropertyListMaxDepth + 1);
    EXPECT_FALSE(deepCopy(too_deep.get(), kCFPropertyListMutableContainers));
    EXPECT_FALSE(CFPropertyListIsValid(too_deep.get(), kCFPropertyListBinaryFormat_v1_0));

    const auto cycle = newArray();
    // The array now contains itself and has no deepest level, so the depth limit is what ends the
    // walk.
    CFArrayAppendValue(cycle.get(), cycle.get());
    EXPECT_FALSE(deepCopy(cycle.get(), kCFPropertyListImmutable));
    EXPECT_FALSE(CFPropertyListIsValid(cycle.get(), kCFPropertyListXMLFormat_v1_0));
    // The array holds a reference to itself, and until that is removed the release by Owned can't
    // free it.
    CFArrayRemoveAllValues(cycle.get());
}

TEST_F(PropertyListTest, LargeDictionaryCopiesKeepEveryEntryInOrder) {
    const auto root = newDict();
    for (int i = 0; i < 100000; ++i) {
        const std::string key = "key" + std::to_string(i);
        CFDictionarySetValue(root.get(), str(key.c_str()).get(), str(key.c_str()).get());
    }
    for (CFOptionFlags level : {0ul, 2ul}) {
        const auto copy = deepCopy(root.get(), level);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(CFEqual(copy.get(), root.get()));
        const void* first = nullptr;
        // CFDictionaryGetKeysAndValues takes no length and writes every key, so the buffer needs
        // room for all 100000.
        std::vector<const void*> keys(100000);
        CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(copy.get()), keys.data(),
                                     nullptr);
        first = keys.front();
        // Of the order, only the front is checked: key0 went in first and must come out first.
        EXPECT_EQ(text(static_cast<CFStringRef>(first)), "key0");
        EXPECT_TRUE(CFDictionaryContainsKey(static_cast<CFDictionaryRef>(copy.get()),
                                            str("key77777").get()));
    }
}

TEST_F(PropertyListTest, UnknownMutabilityIsMisuse) {
    // An unknown level throws, while unsuitable data gives null, so a wrong call can be told from
    // wrong contents.
    EXPECT_THROW(CFPropertyListCreateDeepCopy(nullptr, str("s").get(), 7), std::invalid_argument);
}

} // namespace
