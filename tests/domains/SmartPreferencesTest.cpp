/*
 * Checks how settings change form between Variants and the values of the preferences store, and
 * when changes reach the disk. Setting a Variant converts it, compares it with the stored value
 * and marks the settings changed if they differ; a plain synchronisation then asks the store only
 * if something is marked. Values set directly in their stored form skip that mark, which the tests
 * use to plant odd data. Each test has a temporary store root and captures the debug log, where a
 * failed synchronisation leaves its only trace. Resetting the store makes the next read come from
 * the file.
 */
#include "CFLiveObjects.h"
#include "TemporaryStoreRoot.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFNull.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "domains/SmartPreferences.h"
#include "framework/DebugLogCapture.h"
#include "framework/Dictionary.h"
#include "platform/cf/CFNumber.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using CoreFoundation::CFType;
using framework::Variant;

// The tests compare the whole log with this line, so a second failure or any other message would
// make them fail as well.
constexpr const char* kSyncFailed = "App's prefs sync failed";

class SmartPreferencesTest : public CFLiveObjectsTest {
protected:
    static void SetUpTestSuite() {
        // Shared objects made on first use are not leaks of a test.
        CoreFoundation::MakeCFBoolean(true);
        CoreFoundation::MakeCFBoolean(false);
    }

    void TearDown() override {
        // The store's domains hold values until it forgets them.
        _CFPreferencesResetForTests();
        CFLiveObjectsTest::TearDown();
    }

    // The stored value as the store has it on disk.
    std::shared_ptr<CFType> OnDisk(const std::string& key) {
        // The store forgets what it holds in memory, so the read has to come from the file.
        // Synchronise first, or the change under test is not there yet.
        _CFPreferencesResetForTests();
        return prefs.CFValue(key);
    }

    // Members go away in reverse order. The settings write waiting changes when they are
    // destroyed, so they stand last and do this while the log capture and the temporary root still
    // exist.
    TemporaryStoreRoot root;
    framework::DebugLogCapture log;
    SmartPreferences prefs;
};

TEST_F(SmartPreferencesTest, StoresEachKindInItsForm) {
    const auto array = std::make_shared<CoreFoundation::CFArray>(
        std::vector<std::shared_ptr<CFType>>{CoreFoundation::MakeCFString("a")});
    // The predicate looks at the stored object itself, and readBack is what the typed read should
    // answer. A nil readBack skips that second check, as for the array.
    struct Case {
        const char* key;
        Variant value;
        std::function<bool(const std::shared_ptr<CFType>&)> stored;
        Variant readBack;
    };
    // Checks the number's type as well as its value, since an integer stored as a float would
    // still compare equal by value. The inner function copies both arguments because it is called
    // after this one has returned.
    const auto number = [](std::int64_t type, double value) {
        return [=](const std::shared_ptr<CFType>& s) {
            const auto n = std::dynamic_pointer_cast<CoreFoundation::CFNumber>(s);
            return n && n->Type() == type && n->DoubleValue() == value;
        };
    };
    // Integers are stored with 64 bits and floating point values as doubles. 1 << 40 is
    // 1099511627776, too large for 32 bits, so a narrowing on the way would show. 1.5 has an exact
    // binary form, so the single precision value equals the double.
    const Case cases[] = {
        {"bool", true,
         [](const std::shared_ptr<CFType>& s) {
             const auto b = std::dynamic_pointer_cast<CoreFoundation::CFBoolean>(s);
             return b && b->BooleanValue();
         },
         true},
        {"int32", 42, number(kCFNumberSInt64Type, 42), 42},
        {"int64", std::int64_t{1} << 40, number(kCFNumberSInt64Type, 1099511627776.0),
         std::int64_t{1} << 40},
        {"single", 1.5f, number(kCFNumberFloat64Type, 1.5), 1.5},
        {"double", 2.25, number(kCFNumberFloat64Type, 2.25), 2.25},
        {"text", "Grüße",
         [](const std::shared_ptr<CFType>& s) {
             const auto t = std::dynamic_pointer_cast<CoreFoundation::CFString>(s);
             return t && t->StringValue() == "Grüße";
         },
         "Grüße"},
        {"array", Variant(std::static_pointer_cast<CFType>(array)),
         [&](const std::shared_ptr<CFType>& s) { return s && s->Equals(array); }, Variant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        prefs.SetValue(c.key, c.value);
        EXPECT_TRUE(c.stored(prefs.CFValue(c.key)));
        if (!c.readBack.IsNil()) {
            const Variant back = prefs.Value(c.key, Variant());
            EXPECT_EQ(back, c.readBack);
            // The stored form does not remember the width: 42 goes in as Int32 and comes back as
            // Int64. The other kinds must match the expected one exactly.
            EXPECT_EQ(back.GetKind(), c.readBack.GetKind() == Variant::Kind::Int32
                                          ? Variant::Kind::Int64
                                          : c.readBack.GetKind());
        }
    }
    prefs.Sync(false);
    EXPECT_TRUE(OnDisk("array")->Equals(array));
}

TEST_F(SmartPreferencesTest, ColourIsStoredAsRedGreenBlueAndReadBack) {
    // The fourth component, 200, has no entry in the stored dictionary, so the colour read back
    // below has 0 in its place.
    prefs.SetValue("colour", framework::Color::RGB(18, 52, 86, 200));
    const auto stored =
        std::dynamic_pointer_cast<CoreFoundation::CFDictionary>(prefs.CFValue("colour"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Count(), 3);
    const std::pair<const char*, std::int64_t> components[] = {{"r", 18}, {"g", 52}, {"b", 86}};
    for (const auto& [name, value] : components) {
        const auto n = std::dynamic_pointer_cast<CoreFoundation::CFNumber>(
            stored->CFValue(CoreFoundation::MakeCFString(name), 0));
        ASSERT_TRUE(n) << name;
        EXPECT_FALSE(n->IsFloat());
        EXPECT_EQ(n->Int64Value(), value);
    }
    EXPECT_EQ(prefs.Value("colour", Variant()), Variant(framework::Color::RGB(18, 52, 86, 0)));
}

TEST_F(SmartPreferencesTest, OnlyExactlyThreeColourEntriesReadAsAColour) {
    const auto dictionary = [](std::vector<std::pair<const char*, std::int64_t>> entries) {
        std::vector<std::shared_ptr<CFType>> keys;
        std::vector<std::shared_ptr<CFType>> values;
        for (const auto& [key, value] : entries) {
            keys.push_back(CoreFoundation::MakeCFString(key));
            values.push_back(CoreFoundation::MakeCFNumber(value));
        }
        return std::make_shared<CoreFoundation::CFDictionary>(keys, values);
    };
    // The dictionaries are planted in their stored form, because setting a colour could not
    // produce the last two. A fourth entry, or an x where b should be, makes the value read as an
    // ordinary dictionary.
    prefs.SetCFValue("three", dictionary({{"r", 1}, {"g", 2}, {"b", 3}}));
    prefs.SetCFValue("four", dictionary({{"r", 1}, {"g", 2}, {"b", 3}, {"a", 4}}));
    prefs.SetCFValue("other", dictionary({{"r", 1}, {"g", 2}, {"x", 3}}));
    EXPECT_EQ(prefs.Value("three", Variant()), Variant(framework::Color::RGB(1, 2, 3)));
    EXPECT_TRUE(prefs.Value("four", Variant()).DictionaryValue());
    EXPECT_TRUE(prefs.Value("other", Variant()).DictionaryValue());
    EXPECT_FALSE(prefs.Dirty()) << "CFValue's assignment does not mark the settings changed";
}

TEST_F(SmartPreferencesTest, KindsWithoutAStoredFormAreRefusedAndNothingIsWritten) {
    // These kinds fail with a RuntimeException, while the framework dictionary and the CFNull
    // below fail with an IllegalCastException.
    const std::pair<const char*, Variant> refused[] = {
        {"nil", Variant()},
        {"date", Variant(framework::Date())},
        {"bytes", Variant(framework::MemoryBlock(4))},
        {"array", Variant(framework::VariantArray{1, 2})},
    };
    for (const auto& [key, value] : refused) {
        EXPECT_THROW(prefs.SetValue(key, value), framework::RuntimeException) << key;
    }
    EXPECT_THROW(prefs.SetValue("dictionary", Variant(std::make_shared<framework::Dictionary>())),
                 framework::IllegalCastException);
    EXPECT_THROW(
        prefs.SetValue("null", Variant(std::static_pointer_cast<CFType>(
                                   std::make_shared<CoreFoundation::CFNull>(nullptr, false)))),
        framework::IllegalCastException);
    // The bytes FF and FE cannot occur in UTF-8, so this text has no valid string form.
    EXPECT_THROW(prefs.SetValue("bad text", std::string("\xff\xfe")), framework::RuntimeException);
    // With true as the third argument the default is written for an absent key, and a nil default
    // cannot be stored.
    EXPECT_THROW(prefs.Value("absent", Variant(), true), framework::RuntimeException);
    // Each refusal must come before the store or the changed mark is touched, so after all of them
    // the domain is still empty.
    EXPECT_TRUE(prefs.Keys().empty());
    EXPECT_FALSE(prefs.Dirty());
}

TEST_F(SmartPreferencesTest, WritesOnlyWhatChanged) {
    prefs.SetValue("width", 300);
    EXPECT_TRUE(prefs.Dirty());
    prefs.Sync(false);
    EXPECT_FALSE(prefs.Dirty());
    // The 300 set as a plain int was stored with 64 bits, so the wider Variant equals it and
    // nothing is marked.
    prefs.SetValue("width", std::int64_t{300});
    EXPECT_FALSE(prefs.Dirty()) << "the stored value is equal";
    prefs.SetValue("width", 301);
    EXPECT_TRUE(prefs.Dirty());
}

TEST_F(SmartPreferencesTest, AbsentKeyAnswersTheDefault) {
    EXPECT_EQ(prefs.Value("absent", 7), Variant(7));
    EXPECT_FALSE(prefs.Dirty());
    EXPECT_FALSE(prefs.HasKey("absent"));
    // The third argument asks for the default to be stored as well, so this read creates the key
    // and marks the settings changed, unlike the read above.
    EXPECT_EQ(prefs.Value("written", 8, true), Variant(8));
    EXPECT_TRUE(prefs.Dirty());
    EXPECT_TRUE(prefs.HasKey("written"));
    EXPECT_EQ(prefs.Keys(), std::vector<std::string>{"written"});
}

TEST_F(SmartPreferencesTest, AnOnOffSettingThatHoldsNoBooleanCountsAsMissing) {
    const auto text = [](const char* t) { return CoreFoundation::MakeCFString(t); };
    // Numbers and texts that look like an answer, such as 1 or "YES", are not converted.
    const std::pair<const char*, std::shared_ptr<CFType>> notBooleans[] = {
        {"text no", text("no")},
        {"text YES", text("YES")},
        {"text 1", text("1")},
        {"integer 0", CoreFoundation::MakeCFNumber(std::int64_t{0})},
        {"integer 1", CoreFoundation::MakeCFNumber(std::int64_t{1})},
        {"real", CoreFoundation::MakeCFNumber(0.5)},
        {"dictionary", std::make_shared<CoreFoundation::CFDictionary>(
                           std::vector<std::shared_ptr<CFType>>{text("on")},
                           std::vector<std::shared_ptr<CFType>>{text("off")})},
        {"array", std::make_shared<CoreFoundation::CFArray>(
                      std::vector<std::shared_ptr<CFType>>{CoreFoundation::MakeCFBoolean(true)})},
    };
    // Both defaults are needed. With true alone, an integer 1 wrongly read as true would go
    // unnoticed.
    for (const bool byDefault : {true, false}) {
        SCOPED_TRACE(byDefault);
        EXPECT_EQ(prefs.BooleanValue("Switch", byDefault), byDefault) << "absent";
        EXPECT_FALSE(prefs.HasKey("Switch")) << "the default is not written back";
        for (const auto& [what, stored] : notBooleans) {
            prefs.SetCFValue("Switch", stored);
            EXPECT_EQ(prefs.BooleanValue("Switch", byDefault), byDefault) << what;
        }
        // A real boolean wins over either default.
        for (const bool on : {true, false}) {
            prefs.SetValue("Switch", on);
            EXPECT_EQ(prefs.BooleanValue("Switch", byDefault), on);
        }
        // The second pass starts with the key absent again, as its first two checks expect.
        prefs.Remove("Switch");
    }
}

TEST_F(SmartPreferencesTest, SyncTouchesTheStoreOnlyWhenForcedOrChanged) {
    // A write that does not mark the settings changed leaves something for a synchronisation.
    prefs.SetCFValue("pending", CoreFoundation::MakeCFString("value"));
    // The failure serves as a probe: a line in the log proves that the store was asked to write.
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    prefs.Sync(false);
    EXPECT_TRUE(log.Lines().empty()) << "nothing changed, so the store was not asked";
    prefs.Sync(true);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{kSyncFailed});
}

TEST_F(SmartPreferencesTest, FailedSyncKeepsTheChangesForTheNextOne) {
    prefs.SetValue("kept", "yes");
    // The failure is switched on after the value was set, so only the synchronisation meets it.
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    prefs.Sync(false);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{kSyncFailed});
    EXPECT_TRUE(prefs.Dirty());
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
    // No value is set again before this call. It writes because the failed attempt left the
    // changed mark standing.
    prefs.Sync(false);
    EXPECT_FALSE(prefs.Dirty());
    EXPECT_EQ(OnDisk("kept")->VariantValue(), Variant("yes"));
}

TEST_F(SmartPreferencesTest, RemoveMarksChangedAndRemoveAllEmptiesTheDomain) {
    // Removing marks the settings changed without looking whether the key was there.
    prefs.Remove("absent");
    EXPECT_TRUE(prefs.Dirty());
    prefs.SetValue("a", 1);
    prefs.SetValue("b", 2);
    prefs.Sync(false);
    prefs.Remove("a");
    EXPECT_FALSE(prefs.HasKey("a"));
    // Both keys are in the file at this point, since the removal of "a" was not synchronised.
    // RemoveAll brings the file up to date by itself: no Sync follows, and the keys are still gone
    // after the reset.
    prefs.RemoveAll();
    EXPECT_FALSE(prefs.Dirty());
    _CFPreferencesResetForTests();
    EXPECT_TRUE(prefs.Keys().empty());
}

TEST(SmartPreferencesLifetimeTest, GoingAwayWritesWaitingChangesAndNeverThrows) {
    // The checker is declared first and so destroyed last, after the settings, the log capture and
    // the store root.
    CFLiveObjectsChecker check;
    TemporaryStoreRoot root;
    framework::DebugLogCapture log;
    {
        // The inner scope ends the object's life inside the test, which a member of the fixture
        // could not do. Its destructor has to write, as Sync is not called.
        SmartPreferences prefs;
        prefs.SetValue("saved", 1);
    }
    _CFPreferencesResetForTests();
    // The store was reset and this is a new object, so the key can only come from the file.
    EXPECT_TRUE(SmartPreferences().HasKey("saved"));

    {
        SmartPreferences prefs;
        prefs.SetValue("lost", 2);
        // The write that fails is the one made as the scope ends. The destructor may only log it,
        // since an exception leaving a destructor would normally end the program.
        _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>{kSyncFailed});
}

} // namespace
