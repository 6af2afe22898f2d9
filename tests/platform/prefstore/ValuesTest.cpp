// Values in the store: immutable deep copies, key lists, several keys at once (set and read), and
// what is not stored.
#include "StoreTestSupport.h"

#include "framework/DebugLogCapture.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

// Checks what the preferences store keeps and gives back, using both the domain helper and the
// plain CFPreferences calls. The fixture is built anew for each test, so a test starts with a
// domain that holds no keys. Where the file matters, a test synchronises first and then resets the
// store, so that the next read comes from disk; a reset without the synchronise would lose the
// values. Results of Copy calls are held in Owned wrappers.
class ValuesTest : public StoreTest {
protected:
    TestDomain mDomain{"com.example.App"};
};

TEST_F(ValuesTest, AStoredValueIsAnImmutableCopyOfTheCallersValue) {
    const Owned<CFMutableArrayRef> inner(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(inner.get(), str("first").get());
    const Owned<CFMutableDictionaryRef> outer(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(outer.get(), str("list").get(), inner.get());
    mDomain.Set("k", outer.get());

    // Both levels change after the Set. Had the store kept the caller's objects, the dictionary
    // and the list would each count 2 below; a shallow copy would still show 2 in the list.
    CFArrayAppendValue(inner.get(), str("later").get());
    CFDictionarySetValue(outer.get(), str("added").get(), kCFBooleanTrue);

    const auto stored = mDomain.Copy("k");
    const auto dict = static_cast<CFDictionaryRef>(stored.get());
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);
    // The list is borrowed from the dictionary, so it is valid only while stored holds on to that.
    const auto list = static_cast<CFArrayRef>(CFDictionaryGetValue(dict, str("list").get()));
    EXPECT_EQ(CFArrayGetCount(list), 1);
    // The cast only gets the call past the compiler; the array itself must refuse the change.
    EXPECT_THROW(CFArrayAppendValue(const_cast<CFMutableArrayRef>(list), str("x").get()),
                 std::logic_error);
}

TEST_F(ValuesTest, KeyListsFollowSetsAndRemovals) {
    // A domain without keys answers null, not an empty array, both before the first Set and after
    // the last removal.
    EXPECT_EQ(mDomain.Keys().get(), nullptr);
    mDomain.Set("b", num(1).get());
    mDomain.Set("a", num(2).get());
    mDomain.Set("b", num(3).get());
    // Keys stand in the order of their first Set: setting "b" again changes its value to 3 but
    // leaves it ahead of "a".
    EXPECT_THAT(Texts(mDomain.Keys().get()), testing::ElementsAre("b", "a"));
    mDomain.Set("b", nullptr);
    EXPECT_THAT(Texts(mDomain.Keys().get()), testing::ElementsAre("a"));
    mDomain.Set("a", nullptr);
    EXPECT_EQ(mDomain.Keys().get(), nullptr);
}

TEST_F(ValuesTest, KeysWithNulAndNonASCIIAreKeptExactly) {
    // Four bytes: k, a NUL, and the two UTF-8 bytes of one accented letter. The explicit length
    // matters, as a string built from the bare literal would end at the NUL.
    const std::string bytes("k\0\xc3\xa9", 4);
    const auto key = Owned<CFStringRef>(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), 4, kCFStringEncodingUTF8, false));
    CFPreferencesSetValue(key.get(), num(1).get(), mDomain.Name().get(), mDomain.User(),
                          mDomain.Host());
    ASSERT_TRUE(mDomain.Sync());
    // Forgets the domain in memory, so the key has to survive being written to the file and read
    // again.
    _CFPreferencesResetForTests();
    const Owned<CFPropertyListRef> value(
        CFPreferencesCopyValue(key.get(), mDomain.Name().get(), mDomain.User(), mDomain.Host()));
    EXPECT_TRUE(CFEqual(value.get(), num(1).get()));
}

TEST_F(ValuesTest, SetMultipleSetsThenRemoves) {
    mDomain.Set("old", num(1).get());
    mDomain.Set("both", num(1).get());
    const auto set = Dict({{"new", num(2).get()}, {"both", num(2).get()}});
    // "both" is set and removed in the same call and must end up gone, so removals apply after
    // sets. "absent" has no value, and removing it does no harm.
    const CFStringRef remove[] = {CFSTR("old"), CFSTR("both"), CFSTR("absent")};
    const Owned<CFArrayRef> removals(
        CFArrayCreate(nullptr, reinterpret_cast<const void**>(const_cast<CFStringRef*>(remove)), 3,
                      &kCFTypeArrayCallBacks));
    CFPreferencesSetMultiple(set.get(), removals.get(), mDomain.Name().get(), mDomain.User(),
                             mDomain.Host());
    EXPECT_THAT(Texts(mDomain.Keys().get()), testing::ElementsAre("new"));
    ASSERT_TRUE(mDomain.Sync());
    // The file must hold "new" alone: the removals reach the disk as well as the key list.
    EXPECT_EQ(CFDictionaryGetCount(
                  ReadPlistFile(mRoot.UserPreferences() / "com.example.App.plist").get()),
              1);
}

TEST_F(ValuesTest, RemovingEveryKeyThenSettingSeveralReplacesTheDomain) {
    mDomain.Set("x", num(1).get());
    mDomain.Set("y", num(1).get());
    const auto keys = mDomain.Keys();
    // With a null dictionary the call only removes; with null removals, as below, it only sets.
    CFPreferencesSetMultiple(nullptr, keys.get(), mDomain.Name().get(), mDomain.User(),
                             mDomain.Host());
    const auto set = Dict({{"a", num(1).get()}, {"b", num(2).get()}, {"c", num(3).get()}});
    CFPreferencesSetMultiple(set.get(), nullptr, mDomain.Name().get(), mDomain.User(),
                             mDomain.Host());
    // The order is left open because a CFDictionary promises none for the keys it hands over.
    EXPECT_THAT(Texts(mDomain.Keys().get()), testing::UnorderedElementsAre("a", "b", "c"));
}

TEST_F(ValuesTest, CopyMultipleAnswersTheListedKeysOrTheWholeDomain) {
    mDomain.Set("a", num(1).get());
    mDomain.Set("b", num(2).get());
    ASSERT_TRUE(mDomain.Sync());
    _CFPreferencesResetForTests(); // the domain's dictionary as read from its file
    const auto copyMultiple = [&](CFArrayRef keys) {
        return Owned<CFDictionaryRef>(
            CFPreferencesCopyMultiple(keys, mDomain.Name().get(), mDomain.User(), mDomain.Host()));
    };
    const Owned<CFDictionaryRef> whole = copyMultiple(nullptr);
    const Owned<CFDictionaryRef> expected = Dict({{"a", num(1).get()}, {"b", num(2).get()}});
    EXPECT_TRUE(CFEqual(whole.get(), expected.get()));
    EXPECT_THROW(CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(whole.get()),
                                      str("x").get(), num(0).get()),
                 std::logic_error);

    // What was answered stays as it was when the domain changes, before and after a synchronise.
    mDomain.Set("a", nullptr);
    // Taken between two changes, this answer must stay at b = 2 alone when "c" is set next.
    const Owned<CFDictionaryRef> changed = copyMultiple(nullptr);
    mDomain.Set("c", num(3).get());
    EXPECT_TRUE(CFEqual(whole.get(), expected.get()));
    EXPECT_TRUE(CFEqual(changed.get(), Dict({{"b", num(2).get()}}).get()));
    EXPECT_TRUE(CFEqual(copyMultiple(nullptr).get(),
                        Dict({{"b", num(2).get()}, {"c", num(3).get()}}).get()));

    const CFStringRef listed[] = {CFSTR("c"), CFSTR("a")};
    const Owned<CFArrayRef> keys(
        CFArrayCreate(nullptr, reinterpret_cast<const void**>(const_cast<CFStringRef*>(listed)), 2,
                      &kCFTypeArrayCallBacks));
    // "a" was removed above, so the answer leaves it out instead of failing: asking for "c" and
    // "a" gives one entry.
    EXPECT_TRUE(CFEqual(copyMultiple(keys.get()).get(), Dict({{"c", num(3).get()}}).get()));

    // Held in a local because notAKey stores a bare pointer, which must stay valid until the array
    // retains the number.
    const auto one = num(1);
    const void* notAKey[] = {one.get()};
    const Owned<CFArrayRef> numbers(CFArrayCreate(nullptr, notAKey, 1, &kCFTypeArrayCallBacks));
    EXPECT_THROW(copyMultiple(numbers.get()), std::invalid_argument);
}

TEST_F(ValuesTest, CopyMultipleOfNoValuesIsEmptyAndOfARefusedDomainNull) {
    const Owned<CFDictionaryRef> none(
        CFPreferencesCopyMultiple(nullptr, mDomain.Name().get(), mDomain.User(), mDomain.Host()));
    // A domain without values answers an empty dictionary here, whereas its key list is null.
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(none.get()), 0);
    // Starts like a binary property list but cannot be read as one; such a domain counts as empty.
    WriteBytes(mRoot.UserPreferences() / "com.example.Damaged.plist", "bplist00 damaged");
    const TestDomain damaged("com.example.Damaged");
    const Owned<CFDictionaryRef> unreadable(
        CFPreferencesCopyMultiple(nullptr, damaged.Name().get(), damaged.User(), damaged.Host()));
    ASSERT_NE(unreadable.get(), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(unreadable.get()), 0);
    // A domain name that is refused gives null, which tells it apart from an empty or unreadable
    // domain.
    EXPECT_EQ(CFPreferencesCopyMultiple(nullptr, TestDomain("..").Name().get(),
                                        kCFPreferencesCurrentUser, kCFPreferencesAnyHost),
              nullptr);
}

TEST_F(ValuesTest, AKeyThatIsNoStringChangesNothing) {
    const auto good = str("good");
    const auto one = num(1);
    const void* keys[] = {good.get(), one.get()};
    const void* values[] = {one.get(), one.get()};
    const Owned<CFDictionaryRef> set(CFDictionaryCreate(nullptr, keys, values, 2,
                                                        &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks));
    EXPECT_THROW(CFPreferencesSetMultiple(set.get(), nullptr, mDomain.Name().get(), mDomain.User(),
                                          mDomain.Host()),
                 std::invalid_argument);
    // The valid pair under "good" is not stored either: one bad key rejects the whole call.
    EXPECT_EQ(mDomain.Keys().get(), nullptr);
    EXPECT_THROW(CFPreferencesSetValue(nullptr, num(1).get(), mDomain.Name().get(), mDomain.User(),
                                       mDomain.Host()),
                 std::invalid_argument);
    EXPECT_THROW(CFPreferencesCopyValue(str("k").get(), nullptr, mDomain.User(), mDomain.Host()),
                 std::invalid_argument);
}

TEST_F(ValuesTest, AValueThatIsNoPropertyListIsNotStored) {
    const framework::DebugLogCapture log;
    // An error is a Core Foundation object but no property list type, so it is refused both
    // directly and one level down in a dictionary.
    const Owned<CFErrorRef> error(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 1, nullptr));
    mDomain.Set("error", error.get());
    const auto withError = Dict({{"inner", error.get()}});
    mDomain.Set("nested", withError.get());
    EXPECT_EQ(mDomain.Keys().get(), nullptr);
    // Exactly one line for each refused Set, in order, naming the key passed to Set: "nested", not
    // the "inner" that holds the error.
    EXPECT_THAT(log.Lines(), testing::ElementsAre(testing::HasSubstr("\"error\""),
                                                  testing::HasSubstr("\"nested\"")));
}

TEST_F(ValuesTest, BooleansReadBackAsTheSingletons) {
    mDomain.Set("on", kCFBooleanTrue);
    ASSERT_TRUE(mDomain.Sync());
    _CFPreferencesResetForTests();
    // Compares pointers, not values, so callers may test against kCFBooleanTrue with == even after
    // a read from the file.
    EXPECT_EQ(mDomain.Copy("on").get(), kCFBooleanTrue);
}

} // namespace
