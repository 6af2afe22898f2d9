/*
 * Drives a PrefsRoot, the loaded copy of one preference domain, and checks what each change writes
 * to the store, in which order, and what memory holds afterwards. A typical test seeds the domain,
 * loads it through a store that records its calls, makes a change, and compares the recorded
 * calls, the stored values and the loaded tree. A change inside a container names the top-level
 * key it belongs to, since the store takes whole top-level values. Dirty, the journal read by
 * TakeChanges and the owner's flush count show whether a change is pending, where it happened and
 * whether a Sync recorded it. Other writers are imitated by going past the recording store, either
 * through DomainStore::System() or by replacing the file.
 */
#include "PrefsRootTestSupport.h"
#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFNull.h"
#include "framework/DebugLogCapture.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFPropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>

namespace {

using CoreFoundation::CFMutableArray;
using CoreFoundation::CFMutableDictionary;
using Location = PrefsID::Location;
using Calls = std::vector<std::string>;

// Built on first use and kept for the whole run, so the tests that call it share one object and
// may hold references to it.
const PrefsID& Domain() {
    static const PrefsID id("com.example.App", Location::User, "/unused");
    return id;
}

// The cast gives a null pointer when the value has another type, so a test that dereferences the
// result relies on what it seeded. Mutable containers are asked for because the result is often
// passed back to the root as the container to change.
template <class T> std::shared_ptr<T> At(const PrefsRoot& root, const std::string& key) {
    return std::dynamic_pointer_cast<T>(
        root.CFValue(Str(key), CoreFoundation::kMutableContainersAndLeaves));
}

// The containers are changed directly here, not through the root's methods. Such changes stay in
// memory: they cause no store call and no dirty mark.
TEST_F(PrefsRootTest, LoadsEveryKeyWithMutableContainersAndSharedImmutableLeaves) {
    Seed(Domain(), {{"list", Arr({Str("a"), Str("b")})},
                    {"nested", Dict({{"inner", Dict({{"leaf", Str("v")}})}})},
                    {"text", Str("t")}});
    const auto root = Load(Domain());
    EXPECT_EQ(root->Count(), 3);
    const auto inner = std::dynamic_pointer_cast<CFMutableDictionary>(
        At<CFMutableDictionary>(*root, "nested")->CFValue(Str("inner"), 2));
    ASSERT_TRUE(inner);
    inner->SetCFValue(Str("leaf"), Str("changed in memory"));
    At<CFMutableArray>(*root, "list")->Append(Str("c"));
    EXPECT_TRUE(store->calls.empty());
    // Had loading handed out the store's own containers, the two edits above would show up in
    // these stored values.
    EXPECT_TRUE(Stored(Domain(), "list")->Equals(Arr({Str("a"), Str("b")})));
    EXPECT_TRUE(Stored(Domain(), "nested")->Equals(Dict({{"inner", Dict({{"leaf", Str("v")}})}})));
    EXPECT_FALSE(root->Dirty());

    // A leaf cannot change in place, so the loaded domain shares it with the store.
    const auto text = root->CFValue(Str("text"), CoreFoundation::kImmutable);
    EXPECT_EQ(_CFIsMutable(text->Reference()), 0);
    EXPECT_EQ(text->Reference(), Stored(Domain(), "text")->Reference());
}

// The same domain is loaded twice, once in a single read and once key by key, and both results
// must be equal. Four keys are stored but three are loaded, because the top-level null is left
// out.
TEST_F(PrefsRootTest, LoadsInOneReadWhatAReadKeyByKeyLoads) {
    // A key cut in the middle of an emoji (a lone surrogate, as UTF-8 text), a null at the top,
    // which reads as absent, and one inside a value, which stays.
    const std::string halfCharacter = "tag\xED\xA0\xBD";
    const CFTypePtr values[] = {
        Str("v"), std::make_shared<CoreFoundation::CFNull>(nullptr, false),
        Arr({std::make_shared<CoreFoundation::CFNull>(nullptr, false), Str("x")}),
        std::make_shared<CoreFoundation::CFData>(framework::MemoryBlock::FromString("ab"))};
    const std::string keys[] = {halfCharacter, "null", "list", "data"};
    const auto domain = Str(Domain().FullID());
    // Written straight through CFPreferences, past the recording store, so that the calls checked
    // below come from the loads alone.
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        CFPreferencesSetValue(static_cast<CFStringRef>(Str(keys[i])->Reference()),
                              values[i]->Reference(), static_cast<CFStringRef>(domain->Reference()),
                              kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    }
    // Synchronised before the reset, so that the loads below get the values from the saved domain
    // and not from what the calls above left in memory.
    ASSERT_TRUE(DomainStore::System()->SyncForApp(Domain().FullID(), false));
    _CFPreferencesResetForTests();

    // The constructor itself does the loading. It is called directly because the helper Load
    // leaves the list of calls empty, and here the call made by loading is what counts.
    const auto root = std::make_shared<PrefsRoot>(Domain(), store);
    EXPECT_EQ(store->calls, Calls{"read all"});
    store->readsKeyByKey = true;
    const auto byKey = std::make_shared<PrefsRoot>(Domain(), store);
    EXPECT_TRUE(root->Equals(byKey));
    EXPECT_EQ(root->Count(), 3);
    EXPECT_FALSE(root->HasKey(Str("null")));
    // The array was stored as null and "x", so a count of 2 shows that the inner null was kept.
    EXPECT_EQ(At<CFMutableArray>(*root, "list")->Count(), 2);

    // The key is found by its text and written back under the same key.
    ASSERT_TRUE(root->HasKey(Str(halfCharacter)));
    root->SetValue(root, halfCharacter, Str("w"), halfCharacter);
    EXPECT_TRUE(Stored(Domain(), halfCharacter)->Equals(Str("w")));
    // Still the four keys that were seeded. If the cut character had been changed on the way back,
    // the write would have added a fifth key beside the old one.
    EXPECT_EQ(DomainStore::System()->KeysForApp(Domain().FullID(), false).size(), 4u);
}

// The Sync succeeds, but the owner is flushed only when there was a change to record, and here
// there is none.
TEST_F(PrefsRootTest, EmptyDomainLoadsEmptyAndSyncsWithoutFlush) {
    const auto root = Load(Domain());
    EXPECT_EQ(root->Count(), 0);
    EXPECT_TRUE(root->Sync());
    EXPECT_EQ(owner.flushes, 0);
}

// Each change reaches the store at once, without waiting for Sync. The dirty mark stays all the
// same, because written to the store does not yet mean synchronised.
TEST_F(PrefsRootTest, TopLevelSetAndRemoveWriteThrough) {
    Seed(Domain(), {{"old", Str("x")}});
    const auto root = Load(Domain());
    root->SetCFValue(Str("new"), Num(5));
    EXPECT_TRUE(Stored(Domain(), "new")->Equals(Num(5)));
    root->Remove(Str("old"));
    EXPECT_FALSE(Stored(Domain(), "old"));
    // Setting null is a removal, and the store sees it as "remove new" rather than as a set.
    root->SetCFValue(Str("new"), nullptr);
    EXPECT_FALSE(Stored(Domain(), "new"));
    EXPECT_FALSE(root->HasKey(Str("new")));
    EXPECT_EQ(store->Writes(), (Calls{"set new", "remove old", "remove new"}));
    EXPECT_TRUE(root->Dirty());
}

// The key is checked before memory is touched; otherwise the loaded domain would hold an entry
// that the store never received.
TEST_F(PrefsRootTest, KeyThatIsNoStringChangesNothing) {
    const auto root = Load(Domain());
    EXPECT_THROW(root->SetCFValue(Num(1), Str("v")), framework::IllegalCastException);
    EXPECT_EQ(root->Count(), 0);
    EXPECT_TRUE(store->calls.empty());
}

// The steps run in order on one domain and each builds on the one before: the array goes from a,
// b, c to a, b, C, then z, a, b, C, then z, b, C. Moving a step changes the expected values of
// those after it.
TEST_F(PrefsRootTest, ChangeBelowTheTopRewritesTheWholeTopLevelValue) {
    Seed(Domain(), {{"K", Arr({Str("a"), Str("b"), Str("c")})},
                    {"D", Dict({{"x", Num(1)}, {"y", Num(2)}})},
                    {"other", Str("untouched")}});
    const auto root = Load(Domain());
    // Both containers are fetched once and used for all the steps, so they must stay part of the
    // loaded domain after each rewrite of their entry.
    const auto array = At<CFMutableArray>(*root, "K");
    const auto dictionary = At<CFMutableDictionary>(*root, "D");
    // The change is made inside the container, while rootKey names the top-level entry that has to
    // be rewritten and expected is that entry's whole new value.
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* rootKey;
        CFTypePtr expected;
    };
    const Step steps[] = {
        {"replace element", [&] { root->SetValue(array, 2, Str("C"), "K"); }, "K",
         Arr({Str("a"), Str("b"), Str("C")})},
        {"insert element", [&] { root->InsertElement(array, 0, Str("z"), "K"); }, "K",
         Arr({Str("z"), Str("a"), Str("b"), Str("C")})},
        {"remove element", [&] { root->RemoveArrayItem(array, 1, "K"); }, "K",
         Arr({Str("z"), Str("b"), Str("C")})},
        {"remove entry", [&] { root->RemoveDictItem(dictionary, "x", "D"); }, "D",
         Dict({{"y", Num(2)}})},
        {"set entry", [&] { root->SetValue(dictionary, "w", Num(3), "D"); }, "D",
         Dict({{"y", Num(2)}, {"w", Num(3)}})},
        {"rename entry", [&] { root->Rename(dictionary, "w", "v", "D"); }, "D",
         Dict({{"y", Num(2)}, {"v", Num(3)}})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        store->Clear();
        step.change();
        // Each step costs one removal and one set of its own top-level key, in this order, and no
        // call for any other key.
        EXPECT_EQ(store->Writes(), (Calls{std::string("remove ") + step.rootKey,
                                          std::string("set ") + step.rootKey}));
        EXPECT_TRUE(Stored(Domain(), step.rootKey)->Equals(step.expected));
    }
    EXPECT_TRUE(Stored(Domain(), "other")->Equals(Str("untouched")));
}

// Many changes inside the same entries (a paste of many entries into a dictionary) write each
// entry once, after them, also when they end in a failure.
TEST_F(PrefsRootTest, ChangesWrittenEachEntryOnceWriteEachAfterThem) {
    Seed(Domain(), {{"K", Arr({Str("a")})}, {"D", Dict({{"x", Num(1)}})}});
    const auto root = Load(Domain());
    const auto array = At<CFMutableArray>(*root, "K");
    const auto dictionary = At<CFMutableDictionary>(*root, "D");
    store->Clear();
    // Inside the callback memory changes at once while the rewrites wait until it ends. Six
    // changes in two entries therefore cost two rewrites instead of six.
    root->WritingEachEntryOnce([&] {
        for (int i = 0; i < 3; ++i) {
            root->SetValue(dictionary, "k" + std::to_string(i), Num(i), "D");
            root->InsertElement(array, 0, Num(i), "K");
            EXPECT_TRUE(store->Writes().empty()) << "not yet";
        }
    });
    EXPECT_EQ(store->Writes(), (Calls{"remove D", "set D", "remove K", "set K"}));
    EXPECT_TRUE(
        Stored(Domain(), "D")
            ->Equals(Dict({{"x", Num(1)}, {"k0", Num(0)}, {"k1", Num(1)}, {"k2", Num(2)}})));
    // Each element is inserted at index 0 and pushes the earlier ones back, so inserting 0, 1, 2
    // before "a" gives 2, 1, 0, "a".
    EXPECT_TRUE(Stored(Domain(), "K")->Equals(Arr({Num(2), Num(1), Num(0), Str("a")})));
    // Each entry was changed three times but is named once.
    EXPECT_EQ(root->TakeShownChanges().keys, (std::vector<std::string>{"D", "K"}));

    store->Clear();
    // The first change is already in memory when the second one throws. It must still be written,
    // or memory and store would differ from then on; the exception then goes on to the caller.
    EXPECT_THROW(root->WritingEachEntryOnce([&] {
        root->SetValue(dictionary, "late", Num(9), "D");
        // The type of the empty pointer picks the overload for dictionaries, and its being null
        // makes the call fail.
        root->SetValue(std::shared_ptr<CFMutableDictionary>(), "none", Num(0), "D");
    }),
                 framework::NilObjectException);
    EXPECT_EQ(store->Writes(), (Calls{"remove D", "set D"}));
    EXPECT_TRUE(Stored(Domain(), "D")
                    ->Equals(Dict({{"x", Num(1)},
                                   {"k0", Num(0)},
                                   {"k1", Num(1)},
                                   {"k2", Num(2)},
                                   {"late", Num(9)}})));
}

// Top-level values set among such changes (a paste of many entries at the top level) reach the
// store in one write after them, before the entries changed inside; a removal is written at once
// and stays removed.
TEST_F(PrefsRootTest, TopLevelValuesSetWhileWritingEachEntryOnceGoInOneWrite) {
    Seed(Domain(), {{"D", Dict({{"x", Num(1)}})}, {"gone", Str("g")}});
    const auto root = Load(Domain());
    store->Clear();
    root->WritingEachEntryOnce([&] {
        root->SetCFValue(Str("A"), Str("a"));
        // B is set twice before anything is written, so only the later value, "b2", may reach the
        // store.
        root->SetCFValue(Str("B"), Str("b"));
        root->SetCFValue(Str("B"), Str("b2"));
        // The removal has to cancel the waiting value as well. If it only removed the key from the
        // store, the joint write at the end would bring "d" back.
        root->SetCFValue(Str("dropped"), Str("d"));
        root->SetCFValue(Str("dropped"), nullptr);
        // N is set as a whole and then changed inside, so it needs its own rewrite after the joint
        // write; that is how the store ends up with inner = 2.
        root->SetCFValue(Str("N"), Dict({}));
        root->SetValue(At<CFMutableDictionary>(*root, "N"), "inner", Num(2), "N");
        root->Remove(Str("gone"));
        EXPECT_EQ(store->Writes(), (Calls{"remove dropped", "remove gone"})) << "not yet";
    });
    EXPECT_EQ(store->Writes(),
              (Calls{"remove dropped", "remove gone", "setMultiple", "remove N", "set N"}));
    EXPECT_TRUE(Stored(Domain(), "A")->Equals(Str("a")));
    EXPECT_TRUE(Stored(Domain(), "B")->Equals(Str("b2")));
    EXPECT_TRUE(Stored(Domain(), "N")->Equals(Dict({{"inner", Num(2)}})));
    EXPECT_FALSE(Stored(Domain(), "dropped"));
    EXPECT_FALSE(Stored(Domain(), "gone"));
    // After the Sync and the reset the values are read again from what was saved, which shows that
    // the joint write and the removal both lasted.
    EXPECT_TRUE(root->Sync());
    _CFPreferencesResetForTests();
    EXPECT_TRUE(Stored(Domain(), "B")->Equals(Str("b2")));
    EXPECT_FALSE(Stored(Domain(), "dropped"));
}

// A nested change can make a top-level value that the store refuses (here one pasted so deep that
// no file can hold it). Its rewrite removes the key first, yet the key must keep its stored value
// and Sync must say that saving failed.
TEST_F(PrefsRootTest, ANestedChangeTheStoreRefusesNeverCostsTheTopLevelValue) {
    Seed(Domain(), {{"K", Arr({Str("a")})}, {"other", Str("o")}});
    const auto root = Load(Domain());
    CFTypePtr deep = Str("leaf");
    // Each round wraps the value in one more array, which makes 600 levels around the leaf.
    for (int level = 0; level < 600; ++level) {
        deep = Arr({deep});
    }
    const framework::DebugLogCapture log;
    root->InsertElement(At<CFMutableArray>(*root, "K"), 0, deep, "K");
    // Both calls are made and recorded even though the set is refused; whether the old value
    // survived is checked below.
    EXPECT_EQ(store->Writes(), (Calls{"remove K", "set K"}));
    // The change call itself does not throw, so this Sync is where the caller learns of the
    // refusal. The dirty mark stays because nothing was saved.
    EXPECT_FALSE(root->Sync());
    EXPECT_TRUE(root->Dirty());
    // The first pass looks at the store as the refused change left it. Its Sync and reset then
    // make the second pass read the saved file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in the store" : "in the file");
        const CFTypePtr stored = Stored(Domain(), "K");
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->Equals(Arr({Str("a")})));
        // The refusal is reported by one Sync only; this one succeeds, with the old value still in
        // place.
        EXPECT_TRUE(root->Sync());
        _CFPreferencesResetForTests();
    }
}

// With the domain as container, the changed key is itself a top-level key, so it is written
// directly and the usual removal and set of a surrounding value falls away.
TEST_F(PrefsRootTest, TheDomainItselfAsContainerWritesOnlyTheTopLevelKey) {
    Seed(Domain(), {{"A", Str("a")}, {"B", Str("b")}});
    const auto root = Load(Domain());
    // Any wrapper of the loaded dictionary counts as the domain itself.
    const auto sameObject = std::dynamic_pointer_cast<CFMutableDictionary>(
        CoreFoundation::CFType::NewObject(root->Reference(), false, 2));
    root->RemoveDictItem(root, "A", "A");
    root->SetValue(sameObject, "C", Str("c"), "C");
    // The new key is set before the old one is removed, so at no moment is the value missing from
    // the store under both names.
    root->Rename(root, "C", "D", "C");
    EXPECT_EQ(store->Writes(), (Calls{"remove A", "set C", "set D", "remove C"}));
    EXPECT_FALSE(Stored(Domain(), "C"));
    EXPECT_TRUE(Stored(Domain(), "D")->Equals(Str("c")));
    EXPECT_TRUE(root->HasKey(Str("D")));
    EXPECT_FALSE(root->HasKey(Str("C")));
}

// A rename sets the new name and then removes the old one. With equal names the removal would
// delete the value just set, so the call must do nothing, both at the top level and inside a
// container.
TEST_F(PrefsRootTest, RenameToItselfChangesNothing) {
    Seed(Domain(), {{"A", Str("a")}, {"D", Dict({{"x", Num(1)}})}});
    const auto root = Load(Domain());
    root->Rename(root, "A", "A", "A");
    root->Rename(At<CFMutableDictionary>(*root, "D"), "x", "x", "D");
    EXPECT_TRUE(store->calls.empty());
    EXPECT_FALSE(root->Dirty());
    EXPECT_TRUE(root->CFValue(Str("A"), 0)->Equals(Str("a")));
    EXPECT_TRUE(Stored(Domain(), "A")->Equals(Str("a")));
    EXPECT_TRUE(Stored(Domain(), "D")->Equals(Dict({{"x", Num(1)}})));
}

// Container and index are checked before memory, store and dirty mark are touched, so a failed
// call leaves nothing to undo.
TEST_F(PrefsRootTest, BadContainersFailBeforeAnythingChanges) {
    Seed(Domain(), {{"K", Arr({Str("a")})}});
    const auto root = Load(Domain());
    const auto array = At<CFMutableArray>(*root, "K");
    // The array has one element, at index 0. Index 1 is already outside for a set, and an
    // insertion at 2 would leave a gap.
    EXPECT_THROW(root->SetValue(array, 1, Str("x"), "K"), framework::OutOfBoundsException);
    EXPECT_THROW(root->RemoveArrayItem(array, -1, "K"), framework::OutOfBoundsException);
    EXPECT_THROW(root->InsertElement(array, 2, Str("x"), "K"), framework::OutOfBoundsException);
    EXPECT_THROW(root->SetValue(std::shared_ptr<CFMutableArray>(), 0, Str("x"), "K"),
                 framework::NilObjectException);
    EXPECT_THROW(root->RemoveDictItem(nullptr, "x", "K"), framework::NilObjectException);
    EXPECT_TRUE(store->calls.empty());
    EXPECT_FALSE(root->Dirty());
}

TEST_F(PrefsRootTest, ReloadWritesNothingAndSeesOtherWriters) {
    Seed(Domain(), {{"A", Str("a")}});
    const auto root = Load(Domain());
    // Goes past the recording store, so it does not appear among the writes, and the loaded domain
    // knows nothing of it until the reload.
    DomainStore::System()->SetValueForApp("B", Domain().FullID(), false,
                                          CoreFoundation::MakeCFString("from elsewhere"));
    root->Reload();
    EXPECT_TRUE(store->Writes().empty());
    EXPECT_TRUE(root->HasKey(Str("B")));
    // Taking in another writer's key is not a change of its own, so there is nothing to save
    // afterwards.
    EXPECT_FALSE(root->Dirty());
}

// The first Sync has a change to record, so it flushes the owner and clears the dirty mark. The
// second still synchronises the store, to read back what others wrote, but does not flush again.
TEST_F(PrefsRootTest, SuccessfulSyncRecordsTheWriteOnce) {
    const auto root = Load(Domain());
    root->SetCFValue(Str("A"), Str("a"));
    EXPECT_TRUE(root->Sync());
    EXPECT_EQ(owner.flushes, 1);
    EXPECT_FALSE(root->Dirty());
    EXPECT_TRUE(root->Sync());
    EXPECT_EQ(owner.flushes, 1);
    EXPECT_EQ(store->Writes(), (Calls{"set A", "sync", "sync"}));
}

// A failed Sync keeps the change pending: the flush is left out and the dirty mark stays, so a
// later Sync can finish the work. The global domain is tried too because its full ID, used in the
// log line, does not come from a bundle identifier.
TEST_F(PrefsRootTest, FailedSyncLogsAndKeepsTheDirtyMark) {
    const PrefsID global("", Location::User, "");
    for (const PrefsID* id : {&Domain(), &global}) {
        SCOPED_TRACE(id->FullID());
        // A new capture for each round, so that each sees its own single line.
        framework::DebugLogCapture log;
        const auto root = Load(*id);
        root->SetCFValue(Str("A"), Str("a"));
        _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
        EXPECT_FALSE(root->Sync());
        EXPECT_EQ(log.Lines(), Calls{"Prefs Sync failed for " + id->FullID()});
        EXPECT_TRUE(root->Dirty());
        EXPECT_EQ(owner.flushes, 0);
        // With the failure switched off, the next Sync saves the same change without its being
        // made again.
        _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
        EXPECT_TRUE(root->Sync());
        EXPECT_EQ(owner.flushes, 1);
        // The owner is shared by both rounds, and the second one expects to start from 0.
        owner.flushes = 0;
    }
}

TEST_F(PrefsRootTest, ReplaceAllKeysSettingMakesTheStoreHoldExactlyTheLoadedKeys) {
    Seed(Domain(), {{"A", Str("a")}});
    const auto root = Load(Domain());
    // This key is in the store but not in the loaded domain, so it is the one that replacing all
    // keys would lose.
    DomainStore::System()->SetValueForApp("added by another", Domain().FullID(), false,
                                          CoreFoundation::MakeCFString("x"));
    owner.prefs.SetValue(PrefsRoot::kReplaceAllKeysSetting, true);
    // Nothing written: the synchronise only reads back, and the other writer's key survives.
    EXPECT_TRUE(root->Sync());
    EXPECT_EQ(store->Writes(), Calls{"sync"});
    EXPECT_EQ(DomainStore::System()->KeysForApp(Domain().FullID(), false),
              (Calls{"A", "added by another"}));

    // The setting takes effect only when there is a change to save, so one is made here. The calls
    // are cleared after it to keep its own "set B" out of the list.
    root->SetCFValue(Str("B"), Str("b"));
    store->Clear();
    EXPECT_TRUE(root->Sync());
    // The store is emptied and filled from the loaded A and B before it is synchronised, so the
    // other writer's key is gone.
    EXPECT_EQ(store->Writes(), (Calls{"removeAll", "setMultiple", "sync"}));
    EXPECT_EQ(owner.flushes, 1);
    EXPECT_EQ(DomainStore::System()->KeysForApp(Domain().FullID(), false), (Calls{"A", "B"}));

    // A setting that is no Boolean is off, as by default: the text "1" and a dictionary too.
    for (const CFTypePtr& setting : {Str("1"), CFTypePtr(Dict({{"on", Num(1)}}))}) {
        // A new change in each round, because without one Sync would not replace the keys even
        // with the setting on, and the check would prove nothing.
        root->SetCFValue(Str("C"), Str("c"));
        owner.prefs.SetCFValue(PrefsRoot::kReplaceAllKeysSetting, setting);
        store->Clear();
        EXPECT_TRUE(root->Sync());
        EXPECT_EQ(store->Writes(), Calls{"sync"});
    }
}

// The flag for the host scope has to go along with each store call. A single call without it would
// read or change the user's domain of the same name.
TEST_F(PrefsRootTest, HostDomainUsesTheAllUsersScopeForEveryCall) {
    const PrefsID host("com.example.App", Location::Host, "");
    // Constructed directly so that the read made by loading is among the calls checked as well.
    const auto root = std::make_shared<PrefsRoot>(host, store);
    root->SetCFValue(Str("K"), Arr({Str("a")}));
    root->SetValue(At<CFMutableArray>(*root, "K"), 0, Str("b"), "K");
    // Switched on so that the Sync also goes through the calls that empty and refill the store.
    owner.prefs.SetValue(PrefsRoot::kReplaceAllKeysSetting, true);
    EXPECT_TRUE(root->Sync());
    root->ReplaceAllValues(Dict({{"Z", Num(1)}}));
    // Without this check the loop below would pass when no call was recorded.
    ASSERT_FALSE(store->hostFlags.empty());
    for (std::size_t i = 0; i < store->calls.size(); ++i) {
        // Both lists grow together, so index i means the same call in each.
        EXPECT_TRUE(store->hostFlags[i]) << store->calls[i];
    }
    EXPECT_FALSE(Stored(Domain(), "Z")) << "the user's domain of the same name is untouched";
    EXPECT_TRUE(Stored(host, "Z"));
}

TEST_F(PrefsRootTest, ReplaceAllValuesMakesStoreAndMemoryEqualTheSnapshot) {
    Seed(Domain(), {{"A", Str("a")}, {"B", Str("b")}});
    const auto root = Load(Domain());
    // A is not in the snapshot and disappears, B gets a new value and C is added. Memory has to
    // follow the store in all three.
    root->ReplaceAllValues(Dict({{"B", Str("b2")}, {"C", Num(3)}}));
    EXPECT_EQ(store->Writes(), Calls{"replaceAll"}) << "one write, never an empty domain between";
    EXPECT_FALSE(Stored(Domain(), "A"));
    EXPECT_TRUE(Stored(Domain(), "B")->Equals(Str("b2")));
    EXPECT_TRUE(root->Equals(Dict({{"B", Str("b2")}, {"C", Num(3)}})));
    EXPECT_TRUE(root->Dirty());

    // A null snapshot is refused and not read as an empty one, which would remove both entries.
    EXPECT_THROW(root->ReplaceAllValues(nullptr), framework::NilObjectException);
    EXPECT_EQ(DomainStore::System()->KeysForApp(Domain().FullID(), false).size(), 2u)
        << "a missing snapshot never empties the domain";
}

TEST_F(PrefsRootTest, TheJournalNamesEveryTopLevelKeyAChangeWroteAndAllAfterAReload) {
    Seed(Domain(), {{"top", Str("t")}, {"nested", Dict({{"inner", Arr({Str("a")})}})}});
    const auto root = Load(Domain());
    // Taking the changes also empties the journal, which is why the second call finds nothing.
    EXPECT_TRUE(root->TakeChanges().all) << "loading is a reload";
    EXPECT_TRUE(root->TakeChanges().Empty());

    const auto inner = std::dynamic_pointer_cast<CFMutableArray>(
        At<CFMutableDictionary>(*root, "nested")->CFValue(Str("inner"), 2));
    // The array lies inside a dictionary, yet the journal names the top-level key, since that is
    // the entry that was rewritten.
    root->InsertElement(inner, 0, Str("z"), "nested");
    root->SetCFValue(Str("new"), Num(1));
    // A rename touches two entries, so both names are recorded. The empty last argument does no
    // harm: with the domain as container the keys come from the rename itself.
    root->Rename(root, "top", "renamed", "");
    auto changes = root->TakeChanges();
    EXPECT_FALSE(changes.all);
    EXPECT_EQ(changes.keys, (std::vector<std::string>{"nested", "new", "renamed", "top"}));

    root->Reload();
    EXPECT_TRUE(root->TakeChanges().all);
    // Closing removes all entries from memory without naming them one by one, so it counts as a
    // change of everything, like a reload.
    root->Close();
    EXPECT_TRUE(root->TakeChanges().all);
}

// A place is the chain of keys and indexes from the top-level key down to the value: the first
// element of the list under "L" in "d" is "d", "L", 0.
TEST_F(PrefsRootTest, TheJournalNamesThePlaceOfEveryChangeByItsChainOfKeys) {
    Seed(Domain(), {{"d", Dict({{"x", Num(1)}, {"L", Arr({Str("a"), Dict({{"k", Num(2)}})})}})},
                    {"top", Str("t")}});
    const auto root = Load(Domain());
    // Drops the mark for everything that loading left behind, so that the first case starts with
    // an empty journal.
    root->TakeChanges();
    const auto d = At<CFMutableDictionary>(*root, "d");
    const auto list = std::dynamic_pointer_cast<CFMutableArray>(
        d->CFValue(Str("L"), CoreFoundation::kMutableContainers));
    const auto inner = std::dynamic_pointer_cast<CFMutableDictionary>(
        CoreFoundation::CFValue(*list, 1, CoreFoundation::kMutableContainers));
    // This dictionary was never put into the domain, so no chain of keys leads to it and the
    // journal can only name the whole entry "d".
    const auto stranger = std::make_shared<CFMutableDictionary>();
    using Places = std::vector<KeyChain>;
    const std::string s = "d";
    // The cases share one domain and depend on their order: the key "k" is removed while its
    // dictionary is still at index 1, before the insertion moves it. Insertions and removals name
    // the array and not an index, because they shift the elements behind them.
    const struct {
        const char* what;
        std::function<void()> change;
        Places places;
    } cases[] = {
        {"a value set", [&] { root->SetValue(d, "x", Num(5), "d"); }, Places{{s, "x"}}},
        {"an element set", [&] { root->SetValue(list, 0, Str("b"), "d"); },
         Places{{s, "L", std::int64_t{0}}}},
        {"a key inside an element removed", [&] { root->RemoveDictItem(inner, "k", "d"); },
         Places{{s, "L", std::int64_t{1}, "k"}}},
        {"an element inserted: the array", [&] { root->InsertElement(list, 0, Num(0), "d"); },
         Places{{s, "L"}}},
        {"an element removed: the array", [&] { root->RemoveArrayItem(list, 0, "d"); },
         Places{{s, "L"}}},
        {"a rename: both keys", [&] { root->Rename(d, "x", "y", "d"); },
         Places{{s, "x"}, {s, "y"}}},
        {"a top-level rename", [&] { root->Rename(root, "top", "t2", ""); },
         Places{{std::string("t2")}, {std::string("top")}}},
        {"a container not in the entry: the whole entry",
         [&] { root->SetValue(stranger, "z", Num(1), "d"); }, Places{{s}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        auto places = root->TakeChanges().places;
        // The expected places are listed in sorted order, such as "t2" before "top", so the order
        // in which they were recorded plays no part.
        std::sort(places.begin(), places.end());
        EXPECT_EQ(places, c.places);
    }
}

// Writes the domain's file as another program would: these entries and no others.
void WriteAsAnotherProgram(const std::filesystem::path& file, const CFTypePtr& values) {
    // A function with Create in its name hands over ownership, so the wrapper releases the data
    // when this function ends.
    const cf::Owned<CFDataRef> bytes(CFPropertyListCreateData(
        nullptr, values->Reference(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    // Truncating matters when the new content is shorter than the old, or a tail of the old file
    // would remain. The stream is a temporary that closes at the end of this statement, so the
    // file is complete when the function returns.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
               CFDataGetLength(bytes.get()));
}

// CatchUp tells whether something from outside was taken in. It is false right after loading and
// after the domain's own saved write, and true once for each change made by another program.
TEST_F(PrefsRootTest, CatchUpReloadsOnlyWhenAnotherProgramChangedTheDomain) {
    Seed(Domain(), {{"A", Str("a")}, {"N", Dict({{"x", Num(1)}})}});
    const std::filesystem::path file = folders.UserPreferences() / "com.example.App.plist";
    const auto root = Load(Domain());
    EXPECT_FALSE(root->CatchUp());
    root->SetCFValue(Str("A"), Str("mine"));
    ASSERT_TRUE(root->Sync());
    // Empties the journal so that the check after CatchUp shows whether that call added anything.
    root->TakeChanges();
    EXPECT_FALSE(root->CatchUp()) << "its own write is no change from outside";
    EXPECT_TRUE(root->TakeChanges().Empty());

    const auto theirs = Dict({{"A", Str("mine")}, {"N", Dict({{"x", Num(1)}, {"y", Num(2)}})}});
    WriteAsAnotherProgram(file, theirs);
    store->Clear();
    EXPECT_TRUE(root->CatchUp());
    EXPECT_TRUE(root->Equals(theirs));
    EXPECT_TRUE(std::dynamic_pointer_cast<CFMutableDictionary>(
        root->CFValue(Str("N"), CoreFoundation::kMutableContainers)))
        << "a container read again is mutable";
    EXPECT_TRUE(root->TakeChanges().all);
    EXPECT_TRUE(store->Writes().empty());
    // The first call has taken everything in, so there is no difference left to find.
    EXPECT_FALSE(root->CatchUp());

    // Taken in by a synchronise (the one after an edit) rather than by a catch-up.
    const auto later = Dict({{"A", Str("mine")}, {"B", Str("b")}});
    WriteAsAnotherProgram(file, later);
    // This Sync already brings the new file content into the store, but the loaded domain is still
    // the old one. CatchUp has to notice that difference although the file did not change again in
    // between.
    ASSERT_TRUE(root->Sync());
    EXPECT_TRUE(root->CatchUp());
    EXPECT_TRUE(root->Equals(later));
}

// The first argument lists the keys to restore and the second is the snapshot to take them from. A
// listed key that the snapshot lacks is removed: A and D are set, B goes, and C is left alone
// because it is not listed.
TEST_F(PrefsRootTest, PutBackWritesTheGivenEntriesAndLeavesEveryOther) {
    Seed(Domain(), {{"A", Str("a")}, {"B", Str("b")}, {"C", Str("c")}});
    const auto root = Load(Domain());
    // Present in the store but not in the loaded domain; PutBack must neither remove it nor bring
    // it into memory.
    DomainStore::System()->SetValueForApp("Other", Domain().FullID(), false,
                                          CoreFoundation::MakeCFString("theirs"));
    store->Clear();
    root->TakeChanges();

    // A missing snapshot is refused before any write. Read as an empty one, it would remove A.
    EXPECT_THROW(root->PutBack({"A"}, nullptr), framework::NilObjectException);
    EXPECT_TRUE(store->calls.empty());
    root->PutBack({"A", "B", "D"}, Dict({{"A", Str("a2")}, {"D", Dict({{"x", Num(1)}})}}));
    // The values to set go in one joint write, and the removal of B follows.
    EXPECT_EQ(store->Writes(), (Calls{"setMultiple", "remove B"}));
    EXPECT_TRUE(Stored(Domain(), "A")->Equals(Str("a2")));
    EXPECT_FALSE(Stored(Domain(), "B"));
    EXPECT_TRUE(Stored(Domain(), "C")->Equals(Str("c")));
    EXPECT_TRUE(Stored(Domain(), "D")->Equals(Dict({{"x", Num(1)}})));
    EXPECT_TRUE(Stored(Domain(), "Other")->Equals(Str("theirs")));
    EXPECT_TRUE(
        root->Equals(Dict({{"A", Str("a2")}, {"C", Str("c")}, {"D", Dict({{"x", Num(1)}})}})))
        << "the loaded domain changes the same entries and no others";
    EXPECT_TRUE(At<CFMutableDictionary>(*root, "D")) << "a container put back is mutable";
    EXPECT_EQ(root->TakeChanges().keys, (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_TRUE(root->Dirty());
}

// Places in nested containers, in runs of one container and out of them, are put back each into
// its own; a place whose container is not there stops everything before anything is written.
TEST_F(PrefsRootTest, PutBackReachesEachPlaceInItsOwnContainer) {
    Seed(Domain(), {{"D", Dict({{"a", Num(1)}, {"sub", Dict({{"x", Num(2)}})}})},
                    {"E", Dict({{"a", Num(3)}})},
                    {"L", Arr({Num(4), Num(5)})}});
    const auto root = Load(Domain());
    root->TakeChanges();
    // PlacedValue takes the bare reference, so the wrappers are held in variables that outlast
    // both calls to PutBack.
    const auto one = Str("one");
    const auto two = Str("two");
    const auto three = Str("three");
    // A null value removes the entry, as for x in "sub", and a number as the last step picks an
    // array element. The places in D come in two runs with E between them, so the code cannot
    // count on staying in one container.
    const std::vector<PrefsRoot::PlacedValue> places = {
        {KeyChain{"D", "a"}, one->Reference()},
        {KeyChain{"D", "b"}, two->Reference()},
        {KeyChain{"D", "sub", "x"}, nullptr},
        {KeyChain{"E", "a"}, two->Reference()},
        {KeyChain{"D", "c"}, three->Reference()},
        {KeyChain{"L", std::int64_t{1}}, one->Reference()},
        {KeyChain{"D", "sub", "y"}, three->Reference()},
    };
    store->Clear();
    std::vector<PrefsRoot::PlacedValue> leadingNowhere = places;
    // There is no "missing" in D, so this place has no container to go into. It comes last in the
    // list on purpose: none of the seven valid places before it may have been applied when the
    // call fails.
    leadingNowhere.push_back({KeyChain{"D", "missing", "z"}, one->Reference()});
    EXPECT_THROW(root->PutBack(leadingNowhere), framework::NilObjectException);
    EXPECT_TRUE(store->calls.empty());
    // Memory has to be unchanged too, not just the store, or the second PutBack would start from a
    // half-changed domain.
    EXPECT_TRUE(root->Equals(Dict({{"D", Dict({{"a", Num(1)}, {"sub", Dict({{"x", Num(2)}})}})},
                                   {"E", Dict({{"a", Num(3)}})},
                                   {"L", Arr({Num(4), Num(5)})}})));

    root->PutBack(places);
    // In "sub", x is removed and y is added, so y alone remains. In L only index 1 changes, and
    // the 4 before it stays.
    const auto expected = Dict({{"D", Dict({{"a", Str("one")},
                                            {"b", Str("two")},
                                            {"c", Str("three")},
                                            {"sub", Dict({{"y", Str("three")}})}})},
                                {"E", Dict({{"a", Str("two")}})},
                                {"L", Arr({Num(4), Str("one")})}});
    EXPECT_TRUE(root->Equals(expected));
    // Each changed entry must also be in the store, with the same value as in memory.
    for (const char* key : {"D", "E", "L"}) {
        EXPECT_TRUE(Stored(Domain(), key)->Equals(At<CoreFoundation::CFType>(*root, key))) << key;
    }
}

// Closing is no removal of entries: nothing is written, and the store keeps A although the loaded
// domain is empty.
TEST_F(PrefsRootTest, CloseEmptiesMemoryOnly) {
    Seed(Domain(), {{"A", Str("a")}});
    const auto root = Load(Domain());
    root->Close();
    EXPECT_EQ(root->Count(), 0);
    EXPECT_TRUE(store->calls.empty());
    EXPECT_TRUE(Stored(Domain(), "A"));
}

} // namespace

// The loaded domain is compared with the store first and read again only when they differ. The
// result says whether it was read again.
TEST_F(PrefsRootTest, ReloadIfChangedReadsAgainOnlyWhenTheStoreDiffers) {
    Seed(Domain(), {{"A", Str("a")}, {"N", Arr({Num(1)})}});
    const auto root = Load(Domain());
    const auto loadedN = [&] { return root->CFValue(Str("N"), CoreFoundation::kImmutable); };
    // The reference serves to compare identity: a reload would put a new copy of the array in its
    // place, while an unchanged domain keeps the same object.
    const CFTypeRef before = loadedN()->Reference();
    EXPECT_FALSE(root->ReloadIfChanged());
    EXPECT_EQ(loadedN()->Reference(), before) << "nothing was copied";

    // Writes past the recording store, as another writer would. A null value stays null through
    // the cast and removes the key.
    const auto set = [](const char* key, const CFTypePtr& value) {
        DomainStore::System()->SetValueForApp(
            key, Domain().FullID(), false,
            std::dynamic_pointer_cast<CoreFoundation::CFPropertyList>(value));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The cases build on each other: the last one removes the B that the one before it added. The
    // change inside N shows that containers are compared by their content.
    const Case cases[] = {
        {"value changed", [&] { set("A", Str("b")); }},
        {"nested value changed", [&] { set("N", Arr({Num(2)})); }},
        {"key added", [&] { set("B", Num(3)); }},
        {"key removed", [&] { set("B", nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(root->ReloadIfChanged());
        const auto keys = DomainStore::System()->KeysForApp(Domain().FullID(), false);
        for (const std::string& key : keys) {
            EXPECT_TRUE(
                root->CFValue(Str(key), CoreFoundation::kImmutable)->Equals(Stored(Domain(), key)));
        }
        // The loop above visits only keys that the store has. The count catches the opposite case,
        // a removed key that is still in memory.
        EXPECT_EQ(root->Count(), static_cast<std::int64_t>(keys.size()));
        // After the reload both sides agree again, so a second call has nothing to do.
        EXPECT_FALSE(root->ReloadIfChanged());
    }
}
