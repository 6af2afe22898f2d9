/*
 * Checks the behaviour the wrappers share: who releases a reference, which class the factory picks
 * for it, and how identity, equality, hash and description answer. Two parameterised suites run
 * one body over a table: Ownership wraps a string in three ways and counts retains, and Factory
 * wraps each listed kind at mutabilities 0 to 3 and looks at the resulting class. The helpers that
 * create platform objects return owned references, which a test either hands to a wrapper with
 * owned set to true or releases itself. A test that reads a count after its wrapper is gone needs
 * a retain of its own, or the object could already be freed.
 */
#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

using namespace CoreFoundation;

namespace {

// Writes the address as upper-case hex digits with no prefix or padding, the form the exception
// messages use after "&h"; 0x7fa0 gives "7FA0". The buffer has room for the 16 digits of a 64-bit
// address and the terminator.
std::string Hex(CFTypeRef ref) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(ref));
    return text;
}

// The result carries one retain that the caller must release or hand over.
CFStringRef NewPlatformString(const char* text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

CFNumberRef NewPlatformNumber(std::int64_t value) {
    // The value is passed as an untyped pointer, so the type constant has to match std::int64_t.
    // It is read during the call, which is why the address of a parameter will do.
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
}

// ---- ownership ---------------------------------------------------------------------------------

struct OwnershipCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and underscores
    // and must be unique within its table.
    const char* name;
    std::function<std::shared_ptr<CFType>(CFTypeRef ref, bool owned)> wrap;
};

class Ownership : public ValueTest, public ::testing::WithParamInterface<OwnershipCase> {};

// Creation and CFRetain bring the count to 2. An owning wrapper takes one of those over, so the
// count stays 2 and drops to 1 when it dies. A wrapper that doesn't own adds its own, giving 3 and
// then 2.
TEST_P(Ownership, OwnedTakesTheRetainOverAndNotOwnedAddsOneAndEachGivesOneBack) {
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "not owned");
        const CFStringRef ref = NewPlatformString("value");
        CFRetain(ref); // the test's own hold; the first retain is the one that may be handed over
        {
            // The inner block ends the wrapper's life before the count is read again.
            const auto wrapper = GetParam().wrap(ref, owned);
            EXPECT_EQ(wrapper->Reference(), ref);
            EXPECT_EQ(CFGetRetainCount(ref), owned ? 2 : 3);
            EXPECT_EQ(wrapper->RefCount(), CFGetRetainCount(ref));
        }
        EXPECT_EQ(CFGetRetainCount(ref), owned ? 1 : 2);
        CFRelease(ref);
        // Nobody took over the creation retain in this case, so the test has a second one to give
        // back.
        if (!owned) {
            CFRelease(ref);
        }
    }
}

// Mutabilities 0 and 2 make the factory build a CFString and a CFMutableString, so the retain rule
// is checked for both classes as well as for direct construction.
INSTANTIATE_TEST_SUITE_P(
    EveryWayOfWrapping, Ownership,
    ::testing::Values(
        OwnershipCase{
            "Constructor",
            [](CFTypeRef ref, bool owned) { return std::make_shared<CFString>(ref, owned); }},
        OwnershipCase{"NewObjectImmutable",
                      [](CFTypeRef ref, bool owned) { return CFType::NewObject(ref, owned, 0); }},
        OwnershipCase{"NewObjectMutable",
                      [](CFTypeRef ref, bool owned) { return CFType::NewObject(ref, owned, 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

// An object whose constructor throws never has its own destructor run, so the retain handed over
// must be released while the exception leaves: the count goes from 2 to 1. With owned set to false
// nothing was handed over, and it has to stay at 1.
TEST_F(ValueTest, TypeMismatchOnAnOwnedReferenceReleasesIt) {
    const CFNumberRef number = NewPlatformNumber(7);
    CFRetain(number);
    EXPECT_THROW(CFString(number, true), framework::TypeMismatchException);
    EXPECT_EQ(CFGetRetainCount(number), 1);
    EXPECT_THROW(CFString(number, false), framework::TypeMismatchException);
    EXPECT_EQ(CFGetRetainCount(number), 1);
    CFRelease(number);
}

TEST_F(ValueTest, TypeMismatchMessageNamesTheReferenceAndBothTypeIDs) {
    const CFNumberRef number = NewPlatformNumber(7);
    try {
        CFString wrapper(number, false);
        ADD_FAILURE() << "no exception";
    } catch (const framework::TypeMismatchException& e) {
        EXPECT_EQ(e.Message(), "CFTypeRef &h" + Hex(number) + " has CFTypeID " +
                                   std::to_string(CFNumberGetTypeID()) + "; CFTypeID " +
                                   std::to_string(CFStringGetTypeID()) + " was expected.");
    }
    try {
        // Built directly, the root class expects type ID 0, which belongs to no real object, so a
        // non-null reference is refused. The factory can still answer a root wrapper, as its error
        // case shows.
        CFType root(number, false);
        ADD_FAILURE() << "no exception";
    } catch (const framework::TypeMismatchException& e) {
        EXPECT_EQ(e.Message(), "CFTypeRef &h" + Hex(number) + " has CFTypeID " +
                                   std::to_string(CFNumberGetTypeID()) +
                                   "; CFTypeID 0 was expected.");
    }
    CFRelease(number);
}

TEST_F(ValueTest, HexAddressHasUpperCaseDigitsAndNoLeadingZeros) {
    const CFNumberRef number = NewPlatformNumber(1);
    try {
        CFData wrapper(number, false);
    } catch (const framework::TypeMismatchException& e) {
        const std::string message = e.Message();
        // The prefix "CFTypeRef &h" is 12 characters long, and the address runs from there to the
        // next space: "CFTypeRef &h1A2B has" gives "1A2B".
        const std::string address = message.substr(12, message.find(' ', 12) - 12);
        EXPECT_EQ(address, Hex(number));
        // Looks at the digits themselves, so a formatting mistake shared by Hex and the message
        // would still show.
        EXPECT_NE(address.front(), '0');
        EXPECT_EQ(address.find_first_of("abcdef"), std::string::npos);
    }
    CFRelease(number);
}

// ---- factory -----------------------------------------------------------------------------------

struct FactoryCase {
    const char* name;
    // Null and Bundle come from a constant and a get function, which give no retain, so their
    // cases call CFRetain first. The bundle must already be known to the process, because CFRetain
    // doesn't accept null.
    std::function<CFTypeRef()> make; // an owned reference
    // Indexed by the mutability passed to the factory, so its size and the upper limit of the loop
    // in the test must change together.
    std::type_index byMutability[4];
};

class Factory : public ValueTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(Factory, PicksTheClassByTypeAndMutability) {
    for (Mutability mutability = 0; mutability <= 3; ++mutability) {
        SCOPED_TRACE("mutability " + std::to_string(mutability));
        // A new reference is needed on each pass, since the wrapper takes over its retain and
        // releases it at the end of the pass.
        const CFTypeRef ref = GetParam().make();
        const auto wrapper = CFType::NewObject(ref, true, mutability);
        const CFType& object = *wrapper;
        // Applied to a reference of polymorphic type, typeid gives the class of the actual object
        // and not CFType.
        EXPECT_EQ(std::type_index(typeid(object)), GetParam().byMutability[mutability]);
        EXPECT_EQ(wrapper->Reference(), ref);
    }
}

const CFArrayCallBacks* ArrayCallbacks() {
    return &kCFTypeArrayCallBacks;
}

template <class T> std::type_index Type() {
    return std::type_index(typeid(T));
}

// Arrays and dictionaries get a mutable class at 1, 2 and 3, strings and data only at exactly 2,
// and the other kinds ignore the value. The array, dictionary, string and data objects are all
// created mutable, yet 0 still gives the immutable class: the argument decides, not the object.
INSTANTIATE_TEST_SUITE_P(
    EveryWrappedType, Factory,
    ::testing::Values(
        FactoryCase{"Array",
                    [] {
                        return CFTypeRef(
                            CFArrayCreateMutable(kCFAllocatorDefault, 0, ArrayCallbacks()));
                    },
                    {Type<CFArray>(), Type<CFMutableArray>(), Type<CFMutableArray>(),
                     Type<CFMutableArray>()}},
        FactoryCase{"Dictionary",
                    [] {
                        return CFTypeRef(CFDictionaryCreateMutable(
                            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks));
                    },
                    {Type<CFDictionary>(), Type<CFMutableDictionary>(), Type<CFMutableDictionary>(),
                     Type<CFMutableDictionary>()}},
        FactoryCase{
            "String",
            [] { return CFTypeRef(CFStringCreateMutable(kCFAllocatorDefault, 0)); },
            {Type<CFString>(), Type<CFString>(), Type<CFMutableString>(), Type<CFString>()}},
        FactoryCase{"Data",
                    [] { return CFTypeRef(CFDataCreateMutable(kCFAllocatorDefault, 0)); },
                    {Type<CFData>(), Type<CFData>(), Type<CFMutableData>(), Type<CFData>()}},
        FactoryCase{"Number",
                    [] { return CFTypeRef(NewPlatformNumber(3)); },
                    {Type<CFNumber>(), Type<CFNumber>(), Type<CFNumber>(), Type<CFNumber>()}},
        FactoryCase{"Date",
                    [] { return CFTypeRef(CFDateCreate(kCFAllocatorDefault, 0)); },
                    {Type<CFDate>(), Type<CFDate>(), Type<CFDate>(), Type<CFDate>()}},
        FactoryCase{"Null",
                    [] { return CFRetain(kCFNull); },
                    {Type<CFNull>(), Type<CFNull>(), Type<CFNull>(), Type<CFNull>()}},
        FactoryCase{
            "Bundle",
            [] { return CFRetain(CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon"))); },
            {Type<CFBundle>(), Type<CFBundle>(), Type<CFBundle>(), Type<CFBundle>()}},
        FactoryCase{"ErrorIsARootWrapper",
                    [] {
                        // The factory has no class of its own for errors and answers the root; a
                        // CFError wrapper has to be constructed directly.
                        return CFTypeRef(
                            CFErrorCreate(kCFAllocatorDefault, kCFErrorDomainPOSIX, 2, nullptr));
                    },
                    {Type<CFType>(), Type<CFType>(), Type<CFType>(), Type<CFType>()}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValueTest, FactoryAnswersTheSharedBooleansAndLeavesTheRetainCountAlone) {
    for (Mutability mutability = 0; mutability <= 3; ++mutability) {
        // Both counts are taken anew on each pass, so a retain lost or leaked is pinned to one
        // mutability.
        const CFIndex trueCount = CFGetRetainCount(kCFBooleanTrue);
        const CFIndex falseCount = CFGetRetainCount(kCFBooleanFalse);
        EXPECT_EQ(CFType::NewObject(kCFBooleanTrue, false, mutability), CFBoolean::GetTrue());
        EXPECT_EQ(CFType::NewObject(kCFBooleanFalse, false, mutability), CFBoolean::GetFalse());
        // The shared wrapper has no use for the retain handed over here, so the factory must
        // release it; otherwise the count would grow by one per call.
        EXPECT_EQ(CFType::NewObject(CFRetain(kCFBooleanTrue), true, mutability),
                  CFBoolean::GetTrue());
        EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), trueCount);
        EXPECT_EQ(CFGetRetainCount(kCFBooleanFalse), falseCount);
    }
}

// The factory answers a wrapper even for null, so callers can use the result without testing the
// pointer. Ownership makes no difference, as there is nothing to release.
TEST_F(ValueTest, FactoryOfNilAnswersAWrapperThatIsNil) {
    for (const bool owned : {true, false}) {
        for (Mutability mutability = 0; mutability <= 2; ++mutability) {
            const auto wrapper = CFType::NewObject(nullptr, owned, mutability);
            ASSERT_NE(wrapper, nullptr);
            EXPECT_TRUE(IsNil(wrapper));
            EXPECT_EQ(wrapper->TypeID(), 0u);
            EXPECT_EQ(wrapper->Hash(), 0u);
            EXPECT_EQ(wrapper->RefCount(), 0);
            EXPECT_EQ(wrapper->Description(), "");
            EXPECT_TRUE(wrapper->VariantValue().IsNil());
            // A null argument counts as nil, so it is both identical and equal to a wrapper that
            // holds nil.
            EXPECT_EQ(wrapper->Operator_Compare(nullptr), 0);
            EXPECT_TRUE(wrapper->Equals(nullptr));
        }
    }
}

TEST_F(ValueTest, ErrorWrappersAreNoPropertyListsAndHaveNoVariant) {
    const auto error = CFType::NewObject(
        CFErrorCreate(kCFAllocatorDefault, kCFErrorDomainPOSIX, 2, nullptr), true, 0);
    EXPECT_EQ(error->TypeID(), CFErrorGetTypeID());
    EXPECT_TRUE(error->VariantValue().IsNil());
    EXPECT_EQ(std::dynamic_pointer_cast<CFPropertyList>(error), nullptr);
    EXPECT_FALSE(IsNil(error));
}

// A handle is the address as a 64-bit integer, and the caller's retain isn't taken over: the count
// goes from 1 to 2 and back to 1. The string comes back in the immutable class.
TEST_F(ValueTest, FromHandleRetainsAReferenceTheCallerKeeps) {
    const CFStringRef ref = NewPlatformString("handle");
    {
        const auto wrapper =
            CFType::FromHandle(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(ref)));
        EXPECT_NE(std::dynamic_pointer_cast<CFString>(wrapper), nullptr);
        EXPECT_EQ(std::dynamic_pointer_cast<CFMutableString>(wrapper), nullptr);
        EXPECT_EQ(CFGetRetainCount(ref), 2);
    }
    EXPECT_EQ(CFGetRetainCount(ref), 1);
    CFRelease(ref);
}

// ---- identity and value ------------------------------------------------------------------------

TEST_F(ValueTest, IdentityComparesReferencesAndEqualsComparesValues) {
    const auto a = MakeCFString("same text");
    const auto b = MakeCFString("same text");
    const auto aAgain = std::make_shared<CFString>(a->Reference(), false);
    // The identity checks below mean something only if the two equal strings are separate objects,
    // so the test stops if the platform shares one.
    ASSERT_NE(a->Reference(), b->Reference());

    EXPECT_EQ(a->Operator_Compare(aAgain), 0);
    EXPECT_TRUE(IsSameReference(a, aAgain));
    EXPECT_NE(a->Operator_Compare(b), 0);
    EXPECT_FALSE(IsSameReference(a, b));
    EXPECT_TRUE(a->Equals(b));
    EXPECT_FALSE(a->Equals(MakeCFString("other text")));
    // Equal values must have equal hashes, or hashed containers would miss them.
    EXPECT_EQ(a->Hash(), b->Hash());
}

TEST_F(ValueTest, IdentityIsAThreeWayAnswerOrderedByAddress) {
    const auto a = MakeCFString("one");
    const auto b = MakeCFString("two");
    // std::less orders unrelated pointers consistently, which the built-in < doesn't promise.
    // Which string has the lower address varies, so the expected sign is worked out from it.
    const bool aFirst = std::less<CFTypeRef>{}(a->Reference(), b->Reference());
    EXPECT_EQ(a->Operator_Compare(b), aFirst ? -1 : 1);
    EXPECT_EQ(b->Operator_Compare(a), aFirst ? 1 : -1);
    // Nil sorts before any real reference.
    EXPECT_EQ(a->Operator_Compare(nullptr), 1);
    EXPECT_EQ(CFType::NewObject(nullptr, false, 0)->Operator_Compare(nullptr), 0);
}

TEST_F(ValueTest, NilWrappersEqualOnlyNil) {
    const auto nil = CFType::NewObject(nullptr, false, 0);
    const auto text = MakeCFString("x");
    EXPECT_TRUE(nil->Equals(nullptr));
    EXPECT_TRUE(nil->Equals(CFType::NewObject(nullptr, true, 2)));
    EXPECT_FALSE(nil->Equals(text));
    EXPECT_FALSE(text->Equals(nil));
    EXPECT_FALSE(text->Equals(nullptr));
    // An empty shared pointer counts as nil just like a wrapper holding a null reference, so
    // callers need only one test for both.
    EXPECT_TRUE(IsNil(std::shared_ptr<CFString>()));
    EXPECT_TRUE(IsNil(std::shared_ptr<CFPropertyList>()));
    EXPECT_FALSE(IsNil(std::static_pointer_cast<CFPropertyList>(text)));
}

// ---- description -------------------------------------------------------------------------------

TEST_F(ValueTest, OnlyImmutableContainersDescribeThemselvesAsImmutable) {
    // The mutable containers are copies of the immutable ones, so the contents match and only the
    // class differs. A description may include the elements, so their texts must not contain the
    // word searched for.
    const auto array =
        std::make_shared<CFArray>(std::vector<std::shared_ptr<CFType>>{MakeCFString("a")});
    const auto mutableArray = std::make_shared<CFMutableArray>(array);
    const auto dictionary =
        std::make_shared<CFDictionary>(std::vector<std::shared_ptr<CFType>>{MakeCFString("k")},
                                       std::vector<std::shared_ptr<CFType>>{MakeCFString("v")});
    const auto mutableDictionary = std::make_shared<CFMutableDictionary>(dictionary);

    EXPECT_NE(array->Description().find("immutable"), std::string::npos) << array->Description();
    EXPECT_NE(dictionary->Description().find("immutable"), std::string::npos)
        << dictionary->Description();
    EXPECT_EQ(mutableArray->Description().find("immutable"), std::string::npos)
        << mutableArray->Description();
    EXPECT_EQ(mutableDictionary->Description().find("immutable"), std::string::npos)
        << mutableDictionary->Description();
}

TEST_F(ValueTest, TypeDescriptionOfNoTypeIsEmpty) {
    // Type ID 0 is what nil wrappers report, so describing it must give empty text and not fail.
    EXPECT_EQ(CFType::TypeDescription(0), "");
    EXPECT_FALSE(CFType::TypeDescription(CFStringGetTypeID()).empty());
}

} // namespace
