// The preferences module over the store: scopes, nil answers, key lists, all values in one read,
// replacing a domain's contents, the application list, and the application map looked up by name.
#include "StoreTest.h"

#include "framework/FunctionRegistry.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"

#include <gmock/gmock.h>

using namespace CoreFoundation;

namespace {

// The domain name is also the file's name, with ".plist" added, in the folder of the chosen scope.
constexpr const char* kDomain = "com.example.App";

std::shared_ptr<CFPropertyList> Text(const std::string& text) {
    return MakeCFString(text);
}

// True means any user on the current host and false the current user on any host. User and host
// change together, so a mixed pair would be wrong.
TEST_F(StoreTest, TheFlagChoosesTheScopePair) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    CFPreferences::getUserAndHost(true, user, host);
    EXPECT_EQ(user, kCFPreferencesAnyUser);
    EXPECT_EQ(host, kCFPreferencesCurrentHost);
    CFPreferences::getUserAndHost(false, user, host);
    EXPECT_EQ(user, kCFPreferencesCurrentUser);
    EXPECT_EQ(host, kCFPreferencesAnyHost);
    EXPECT_EQ(CFPreferences::CurrentApplication(), kCFPreferencesCurrentApplication);
}

TEST_F(StoreTest, EachScopeConstantIsReadOnce) {
    // This read must come before the symbol is hidden, so that AnyHost has a value to keep.
    // GetAnyHost looks the symbol up again and finds nothing.
    const CFTypeRef before = CFPreferences::AnyHost();
    _CFBundleSetSymbolHidden("kCFPreferencesAnyHost", true);
    EXPECT_EQ(CFPreferences::GetAnyHost(), nullptr); // a fresh read would find nothing now
    EXPECT_EQ(CFPreferences::AnyHost(), before);
    // The symbol has to be visible again for later tests in the process. The checks above are
    // EXPECTs, which do not leave the test, so this line runs even if one of them fails.
    _CFBundleSetSymbolHidden("kCFPreferencesAnyHost", false);
}

TEST_F(StoreTest, EachFlagWritesItsOwnFolder) {
    for (const bool allUsers : {false, true}) {
        // Both scopes use the same key with different text, so a value written to the wrong folder
        // would be noticed when read back.
        CFPreferences::SetValueForApp("k", kDomain, allUsers, Text(allUsers ? "host" : "user"));
        EXPECT_TRUE(CFPreferences::SyncForApp(kDomain, allUsers));
    }
    EXPECT_TRUE(std::filesystem::exists(mRoot.UserPreferences() / "com.example.App.plist"));
    EXPECT_TRUE(std::filesystem::exists(mRoot.HostPreferences() / "com.example.App.plist"));
    // Drops what the store holds in memory, so that the reads below have to come from the two
    // files.
    _CFPreferencesResetForTests();
    const auto user = std::dynamic_pointer_cast<CFString>(
        CFPreferences::ValueForApp("k", kDomain, false, kImmutable));
    const auto host = std::dynamic_pointer_cast<CFString>(
        CFPreferences::ValueForApp("k", kDomain, true, kImmutable));
    ASSERT_TRUE(user && host);
    EXPECT_EQ(user->StringValue(), "user");
    EXPECT_EQ(host->StringValue(), "host");
}

TEST_F(StoreTest, AbsentAndRemovedKeysReadAsNil) {
    EXPECT_EQ(CFPreferences::ValueForApp("missing", kDomain, false, kImmutable), nullptr);
    CFPreferences::SetValueForApp("k", kDomain, false, Text("v"));
    EXPECT_NE(CFPreferences::ValueForApp("k", kDomain, false, kImmutable), nullptr);
    // Setting null is how a single key is removed; compare CFMutableDictionary, where setting null
    // changes nothing.
    CFPreferences::SetValueForApp("k", kDomain, false, nullptr);
    EXPECT_EQ(CFPreferences::ValueForApp("k", kDomain, false, kImmutable), nullptr);
}

TEST_F(StoreTest, MutabilityChoosesTheClassAndNeverCopies) {
    CFPreferences::SetValueForApp("k", kDomain, false, Text("v"));
    const auto plain = CFPreferences::ValueForApp("k", kDomain, false, kImmutable);
    const auto leaves =
        CFPreferences::ValueForApp("k", kDomain, false, kMutableContainersAndLeaves);
    EXPECT_EQ(std::dynamic_pointer_cast<CFMutableString>(plain), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CFMutableString>(leaves), nullptr);
    // Both wrappers point at one CF object. The mutability flag selects the wrapper class alone,
    // so a caller who needs a separate string must copy it.
    EXPECT_EQ(plain->Reference(), leaves->Reference());
}

TEST_F(StoreTest, ADomainWithoutKeysListsNone) {
    EXPECT_TRUE(CFPreferences::KeysForApp(kDomain, false).empty());
    EXPECT_TRUE(CFPreferences::Keys().empty());
    // Removing from a domain that has no keys is a valid call and creates none.
    EXPECT_NO_THROW(CFPreferences::RemoveAll(kDomain, false));
    EXPECT_TRUE(CFPreferences::KeysForApp(kDomain, false).empty());
}

TEST_F(StoreTest, RemoveAllThenSetMultipleReplacesTheContents) {
    CFPreferences::SetValueForApp("old", kDomain, false, Text("x"));
    CFPreferences::SetValueForApp("a", kDomain, false, Text("x"));
    // The old values are written to the file first, so the removal has to reach the file as well
    // as the values in memory.
    ASSERT_TRUE(CFPreferences::SyncForApp(kDomain, false));
    const auto values = std::make_shared<CFDictionary>(
        std::vector<std::shared_ptr<CFType>>{MakeCFString("a"), MakeCFString("b"),
                                             MakeCFString("c")},
        std::vector<std::shared_ptr<CFType>>{MakeCFString("1"), MakeCFString("2"),
                                             MakeCFString("3")});
    // The order matters: "a" is removed and then set again, so it must survive, while "old" is not
    // among the new values and must be gone. Calling RemoveAll second would leave the domain
    // empty.
    CFPreferences::RemoveAll(kDomain, false);
    CFPreferences::SetMultiple(kDomain, false, values);
    EXPECT_THAT(CFPreferences::KeysForApp(kDomain, false),
                testing::UnorderedElementsAre("a", "b", "c"));
    ASSERT_TRUE(CFPreferences::SyncForApp(kDomain, false));
    // The first check sees the store's state in memory; after the reset the same list has to come
    // from the file.
    _CFPreferencesResetForTests();
    EXPECT_THAT(CFPreferences::KeysForApp(kDomain, false),
                testing::UnorderedElementsAre("a", "b", "c"));
}

// Removing many keys in one write leaves the others, also once synchronised and read again.
TEST_F(StoreTest, RemoveMultipleRemovesOnlyThoseKeys) {
    for (const char* key : {"a", "b", "c"}) {
        CFPreferences::SetValueForApp(key, kDomain, false, Text("x"));
    }
    ASSERT_TRUE(CFPreferences::SyncForApp(kDomain, false));
    // "absent" was not set before. It is passed over without keeping "a" and "c" from being
    // removed.
    CFPreferences::RemoveMultiple(kDomain, false, {"a", "c", "absent"});
    EXPECT_THAT(CFPreferences::KeysForApp(kDomain, false), testing::ElementsAre("b"));
    ASSERT_TRUE(CFPreferences::SyncForApp(kDomain, false));
    _CFPreferencesResetForTests();
    EXPECT_THAT(CFPreferences::KeysForApp(kDomain, false), testing::ElementsAre("b"));
}

// A key holding half of a surrogate pair goes by the text it reads as, beside the others (an undo
// of a paste of such keys removes them all), and a text no key can have removes nothing else.
TEST_F(StoreTest, RemoveMultipleRemovesKeysOfEveryText) {
    // ED A0 BD is the three-byte form of the code unit D83D. Strict UTF-8 forbids it, so the
    // conversion between keys and std::string must allow for it in both directions.
    const std::string half = "a\xED\xA0\xBD"; // "a" and the first half of a pair, as keys read
    for (const std::string& key : {half, std::string("b"), std::string("c")}) {
        CFPreferences::SetValueForApp(key, kDomain, false, Text("x"));
    }
    ASSERT_THAT(CFPreferences::KeysForApp(kDomain, false),
                testing::UnorderedElementsAre(half, "b", "c"));
    // The byte FF cannot occur in UTF-8, so no key has this text. It stands before "c" to show
    // that a name which cannot be converted does not end the removal early.
    CFPreferences::RemoveMultiple(kDomain, false, {half, "\xFF not a text", "c"});
    EXPECT_THAT(CFPreferences::KeysForApp(kDomain, false), testing::ElementsAre("b"));
    ASSERT_TRUE(CFPreferences::SyncForApp(kDomain, false));
    _CFPreferencesResetForTests();
    EXPECT_THAT(CFPreferences::KeysForApp(kDomain, false), testing::ElementsAre("b"));
}

TEST_F(StoreTest, SetMultipleOfNilWritesNothing) {
    // A null pointer and a wrapper holding nil are both refused with the same exception, and the
    // empty key list below shows that nothing was written before it.
    EXPECT_THROW(CFPreferences::SetMultiple(kDomain, false, nullptr),
                 framework::NilObjectException);
    EXPECT_THROW(
        CFPreferences::SetMultiple(kDomain, false, std::make_shared<CFDictionary>(nullptr, true)),
        framework::NilObjectException);
    EXPECT_TRUE(CFPreferences::KeysForApp(kDomain, false).empty());
}

TEST_F(StoreTest, TheProgramsOwnDomain) {
    // The calls without a domain argument work on the current application, whose file is named
    // after the program's own identifier.
    CFPreferences::SetValue("Kill cfprefsd", MakeCFBoolean(true));
    CFPreferences::SetValue("Recent Items", Text("x"));
    EXPECT_THAT(CFPreferences::Keys(), testing::ElementsAre("Kill cfprefsd", "Recent Items"));
    EXPECT_TRUE(CFPreferences::Sync());
    EXPECT_TRUE(std::filesystem::exists(mRoot.UserPreferences() / "com.vellumark.Vellumark.plist"));
    const auto value =
        std::dynamic_pointer_cast<CFBoolean>(CFPreferences::Value("Kill cfprefsd", 0));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->BooleanValue());
    // Null removes a key here just as it does through SetValueForApp.
    CFPreferences::SetValue("Recent Items", nullptr);
    EXPECT_EQ(CFPreferences::Value("Recent Items", 0), nullptr);
}

// A key cut in the middle of an emoji, as a binary file can hold it.
cf::Owned<CFStringRef> HalfACharacterKey() {
    // 0xD83D is the first half of a surrogate pair and nothing follows it. The count of 4 covers
    // "tag" and this lone unit.
    const UniChar units[] = {'t', 'a', 'g', 0xD83D};
    return cf::Owned<CFStringRef>(CFStringCreateWithCharacters(nullptr, units, 4));
}

// A domain's file in the binary format, holding the keys and values given.
std::string BinaryDomain(std::vector<const void*> keys, std::vector<const void*> values) {
    const cf::Owned<CFDictionaryRef> domain(
        CFDictionaryCreate(nullptr, keys.data(), values.data(), static_cast<CFIndex>(keys.size()),
                           &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The binary format stores such a string as UTF-16 units, which is why a lone half can be kept
    // in the file.
    const cf::Owned<CFDataRef> binary(CFPropertyListCreateData(
        nullptr, domain.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    // The length is passed because binary data can contain zero bytes, at which a C string would
    // end.
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(binary.get())),
                       static_cast<size_t>(CFDataGetLength(binary.get())));
}

TEST_F(StoreTest, AKeyHoldingHalfACharacterIsFoundByItsText) {
    const auto text = MakeCFString("v");
    // The temporary key lives until this whole statement ends, by which time BinaryDomain has
    // already turned it into bytes.
    WriteFile(mRoot.UserPreferences() / "com.example.App.plist",
              BinaryDomain({HalfACharacterKey().get()}, {text->Reference()}));
    const std::vector<std::string> names = CFPreferences::KeysForApp(kDomain, false);
    ASSERT_EQ(names.size(), 1U);
    // The listed name is passed back unchanged, so turning the key into text and the text into a
    // key must lead to the same entry.
    const auto value = std::dynamic_pointer_cast<CFString>(
        CFPreferences::ValueForApp(names[0], kDomain, false, kImmutable));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->StringValue(), "v");
}

TEST_F(StoreTest, AllValuesInOneReadAreWhatReadingKeyByKeyAnswers) {
    // A domain without values answers null and not an empty dictionary.
    EXPECT_EQ(CFPreferences::ValuesForApp(kDomain, false), nullptr);
    // A null at the top reads as absent, one inside a value stays.
    const void* withNull[] = {kCFNull, CFSTR("x")};
    const cf::Owned<CFArrayRef> list(CFArrayCreate(nullptr, withNull, 2, &kCFTypeArrayCallBacks));
    const auto text = MakeCFString("v");
    WriteFile(mRoot.UserPreferences() / "com.example.App.plist",
              BinaryDomain({HalfACharacterKey().get(), CFSTR("null"), CFSTR("list")},
                           {text->Reference(), kCFNull, list.get()}));
    // The read at the top of this test has already asked for the domain while it had no file, so
    // the store must forget that answer first.
    _CFPreferencesResetForTests(); // the store reads the new file

    const auto all = CFPreferences::ValuesForApp(kDomain, false);
    ASSERT_FALSE(IsNil(all));
    const auto byKey = std::make_shared<CFMutableDictionary>();
    for (const std::string& key : CFPreferences::KeysForApp(kDomain, false)) {
        const auto value = std::dynamic_pointer_cast<CFType>(
            CFPreferences::ValueForApp(key, kDomain, false, kImmutable));
        // The key "null" is listed in the file but reads as absent, so it is left out. Of the
        // three keys two remain, the half character and the list.
        if (value) {
            byKey->SetCFValue(MakeCFString(key), value);
            // The store's immutable values are shared, not copied.
            EXPECT_EQ(all->CFValue(MakeCFString(key), kImmutable)->Reference(), value->Reference());
        }
    }
    EXPECT_EQ(all->Count(), 2);
    // Equal content also requires that the null inside the list is kept in both ways of reading.
    EXPECT_TRUE(all->Equals(byKey));
    // release() gives up the reference and true hands it to the new CFString, so it is released
    // once. The lookup uses the original key, not one rebuilt from text.
    EXPECT_TRUE(all->HasKey(std::make_shared<CFString>(HalfACharacterKey().release(), true)));
    // The description of a CF dictionary tells whether it is mutable, which the wrapper's class
    // alone would not prove.
    EXPECT_NE(all->Description().find("immutable"), std::string::npos);
}

TEST_F(StoreTest, SyncFailsOnADamagedFile) {
    // The file is in place before the domain is first used. Setting the value raises no error; the
    // failure appears on synchronising, as false and not as an exception.
    WriteFile(mRoot.UserPreferences() / "com.example.App.plist", "damaged");
    CFPreferences::SetValueForApp("k", kDomain, false, Text("v"));
    EXPECT_FALSE(CFPreferences::SyncForApp(kDomain, false));
}

TEST_F(StoreTest, TheApplicationListIsNilWithoutDomains) {
    EXPECT_EQ(CFPreferences::AllApplications(false), nullptr);
    // The list is made from the file names, so the content "x" does not matter. Writing com.b
    // first shows that the result is sorted and not in order of creation.
    WriteFile(mRoot.UserPreferences() / "com.b.plist", "x");
    WriteFile(mRoot.UserPreferences() / "com.a.plist", "x");
    EXPECT_THAT(StringValues(CFPreferences::AllApplications(false)),
                testing::ElementsAre("com.a", "com.b"));
}

// Stand-ins for the application map, registered under its names by the tests below.
int gSecondCalls = 0;
// Stands for a function that exists but has no map to give, which is different from a missing
// name.
CFDictionaryRef AnswersNothing(CFStringRef, CFStringRef) {
    return nullptr;
}
// The cast satisfies the signature, so the mistake can be found only from the object's type at run
// time.
CFDictionaryRef AnswersAnArray(CFStringRef, CFStringRef) {
    return reinterpret_cast<CFDictionaryRef>(
        CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
}
CFDictionaryRef Throws(CFStringRef, CFStringRef) {
    throw framework::KeyNotFoundException("from the map");
}
CFDictionaryRef SecondName(CFStringRef, CFStringRef) {
    // The count lets the tests tell whether the second name was tried at all, which a null result
    // alone would not show.
    ++gSecondCalls;
    const void* keys[] = {CFSTR("com.second")};
    const void* values[] = {CFSTR("x")};
    return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
}

// The function registry outlives a single test, so whatever a test registers has to be undone.
// TearDown puts the store's function back under the first name and removes the second, and it runs
// even when an ASSERT ended the test early.
class ApplicationMapTest : public StoreTest {
protected:
    static constexpr const char* kLibrary = "Carbon.framework";
    static constexpr const char* kFirst = "_CFPreferencesCopyApplicationMap";
    static constexpr const char* kSecond = "CFPreferencesCopyApplicationMap";

    void SetUp() override {
        StoreTest::SetUp();
        CFPreferences::ApplicationMap(false); // registers the store's own function first
        gSecondCalls = 0;
    }
    void TearDown() override {
        framework::FunctionRegistry::Register(kLibrary, kFirst, &_CFPreferencesCopyApplicationMap);
        framework::FunctionRegistry::Unregister(kLibrary, kSecond);
        StoreTest::TearDown();
    }
};

TEST_F(ApplicationMapTest, TheStoresMapListsEachDomainsFolders) {
    WriteFile(mRoot.UserPreferences() / "com.a.plist", "x");
    // The same domain now has files in two folders, which must give one entry with two folders and
    // not two entries.
    WriteFile(mRoot.ContainerPreferences("com.a") / "com.a.plist", "x");
    const auto map = CFPreferences::ApplicationMap(false);
    ASSERT_FALSE(IsNil(map));
    EXPECT_EQ(map->Count(), 1);
    const auto folders =
        std::dynamic_pointer_cast<CFArray>(map->CFValue(MakeCFString("com.a"), kImmutable));
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->Count(), 2);
    const auto first = CFValue(folders, 0, kImmutable);
    ASSERT_NE(std::dynamic_pointer_cast<CFURL>(first), nullptr);
    // The user's folder comes first, and its URL ends in a slash because it names a directory.
    EXPECT_EQ(first->VariantValue().StringValue(),
              "file://" + mRoot.UserPreferences().string() + "/");
}

TEST_F(ApplicationMapTest, WithNeitherNameThereIsNoMap) {
    WriteFile(mRoot.UserPreferences() / "com.a.plist", "x");
    const framework::FunctionRegistry::Hidden first(kFirst);
    const framework::FunctionRegistry::Hidden second(kSecond);
    // The name is registered while it is hidden, and the lookup still must not find it: hiding
    // takes precedence over registration. The zero count confirms that the function was not
    // called.
    framework::FunctionRegistry::Register(kLibrary, kSecond, &SecondName);
    EXPECT_EQ(CFPreferences::ApplicationMap(false), nullptr);
    EXPECT_EQ(gSecondCalls, 0);
}

TEST_F(ApplicationMapTest, TheSecondNameServesWhenTheFirstIsMissing) {
    // The first name is hidden until the end of the test body, before TearDown registers it again.
    const framework::FunctionRegistry::Hidden first(kFirst);
    framework::FunctionRegistry::Register(kLibrary, kSecond, &SecondName);
    const auto map = CFPreferences::ApplicationMap(false);
    ASSERT_FALSE(IsNil(map));
    EXPECT_TRUE(map->HasKey(MakeCFString("com.second")));
    EXPECT_EQ(gSecondCalls, 1);
}

TEST_F(ApplicationMapTest, TheFirstNamesNilAnswerIsFinal) {
    framework::FunctionRegistry::Register(kLibrary, kFirst, &AnswersNothing);
    framework::FunctionRegistry::Register(kLibrary, kSecond, &SecondName);
    // Null is accepted as the first function's answer. The second name is tried when the first is
    // missing, not when it has nothing to report.
    EXPECT_EQ(CFPreferences::ApplicationMap(false), nullptr);
    EXPECT_EQ(gSecondCalls, 0);
}

TEST_F(ApplicationMapTest, AnAnswerThatIsNoDictionaryIsATypeMismatch) {
    framework::FunctionRegistry::Register(kLibrary, kFirst, &AnswersAnArray);
    EXPECT_THROW(CFPreferences::ApplicationMap(false), framework::TypeMismatchException);
}

TEST_F(ApplicationMapTest, OtherFailuresPropagate) {
    framework::FunctionRegistry::Register(kLibrary, kFirst, &Throws);
    framework::FunctionRegistry::Register(kLibrary, kSecond, &SecondName);
    // An exception from inside the first function is not mistaken for a missing name: it reaches
    // the caller with its type intact, and the second function is not called.
    EXPECT_THROW(CFPreferences::ApplicationMap(false), framework::KeyNotFoundException);
    EXPECT_EQ(gSecondCalls, 0);
}

} // namespace
