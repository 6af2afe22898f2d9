// Dictionaries: callbacks, replacement rules, order, removal and a large table.
#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class DictionaryTest : public CFLiveObjectsTest {};

// By default keys are retained and compared with CFEqual. Passing null compares them by address
// and leaves them unretained. Values are retained in both cases, and the capacity of 0 sets no
// limit.
Owned<CFMutableDictionaryRef>
mutableDict(const CFDictionaryKeyCallBacks* keys = &kCFTypeDictionaryKeyCallBacks) {
    return Owned<CFMutableDictionaryRef>(
        CFDictionaryCreateMutable(nullptr, 0, keys, &kCFTypeDictionaryValueCallBacks));
}

// Gives the key texts in the dictionary's own order. Every key must be a CFString, because the
// cast checks nothing.
std::vector<std::string> keyTexts(CFDictionaryRef dict) {
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dict)));
    // Writes one pointer per entry, so the buffer must already have the full count. The null skips
    // the values, and the pointers are borrowed: they hold only while the dictionary keeps the
    // keys.
    CFDictionaryGetKeysAndValues(dict, keys.data(), nullptr);
    std::vector<std::string> out;
    for (const void* key : keys) {
        out.push_back(text(static_cast<CFStringRef>(key)));
    }
    return out;
}

TEST_F(DictionaryTest, KeysCompareByValueAndExactly) {
    const auto dict = mutableDict();
    // Both temporaries are released at the end of the statement, so from then on only the
    // dictionary's own retains keep them alive.
    CFDictionarySetValue(dict.get(), str("Name").get(), num(1).get());
    CFDictionarySetValue(dict.get(), str("name").get(), num(2).get());
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 2);
    const auto value =
        static_cast<CFNumberRef>(CFDictionaryGetValue(dict.get(), str("Name").get()));
    EXPECT_TRUE(CFEqual(value, num(1).get()));
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), str("NAME").get()), nullptr);
    // Numbers equal by value find each other's entries.
    CFDictionarySetValue(dict.get(), num(7).get(), kCFBooleanTrue);
    // The integer 7 is found through the double 7.0, which needs equal hashes as well as equality.
    EXPECT_TRUE(CFDictionaryContainsKey(dict.get(), real(7.0).get()));
}

TEST_F(DictionaryTest, AddSetAndReplaceFollowTheirRules) {
    const auto dict = mutableDict();
    // Held in a handle of its own so that its retain count can be checked at the end.
    const auto k = str("k");
    CFDictionaryAddValue(dict.get(), k.get(), num(1).get());
    CFDictionaryAddValue(dict.get(), k.get(), num(2).get());                 // present: unchanged
    CFDictionaryReplaceValue(dict.get(), str("absent").get(), num(3).get()); // absent: nothing
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 1);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict.get(), k.get()), num(1).get()));
    CFDictionaryReplaceValue(dict.get(), k.get(), num(4).get());
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict.get(), k.get()), num(4).get()));
    CFDictionarySetValue(dict.get(), k.get(), num(5).get());
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict.get(), k.get()), num(5).get()));
    EXPECT_TRUE(CFDictionaryContainsValue(dict.get(), num(5).get()));
    // A replaced value is really gone, not merely hidden behind the new one.
    EXPECT_FALSE(CFDictionaryContainsValue(dict.get(), num(4).get()));
    CFDictionaryRemoveValue(dict.get(), str("absent").get());
    CFDictionaryRemoveValue(dict.get(), k.get());
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 0);
    // Only the handle's reference is left, so the add, the refused add, the replacements and the
    // removal balanced their retains on the key.
    EXPECT_EQ(CFGetRetainCount(k.get()), 1);
}

TEST_F(DictionaryTest, CreateWithARepeatedKeyKeepsTheLaterValue) {
    const auto a = str("a");
    const auto b = str("b");
    const auto first = num(1);
    const auto second = num(2);
    // The first and last keys are the same object, so three pairs make two entries and "a" ends
    // with the second value.
    const void* keys[] = {a.get(), b.get(), a.get()};
    const void* values[] = {first.get(), first.get(), second.get()};
    const Owned<CFDictionaryRef> dict(CFDictionaryCreate(nullptr, keys, values, 3,
                                                         &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 2);
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), a.get()), second.get());
    // One reference is the handle's and one belongs to the entry for "b". The value that "a" had
    // first must not stay retained, or this would be 3.
    EXPECT_EQ(CFGetRetainCount(first.get()), 2);
    auto* as_mutable = reinterpret_cast<CFMutableDictionaryRef>(
        const_cast<void*>(static_cast<const void*>(dict.get())));
    // The cast gets past the type only; the dictionary itself refuses the change.
    EXPECT_THROW(CFDictionarySetValue(as_mutable, a.get(), first.get()), std::logic_error);
}

// Readers hand their retains over instead of adding one and dropping theirs.
TEST_F(DictionaryTest, AdoptingCreateTakesOverEachRetainAndKeepsTheRules) {
    const auto a = str("a");
    const auto b = str("b");
    const auto first = num(1);
    const auto second = num(2);
    for (const bool is_mutable : {false, true}) {
        SCOPED_TRACE(is_mutable ? "mutable" : "immutable");
        // An equal key in a separate object, so that the test can tell which of the two key
        // objects is stored.
        const Owned<CFStringRef> a_again(
            CFStringCreateWithCString(nullptr, "a", kCFStringEncodingUTF8));
        // Each CFRetain makes the reference that is handed over, so the handles keep their own and
        // the counts can be compared afterwards.
        const void* keys[] = {CFRetain(a.get()), CFRetain(b.get()), CFRetain(a_again.get())};
        const void* values[] = {CFRetain(first.get()), CFRetain(first.get()),
                                CFRetain(second.get())};
        const Owned<CFDictionaryRef> dict(_CFDictionaryCreateAdopting(keys, values, 3, is_mutable));
        EXPECT_EQ(CFDictionaryGetCount(dict.get()), 2);
        // The repeated key keeps its first key object and place and takes the later value; the
        // key object and the value it leaves out come back to the caller.
        EXPECT_EQ(CFDictionaryGetValue(dict.get(), a.get()), second.get());
        std::vector<const void*> stored(2);
        CFDictionaryGetKeysAndValues(dict.get(), stored.data(), nullptr);
        EXPECT_EQ(stored[0], a.get());
        EXPECT_EQ(stored[1], b.get());
        // A cleared slot means its reference was taken over. A slot that is not null still belongs
        // to the caller, who must release it.
        EXPECT_EQ(keys[0], nullptr);
        EXPECT_EQ(keys[1], nullptr);
        EXPECT_EQ(keys[2], a_again.get());
        EXPECT_EQ(values[0], nullptr);
        EXPECT_EQ(values[1], nullptr);
        // The slot comes back with a different object than it was passed: it held the second
        // value, which is now stored, and returns the first one, which "a" had before.
        EXPECT_EQ(values[2], first.get());
        // These two references were handed back, so leaving out either release would leak an
        // object.
        CFRelease(keys[2]);
        CFRelease(values[2]);
        EXPECT_EQ(CFGetRetainCount(a.get()), 2);
        EXPECT_EQ(CFGetRetainCount(a_again.get()), 1);
        // The handle and the entry for "b" hold it; the reference once meant for "a" has just been
        // released.
        EXPECT_EQ(CFGetRetainCount(first.get()), 2);
        EXPECT_EQ(CFGetRetainCount(second.get()), 2);
        auto* as_mutable = reinterpret_cast<CFMutableDictionaryRef>(
            const_cast<void*>(static_cast<const void*>(dict.get())));
        if (is_mutable) {
            // An adopting create takes references over, but a later set adds its own retain as
            // usual. The dictionary drops it when it goes at the end of the pass.
            CFDictionarySetValue(as_mutable, str("c").get(), first.get());
            EXPECT_EQ(CFDictionaryGetCount(dict.get()), 3);
        } else {
            EXPECT_THROW(CFDictionarySetValue(as_mutable, a.get(), first.get()), std::logic_error);
        }
    }
    // Both dictionaries are gone by now, so any retain lost in either pass would show as a higher
    // count.
    EXPECT_EQ(CFGetRetainCount(first.get()), 1);
    EXPECT_EQ(CFGetRetainCount(second.get()), 1);
}

TEST_F(DictionaryTest, AdoptingCreateReleasesEverythingItWasGivenWhenItFails) {
    const auto key = str("k");
    const auto value = num(1);
    // The null key stands in the middle, so the failure comes with references both before and
    // after it. All of them must be released, not just those already looked at.
    const void* keys[] = {CFRetain(key.get()), nullptr, CFRetain(key.get())};
    const void* values[] = {CFRetain(value.get()), CFRetain(value.get()), CFRetain(value.get())};
    EXPECT_THROW(_CFDictionaryCreateAdopting(keys, values, 3, false), std::invalid_argument);
    // The key was handed over twice and the value three times; a count of 1 means each of those
    // references was released exactly once.
    EXPECT_EQ(CFGetRetainCount(key.get()), 1);
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
}

TEST_F(DictionaryTest, EnumerationFollowsFirstInsertion) {
    const auto dict = mutableDict();
    for (const char* key : {"zeta", "alpha", "mid", "beta"}) {
        CFDictionarySetValue(dict.get(), str(key).get(), kCFNull);
    }
    CFDictionarySetValue(dict.get(), str("alpha").get(), kCFBooleanTrue); // keeps its place
    // Removing an entry forgets its place, so setting "mid" again puts it last, after "beta".
    // Setting "alpha" while it is present changes only its value.
    CFDictionaryRemoveValue(dict.get(), str("mid").get());
    CFDictionarySetValue(dict.get(), str("mid").get(), kCFNull); // goes to the end
    EXPECT_EQ(keyTexts(dict.get()), (std::vector<std::string>{"zeta", "alpha", "beta", "mid"}));
    std::vector<const void*> values(4);
    CFDictionaryGetKeysAndValues(dict.get(), nullptr, values.data());
    // Values come in the same order as keys, so index 1 belongs to "alpha" and shows the value set
    // later.
    EXPECT_EQ(values[1], kCFBooleanTrue);
}

TEST_F(DictionaryTest, CopyStringKeyCallbacksCopyMutableKeys) {
    const auto dict = mutableDict(&kCFCopyStringDictionaryKeyCallBacks);
    const Owned<CFMutableStringRef> key(CFStringCreateMutable(nullptr, 0));
    CFStringAppendCString(key.get(), "key", kCFStringEncodingUTF8);
    CFDictionarySetValue(dict.get(), key.get(), kCFNull);
    // If the dictionary had only retained the key, its text would now be "key-changed" while the
    // entry was filed under the hash of "key", and lookups would miss it.
    CFStringAppendCString(key.get(), "-changed", kCFStringEncodingUTF8);
    EXPECT_TRUE(CFDictionaryContainsKey(dict.get(), str("key").get()));
    EXPECT_EQ(keyTexts(dict.get()), std::vector<std::string>{"key"});
    // The dictionary holds its own copy, so only the handle refers to the mutable string.
    EXPECT_EQ(CFGetRetainCount(key.get()), 1);
}

TEST_F(DictionaryTest, NullCallbacksUsePointerIdentity) {
    const Owned<CFMutableDictionaryRef> dict(
        CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
    // Two objects with the same text: equal by value but different by address, which is the
    // difference under test.
    const auto a = str("same");
    const auto b = str("same");
    CFDictionarySetValue(dict.get(), a.get(), b.get());
    // Without callbacks nothing is retained. The caller has to keep keys and values alive for as
    // long as the dictionary's pointers to them are used.
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);
    EXPECT_TRUE(CFDictionaryContainsKey(dict.get(), a.get()));
    EXPECT_FALSE(CFDictionaryContainsKey(dict.get(), b.get()));
    CFDictionarySetValue(dict.get(), nullptr, a.get()); // a NULL key is a key like any other here
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), nullptr), a.get());
    const auto typed = mutableDict();
    // With the type callbacks a null key cannot be stored and setting one throws, yet asking for
    // one is allowed and simply finds nothing.
    EXPECT_THROW(CFDictionarySetValue(typed.get(), nullptr, a.get()), std::invalid_argument);
    EXPECT_FALSE(CFDictionaryContainsKey(typed.get(), nullptr));
}

// Callbacks of the caller's that go away once the dictionary is made, beside dictionaries made
// with others: each dictionary, and a copy of it, goes on by the callbacks it was made with.
TEST_F(DictionaryTest, EachDictionaryKeepsTheCallbacksItWasMadeWith) {
    const auto byIdentity = [] {
        CFDictionaryKeyCallBacks retainingIdentity = kCFTypeDictionaryKeyCallBacks;
        // With no equal and no hash function keys are compared by address, but the retain and
        // release callbacks stay, so keys are still kept alive.
        retainingIdentity.equal = nullptr;
        retainingIdentity.hash = nullptr;
        Owned<CFMutableDictionaryRef> made(CFDictionaryCreateMutable(
            nullptr, 0, &retainingIdentity, &kCFTypeDictionaryValueCallBacks));
        // Clearing the structure before it goes out of scope exposes a dictionary that kept only a
        // pointer to it instead of its contents.
        retainingIdentity = CFDictionaryKeyCallBacks{};
        return made;
    }();
    const auto byValue = mutableDict();
    const auto a = str("same");
    const auto b = str("same");
    for (CFMutableDictionaryRef dict : {byIdentity.get(), byValue.get()}) {
        CFDictionarySetValue(dict, a.get(), kCFNull);
    }
    // One reference is the handle's and one belongs to each dictionary, so the identity dictionary
    // still retains its keys.
    EXPECT_EQ(CFGetRetainCount(a.get()), 3);
    // The copy is given no callbacks and must take them from its source, although the structure
    // behind them is gone.
    const Owned<CFMutableDictionaryRef> copy(
        CFDictionaryCreateMutableCopy(nullptr, 0, byIdentity.get()));
    for (CFDictionaryRef dict : {static_cast<CFDictionaryRef>(byIdentity.get()),
                                 static_cast<CFDictionaryRef>(copy.get())}) {
        EXPECT_TRUE(CFDictionaryContainsKey(dict, a.get()));
        EXPECT_FALSE(CFDictionaryContainsKey(dict, b.get()));
    }
    // The dictionary made with the standard callbacks finds the equal string, so the two sets did
    // not get mixed up.
    EXPECT_TRUE(CFDictionaryContainsKey(byValue.get(), b.get()));
}

TEST_F(DictionaryTest, EqualDictionariesHaveEqualEntries) {
    const auto a = mutableDict();
    const auto b = mutableDict();
    CFDictionarySetValue(a.get(), str("x").get(), num(1).get());
    CFDictionarySetValue(a.get(), str("y").get(), num(2).get());
    // The second dictionary gets its entries in the opposite order and 2.0 in place of 2. Equality
    // and hash must therefore ignore order, and equal numbers must hash alike.
    CFDictionarySetValue(b.get(), str("y").get(), real(2.0).get());
    CFDictionarySetValue(b.get(), str("x").get(), num(1).get());
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    // The keys still match, so only the changed value can make the two unequal.
    CFDictionarySetValue(b.get(), str("x").get(), num(9).get());
    EXPECT_FALSE(CFEqual(a.get(), b.get()));
}

// Room made for many entries stays made, also where removed entries leave the dictionary as the
// room is made: adding them then grows nothing.
TEST_F(DictionaryTest, RoomMadeForEntriesHoldsThemAllAfterRemovals) {
    const auto key = [](int i) { return str(("k" + std::to_string(i)).c_str()); };
    for (const int removed : {0, 40, 90}) {
        const auto dict = mutableDict();
        for (int i = 0; i < 100; ++i) {
            CFDictionarySetValue(dict.get(), key(i).get(), num(i).get());
        }
        for (int i = 0; i < removed; ++i) {
            CFDictionaryRemoveValue(dict.get(), key(i).get());
        }
        // The room is asked for as a total count, not as an addition. With 40 removed, 60 entries
        // remain and 5060 are wanted.
        const CFIndex wanted = CFDictionaryGetCount(dict.get()) + 5000;
        _CFDictionaryReserve(dict.get(), wanted);
        // More room than asked for is fine; less would force growth in the loop below.
        EXPECT_GE(_CFDictionaryGetCapacity(dict.get()), wanted) << removed << " removed";
        const CFIndex capacity = _CFDictionaryGetCapacity(dict.get());
        // Adds exactly 5000 keys, k1000 to k5999, none of which is among k0 to k99. Each one is a
        // new entry, and the count ends at the wanted total.
        for (int i = 1000; i < 6000; ++i) {
            CFDictionarySetValue(dict.get(), key(i).get(), num(i).get());
        }
        // An unchanged capacity shows that the whole batch went in without growing the table.
        EXPECT_EQ(_CFDictionaryGetCapacity(dict.get()), capacity) << removed << " removed";
        EXPECT_EQ(CFDictionaryGetCount(dict.get()), wanted);
    }
}

// Small dictionaries are walked and larger ones indexed: entries added, removed and added again
// across that line, and copies of each stage, find every key they hold and none other, in order.
TEST_F(DictionaryTest, DictionariesGrowingAndShrinkingPastAFewEntriesStayConsistent) {
    const auto key = [](int i) { return str(("k" + std::to_string(i)).c_str()); };
    // Also with room made for more entries while some are removed, as a reader does before it
    // adds many.
    for (const bool reserved : {false, true}) {
        for (const int count : {1, 7, 8, 9, 12, 17, 40}) {
            const auto dict = mutableDict();
            std::vector<std::string> expected;
            for (int i = 0; i < count; ++i) {
                CFDictionarySetValue(dict.get(), key(i).get(), num(i).get());
            }
            // Removes k0, k3, k6 and so on. Only every second one of these is put back later, so
            // k3 and k9 stay absent.
            for (int i = 0; i < count; i += 3) {
                CFDictionaryRemoveValue(dict.get(), key(i).get());
            }
            if (reserved) {
                _CFDictionaryReserve(dict.get(), count * 2);
            }
            // Taken out and put back: the key goes to the end.
            for (int i = 0; i < count; i += 6) {
                // An add does nothing when the key is present, but each multiple of 6 was just
                // removed as a multiple of 3, so each is a new entry.
                CFDictionaryAddValue(dict.get(), key(i).get(), num(i).get());
            }
            // The order is built in two steps: first the keys that were never removed, then those
            // put back. For a count of 7 this gives k1, k2, k4, k5, k0, k6.
            for (int i = 0; i < count; ++i) {
                if (i % 3 != 0) {
                    expected.push_back("k" + std::to_string(i));
                }
            }
            for (int i = 0; i < count; i += 6) {
                expected.push_back("k" + std::to_string(i));
            }
            const Owned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, dict.get()));
            for (CFDictionaryRef each : {static_cast<CFDictionaryRef>(dict.get()),
                                         static_cast<CFDictionaryRef>(copy.get())}) {
                EXPECT_EQ(keyTexts(each), expected) << count;
                // Runs one past the last key, so a key that was never added is looked up too.
                for (int i = 0; i <= count; ++i) {
                    // A key is held if it was never removed or was put back: k4 and k6 are, k3 is
                    // not.
                    const bool held = i < count && (i % 3 != 0 || i % 6 == 0);
                    const void* value = CFDictionaryGetValue(each, key(i).get());
                    EXPECT_EQ(value != nullptr, held) << count << " k" << i;
                    // The null check keeps CFEqual from being given a missing value, so a failed
                    // lookup is reported and the loop goes on.
                    if (held && value != nullptr) {
                        EXPECT_TRUE(CFEqual(value, num(i).get())) << count << " k" << i;
                    }
                }
            }
        }
    }
}

TEST_F(DictionaryTest, FetchingAheadForAnyKeyChangesNothing) {
    const auto key = [](int i) { return str(("k" + std::to_string(i)).c_str()); };
    // Without an index, with one, and with removed entries and slots in it.
    for (const int count : {0, 3, 40}) {
        const auto dict = mutableDict();
        for (int i = 0; i < count; ++i) {
            CFDictionarySetValue(dict.get(), key(i).get(), num(i).get());
        }
        // Removes every fourth key, starting with k0. The check further down starts at k1 with the
        // same step and so meets only keys that are still held.
        for (int i = 0; i < count; i += 4) {
            CFDictionaryRemoveValue(dict.get(), key(i).get());
        }
        const std::vector<std::string> before = keyTexts(dict.get());
        for (const Boolean entry : {false, true}) {
            // Covers held and removed keys as well as two that were never added.
            for (int i = 0; i <= count + 1; ++i) {
                _CFDictionaryPrefetch(dict.get(), key(i).get(), entry);
            }
            // A hint must put up with anything: a null key here and a null dictionary next, both
            // without effect.
            _CFDictionaryPrefetch(dict.get(), nullptr, entry);
            _CFDictionaryPrefetch(nullptr, key(0).get(), entry);
        }
        EXPECT_EQ(keyTexts(dict.get()), before) << count;
        for (int i = 1; i < count; i += 4) {
            EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict.get(), key(i).get()), num(i).get()))
                << count << " k" << i;
        }
    }
    // Keys compared by address may be NULL.
    const auto byAddress = mutableDict(nullptr);
    // The numbers 0 to 19 serve as keys in the form of addresses, with 0 as the NULL key. They
    // point at nothing, which works only because this dictionary neither retains its keys nor
    // looks inside them.
    for (std::uintptr_t i = 0; i < 20; ++i) {
        CFDictionarySetValue(byAddress.get(), reinterpret_cast<const void*>(i), num(1).get());
    }
    _CFDictionaryPrefetch(byAddress.get(), nullptr, false);
    _CFDictionaryPrefetch(byAddress.get(), nullptr, true);
    EXPECT_EQ(CFDictionaryGetCount(byAddress.get()), 20);
}

// A key found by its characters is the dictionary's own string, with its value, whatever the
// length (the hash reads four characters at a time), with or without an index, among removed
// entries; other kinds of keys and texts that are not ASCII are found as a made string would be.
TEST_F(DictionaryTest, KeysAreFoundByTheirText) {
    // Returns the value, or null if the text is not found, and passes the stored key out through
    // the pointer. The length goes along explicitly, so no terminator is relied on.
    const auto lookUp = [](CFDictionaryRef dict, const std::string& text, const void** key) {
        const void* value = nullptr;
        const Boolean found = _CFDictionaryGetKeyAndValueOfASCII(
            dict, text.data(), static_cast<CFIndex>(text.size()), key, &value);
        return found ? value : nullptr;
    };
    for (const int count : {3, 40}) {
        const auto dict = mutableDict();
        std::vector<Owned<CFStringRef>> keys;
        // The prefix grows from 0 to 12 letters and the number follows it, so with 40 entries the
        // key lengths run from 1 to 14: "0", "k1", "kk2", up to twelve letters and two digits.
        for (int i = 0; i < count; ++i) {
            keys.push_back(str(std::string(static_cast<std::size_t>(i % 13), 'k')
                                   .append(std::to_string(i))
                                   .c_str()));
            // The handles stay in the vector, so a lookup can be checked for returning this very
            // key object and not just an equal one.
            CFDictionarySetValue(dict.get(), keys.back().get(), num(i).get());
        }
        // Leaves a removed entry among the others, which the lookups of later keys must get past.
        CFDictionaryRemoveValue(dict.get(), keys[1].get());
        for (int i = 0; i < count; ++i) {
            const std::string text =
                std::string(static_cast<std::size_t>(i % 13), 'k') + std::to_string(i);
            const void* key = nullptr;
            const void* value = lookUp(dict.get(), text, &key);
            if (i == 1) {
                EXPECT_EQ(value, nullptr) << text;
                continue;
            }
            EXPECT_EQ(key, keys[static_cast<std::size_t>(i)].get()) << text;
            EXPECT_TRUE(value != nullptr && CFEqual(value, num(i).get())) << text;
            // Prefetching between the lookups must not disturb them; the remaining keys and the
            // count below would show it.
            _CFDictionaryPrefetchASCII(dict.get(), text.data(), static_cast<CFIndex>(text.size()),
                                       false);
            _CFDictionaryPrefetchASCII(dict.get(), text.data(), static_cast<CFIndex>(text.size()),
                                       true);
        }
        const void* key = nullptr;
        EXPECT_EQ(lookUp(dict.get(), "K0", &key), nullptr) << "letter case counts";
        EXPECT_EQ(lookUp(dict.get(), "", &key), nullptr);
        EXPECT_EQ(CFDictionaryGetCount(dict.get()), count - 1);
    }
    // Keys of other kinds, and a text that is not ASCII.
    const auto mixed = mutableDict();
    CFDictionarySetValue(mixed.get(), num(7).get(), num(1).get());
    // The last character takes two bytes in UTF-8, so the lookup passes five bytes for a string of
    // four characters.
    const auto accented = str("caf\xC3\xA9");
    CFDictionarySetValue(mixed.get(), accented.get(), num(2).get());
    const void* key = nullptr;
    // The only similar key is the number 7, and a text must not match a key of another kind.
    EXPECT_EQ(lookUp(mixed.get(), "7", &key), nullptr);
    const void* value = lookUp(mixed.get(), "caf\xC3\xA9", &key);
    EXPECT_EQ(key, accented.get());
    EXPECT_TRUE(value != nullptr && CFEqual(value, num(2).get()));
    const auto byAddress = mutableDict(nullptr);
    CFDictionarySetValue(byAddress.get(), accented.get(), num(3).get());
    // A text has no address to compare, so nothing is found even though a string with these
    // characters is stored.
    EXPECT_EQ(lookUp(byAddress.get(), "caf\xC3\xA9", &key), nullptr) << "keys compared by address";
    _CFDictionaryPrefetchASCII(byAddress.get(), "x", 1, true);
}

TEST_F(DictionaryTest, TwoHundredThousandEntriesStayConsistent) {
    constexpr int kCount = 200000;
    const auto dict = mutableDict();
    for (int i = 0; i < kCount; ++i) {
        CFDictionarySetValue(dict.get(), str(("key" + std::to_string(i)).c_str()).get(),
                             num(i).get());
    }
    // Stops the test here if entries were lost, since the checks that follow build on this count.
    ASSERT_EQ(CFDictionaryGetCount(dict.get()), kCount);
    // Removes the even numbers, leaving 100000 entries spread among as many removed ones.
    for (int i = 0; i < kCount; i += 2) {
        CFDictionaryRemoveValue(dict.get(), str(("key" + std::to_string(i)).c_str()).get());
    }
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), kCount / 2);
    // The step is odd, so the samples alternate between removed and kept keys: 0, 997, 1994 and so
    // on.
    for (int i = 0; i < kCount; i += 997) {
        const void* value =
            CFDictionaryGetValue(dict.get(), str(("key" + std::to_string(i)).c_str()).get());
        if (i % 2 == 0) {
            EXPECT_EQ(value, nullptr) << i;
        } else {
            // Ends the test on a missing value, because CFEqual in the next check needs a real
            // object.
            ASSERT_NE(value, nullptr) << i;
            EXPECT_TRUE(CFEqual(value, num(i).get())) << i;
        }
    }
    // Copies a table in which half of the entries were removed; the copy must hold the rest with
    // nothing lost.
    const Owned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, dict.get()));
    EXPECT_TRUE(CFEqual(copy.get(), dict.get()));
    const auto keys = keyTexts(copy.get());
    // key0 was removed, so key1 is now the oldest entry. The last one added has an odd number and
    // is still at the end, so order survives both the removals and the copy.
    EXPECT_EQ(keys.front(), "key1");
    EXPECT_EQ(keys.back(), "key199999");
}

} // namespace
