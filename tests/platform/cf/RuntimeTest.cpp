// Retain counts, type IDs, singletons, equality across types and descriptions.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <gmock/gmock.h>

#include <functional>
#include <set>
#include <stdexcept>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks the rules that CF objects have in common: retain counts, type IDs, equality, hashing and
// descriptions. The ownership test takes new objects from the table in makers and puts each
// through the same steps of retain and release. Tests that look at the live object count read it
// first and compare with that value at the end, so objects that existed before don't matter.
// Releasing a freed object is tried in a death test, because it has to end the process.
class RuntimeTest : public CFLiveObjectsTest {};

// The name is what the type ID should describe itself as, and make returns a reference that the
// caller must release.
struct Maker {
    const char* name;
    std::function<CFTypeRef()> make;
};

// The table is built once, on first use. Mutable and immutable kinds are separate rows under one
// name because they share a type ID. Rows that use str or num call release(), since the temporary
// Owned would otherwise drop the only reference before the caller gets it.
const std::vector<Maker>& makers() {
    static const std::vector<Maker> all = {
        {"CFString", [] { return CFTypeRef(str("x").release()); }},
        {"CFString", [] { return CFTypeRef(CFStringCreateMutable(nullptr, 0)); }},
        {"CFNumber", [] { return CFTypeRef(num(5).release()); }},
        {"CFData", [] { return CFTypeRef(CFDataCreate(nullptr, nullptr, 0)); }},
        {"CFData", [] { return CFTypeRef(CFDataCreateMutable(nullptr, 0)); }},
        {"CFDate", [] { return CFTypeRef(CFDateCreate(nullptr, 0)); }},
        {"CFArray",
         [] { return CFTypeRef(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks)); }},
        {"CFArray",
         [] { return CFTypeRef(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks)); }},
        {"CFDictionary",
         [] {
             return CFTypeRef(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks));
         }},
        {"CFError",
         [] { return CFTypeRef(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, nullptr)); }},
        {"CFLocale", [] { return CFTypeRef(CFLocaleCopyCurrent()); }},
        {"CFNumberFormatter",
         [] {
             return CFTypeRef(
                 CFNumberFormatterCreate(nullptr, nullptr, kCFNumberFormatterDecimalStyle));
         }},
    };
    return all;
}

TEST_F(RuntimeTest, EveryTypeCountsRetainsAndFreesOnLastRelease) {
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(maker.name);
        const CFIndex before = _CFGetLiveObjectCount();
        const CFTypeRef object = maker.make();
        // One creation may add more than one object, if the new one holds others, so this is only
        // a lower bound. The check after the last release is exact, and any such parts must be
        // gone by then.
        EXPECT_GE(_CFGetLiveObjectCount(), before + 1);
        EXPECT_EQ(CFGetRetainCount(object), 1);
        EXPECT_EQ(CFRetain(object), object);
        EXPECT_EQ(CFGetRetainCount(object), 2);
        CFRelease(object);
        EXPECT_EQ(CFGetRetainCount(object), 1);
        {
            // The name is a new object too. The inner scope frees it before the live objects are
            // counted again.
            const Owned<CFStringRef> type_name(CFCopyTypeIDDescription(CFGetTypeID(object)));
            EXPECT_EQ(text(type_name.get()), maker.name);
        }
        CFRelease(object);
        EXPECT_EQ(_CFGetLiveObjectCount(), before);
    }
}

TEST_F(RuntimeTest, TypeIDsAreSmallDistinctAndNamed) {
    const std::vector<std::pair<CFTypeID, const char*>> types = {
        {CFStringGetTypeID(), "CFString"},   {CFNumberGetTypeID(), "CFNumber"},
        {CFArrayGetTypeID(), "CFArray"},     {CFDictionaryGetTypeID(), "CFDictionary"},
        {CFBooleanGetTypeID(), "CFBoolean"}, {CFDataGetTypeID(), "CFData"},
        {CFDateGetTypeID(), "CFDate"},       {CFNullGetTypeID(), "CFNull"},
        {CFErrorGetTypeID(), "CFError"},     {CFBundleGetTypeID(), "CFBundle"},
        {CFURLGetTypeID(), "CFURL"},
    };
    std::set<CFTypeID> seen;
    for (const auto& [id, name] : types) {
        EXPECT_GT(id, 0u) << name;
        EXPECT_LT(id, 64u) << name;
        // insert reports false for an ID that is already in the set, so two types with the same ID
        // fail here.
        EXPECT_TRUE(seen.insert(id).second) << name;
        const Owned<CFStringRef> description(CFCopyTypeIDDescription(id));
        EXPECT_EQ(text(description.get()), name);
    }
    // An ID that belongs to no type gives null and doesn't throw.
    EXPECT_EQ(CFCopyTypeIDDescription(0), nullptr);
    EXPECT_EQ(CFCopyTypeIDDescription(999), nullptr);
}

TEST_F(RuntimeTest, SingletonsAreNotCountedAndSurviveReleases) {
    const CFIndex before = _CFGetLiveObjectCount();
    // The starting count of a constant isn't fixed by this test, so only the changes against it
    // are checked.
    const CFIndex count = CFGetRetainCount(kCFBooleanTrue);
    CFRetain(kCFBooleanTrue);
    CFRetain(kCFNull);
    EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), count + 1);
    CFRelease(kCFBooleanTrue);
    CFRelease(kCFNull);
    EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), count);
    EXPECT_EQ(_CFGetLiveObjectCount(), before);
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_EQ(CFGetTypeID(kCFNull), CFNullGetTypeID());
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
    // True and 1 are of different types, so they aren't equal, whereas the numbers 1 and 1.0 are.
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, num(1).get()));
}

TEST_F(RuntimeTest, MisuseThrowsBeforeChangingAnything) {
    EXPECT_THROW(CFGetTypeID(nullptr), std::invalid_argument);
    EXPECT_THROW(CFRetain(nullptr), std::invalid_argument);
    // The cast gets a number past the compiler, so the function itself must notice the wrong type
    // at run time.
    EXPECT_THROW(CFStringGetLength(reinterpret_cast<CFStringRef>(num(1).get())),
                 std::invalid_argument);
    EXPECT_THROW(CFBooleanGetValue(reinterpret_cast<CFBooleanRef>(kCFNull)), std::invalid_argument);
}

TEST(RuntimeDeathTest, ReleasingAFreedObjectDies) {
    // In this style the child process starts the test program afresh and runs only this test,
    // which avoids the trouble of forking while other threads run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const CFNumberRef n = num(3).release();
            CFRelease(n);
            CFRelease(n);
        },
        "");
}

TEST_F(RuntimeTest, EqualityAndHashAgreeAcrossTypes) {
    const auto a = str("same");
    const auto b = str("same");
    const Owned<CFMutableStringRef> m(CFStringCreateMutableCopy(nullptr, 0, a.get()));
    // The two strings must be separate objects, or the checks below would say nothing about
    // comparing contents.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_TRUE(CFEqual(a.get(), m.get()));
    // A mutable string hashes by its contents like an immutable one, so either finds the same
    // dictionary entry while the text stays the same.
    EXPECT_EQ(CFHash(a.get()), CFHash(m.get()));
    EXPECT_FALSE(CFEqual(a.get(), num(1).get()));
}

TEST_F(RuntimeTest, DescriptionsNameTheTypeAndTheContents) {
    // The match stops after 0x because the address differs from run to run.
    EXPECT_THAT(description(str("abc").get()), HasSubstr("<CFString 0x"));
    EXPECT_THAT(description(str("abc").get()), HasSubstr("{contents = \"abc\"}"));
    EXPECT_THAT(description(num(42).get()), HasSubstr("42"));
    EXPECT_THAT(description(kCFBooleanTrue), HasSubstr("true"));
    EXPECT_THAT(description(kCFNull), HasSubstr("CFNull"));
    const UInt8 bytes[] = {0xde, 0xad};
    const Owned<CFDataRef> data(CFDataCreate(nullptr, bytes, 2));
    // Data is shown as hex digits, so the bytes 0xde and 0xad appear as "dead".
    EXPECT_THAT(description(data.get()), HasSubstr("dead"));
}

TEST_F(RuntimeTest, OnlyImmutableContainersDescribeThemselvesAsImmutable) {
    const auto a = str("a");
    const auto b = str("b");
    const auto key = str("k");
    const void* values[] = {a.get(), b.get()};
    const void* keys[] = {key.get()};
    const Owned<CFArrayRef> array(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks));
    const Owned<CFMutableArrayRef> mutable_array(CFArrayCreateMutableCopy(nullptr, 0, array.get()));
    // The count is 1, so only the first of the two values is used and the dictionary is {"k":
    // "a"}.
    const Owned<CFDictionaryRef> dict(CFDictionaryCreate(nullptr, keys, values, 1,
                                                         &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    const Owned<CFMutableDictionaryRef> mutable_dict(
        CFDictionaryCreateMutableCopy(nullptr, 0, dict.get()));

    EXPECT_THAT(description(array.get()), HasSubstr("immutable"));
    EXPECT_THAT(description(array.get()), HasSubstr("count = 2"));
    EXPECT_THAT(description(array.get()), HasSubstr("{contents = \"b\"}"));
    EXPECT_THAT(description(mutable_array.get()), Not(HasSubstr("immutable")));
    EXPECT_THAT(description(dict.get()), HasSubstr("immutable"));
    // An entry is written as the key's description, an equals sign and the value's description, so
    // the end of one and the start of the other are matched together.
    EXPECT_THAT(description(dict.get()), HasSubstr("{contents = \"k\"} = <CFString"));
    EXPECT_THAT(description(mutable_dict.get()), Not(HasSubstr("immutable")));
}

TEST_F(RuntimeTest, AContainerThatHoldsItselfStillDescribes) {
    const Owned<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(array.get(), array.get());
    // The array meets itself as its own element, and the inner mention is cut short to {...},
    // without which the description would never end.
    EXPECT_THAT(description(array.get()), HasSubstr("{...}"));
    CFArrayRemoveAllValues(array.get()); // breaks the cycle so the array can go
}

} // namespace
