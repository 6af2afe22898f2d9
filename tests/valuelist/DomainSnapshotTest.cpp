// Pictures of a loaded domain for undo: exact, and sharing what did not change.
#include "PrefsRootTestSupport.h"

#include "corefoundation/PlatformStrings.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "valuelist/DomainSnapshot.h"

#include <gtest/gtest.h>

namespace {

using CoreFoundation::CFMutableArray;
using CoreFoundation::CFMutableDictionary;

// Seeds a preferences domain, loads it as a root, and checks the pictures a SnapshotMaker takes of
// it as the root is edited, reloaded and restored. A picture keeps its own changed entries and the
// keys that went, and stands on the picture taken before it; Entries() merges that chain into one
// full dictionary. The maker carries state between calls, since what it took last decides what the
// next Take compares with and whether a new picture is made at all. The order of edits, Take,
// Begin and Restore is therefore part of what is tested. Later tests check that batch lookups by
// key chain agree with single lookups and with a walk of the merged dictionary.
const PrefsID& Domain() {
    static const PrefsID id("com.example.Snapshots", PrefsID::Location::User, "");
    return id;
}

class DomainSnapshotTest : public PrefsRootTest {
protected:
    // Whether the picture holds exactly what the domain holds now.
    static bool Pictures(const DomainSnapshot& snapshot, const PrefsRoot& root) {
        // Compares the merged entries with the root's own dictionary by exact equality, because an
        // ordinary CFEqual can take the integer 1 and the real 1.0 as equal and would hide a
        // change of number type.
        return _CFPropertyListEqualExactly(snapshot.Entries().get(), root.Reference()) != 0;
    }
    // Returns a borrowed pointer, or null when the key is absent. The callers compare these
    // pointers to prove that two dictionaries share one object, which comparing values could not
    // show. The result is not retained, so it may be used only while something still holds the
    // value.
    static CFTypeRef ValueIn(CFTypeRef dictionary, const char* key) {
        const cf::Owned<CFStringRef> name(
            CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        return CFDictionaryGetValue(static_cast<CFDictionaryRef>(dictionary), name.get());
    }
};

TEST_F(DomainSnapshotTest, APictureHoldsOnlyWhatChangedAndSharesTheRest) {
    Seed(Domain(), {{"text", Str("t")},
                    {"nested", Dict({{"inner", Arr({Str("a")})}})},
                    {"list", Arr({Num(1), Num(2)})}});
    const auto root = Load(Domain());
    SnapshotMaker maker;
    // The first picture has none to stand on, so all three seeded entries count as its own.
    const auto first = maker.Take(*root);
    EXPECT_EQ(first->OwnCount(), 3);
    EXPECT_TRUE(Pictures(*first, *root));
    EXPECT_EQ(ValueIn(first->Entries().get(), "text"), ValueIn(root->Reference(), "text"))
        << "a leaf is the domain's own";
    EXPECT_EQ(maker.Take(*root), first) << "nothing changed: the same picture";

    // Both lookups ask for mutable containers so that the insertion below changes the array inside
    // the loaded domain and not a detached copy.
    const auto inner = std::dynamic_pointer_cast<CFMutableArray>(
        std::dynamic_pointer_cast<CFMutableDictionary>(
            root->CFValue(Str("nested"), CoreFoundation::kMutableContainers))
            ->CFValue(Str("inner"), CoreFoundation::kMutableContainers));
    // Index 1 is the end of the one-element array, giving a, b. The last argument names the
    // top-level entry that the edit belongs to.
    root->InsertElement(inner, 1, Str("b"), "nested");
    const auto second = maker.Take(*root);
    // A change deep inside counts as one own entry, the whole top-level value of nested. Depth 2
    // is this picture plus the one it stands on.
    EXPECT_EQ(second->OwnCount(), 1);
    EXPECT_EQ(second->Depth(), 2);
    EXPECT_TRUE(Pictures(*second, *root));
    EXPECT_EQ(ValueIn(second->Entries().get(), "list"), ValueIn(first->Entries().get(), "list"))
        << "an unchanged entry is shared with the picture before";

    root->Remove(Str("list"));
    const auto third = maker.Take(*root);
    // A removal adds no own entry, yet the picture must remember it; otherwise the merge would
    // bring list back from the first picture.
    EXPECT_EQ(third->OwnCount(), 0);
    EXPECT_TRUE(Pictures(*third, *root));
    EXPECT_EQ(ValueIn(first->Entries().get(), "list") != nullptr, true)
        << "earlier pictures stay as they were";
    EXPECT_EQ(first->Dictionary()->Count(), 3);
}

TEST_F(DomainSnapshotTest, AfterTheDomainWasReadAgainOnlyEntriesThatDifferAreTaken) {
    Seed(Domain(), {{"a", Num(1)}, {"b", Str("x")}, {"c", Arr({Str("y")})}});
    const auto root = Load(Domain());
    SnapshotMaker maker;
    const auto first = maker.Take(*root);
    // A reload may replace the loaded objects, so finding nothing new here depends on comparing
    // values and not on object identity.
    root->Reload();
    EXPECT_EQ(maker.Take(*root), first) << "read again, but nothing differs";

    // One call makes three cases: a goes from integer 1 to real 1.0, b disappears, and c is a new
    // object with equal content. Only a becomes an own entry; the loss of b shows in the exact
    // comparison below.
    root->ReplaceAllValues(
        Dict({{"a", CoreFoundation::MakeCFNumber(1.0)}, {"c", Arr({Str("y")})}}));
    const auto second = maker.Take(*root);
    EXPECT_EQ(second->OwnCount(), 1) << "1.0 differs from 1; c is equal";
    EXPECT_TRUE(Pictures(*second, *root));

    // Tells the maker which picture the root is about to match again. Without this call the next
    // Take would still be measured against the second picture and could not be expected to return
    // the first one.
    maker.Restored(first);
    root->ReplaceAllValues(first->Dictionary());
    EXPECT_EQ(maker.Take(*root), first) << "put back: the next picture stands on it";
}

TEST_F(DomainSnapshotTest, AStepsKeysAreWhatItWroteAndOnlyTheyArePutBack) {
    Seed(Domain(), {{"a", Num(1)}, {"b", Str("x")}, {"c", Arr({Str("y")})}});
    const auto root = Load(Domain());
    SnapshotMaker maker;
    const auto before = maker.Take(*root);
    // The step gathers the keys written through the root from here on, so it has to begin before
    // the edits. A removal counts as a write, which is why b is among its keys.
    const auto step = maker.Begin();
    root->SetCFValue(Str("a"), Num(2));
    root->Remove(Str("b"));
    root->SetCFValue(Str("d"), Str("new"));
    // Another program's change comes in with a reload before the step ends.
    DomainStore::System()->SetValueForApp(
        "c", Domain().FullID(), false,
        std::dynamic_pointer_cast<CoreFoundation::CFPropertyList>(Arr({Str("theirs")})));
    root->Reload();
    const auto after = maker.Take(*root);
    EXPECT_EQ(step->Keys(), (std::vector<std::string>{"a", "b", "d"})) << "c is not the step's";
    EXPECT_TRUE(Pictures(*after, *root));

    // The list mixes keys that one picture lacks with one that neither has. Those are left out of
    // the result: d is missing before the step, b after it, and never in both.
    const auto keys = std::vector<std::string>{"a", "b", "c", "d", "never"};
    EXPECT_TRUE(before->Entries(keys)->Equals(
        Dict({{"a", Num(1)}, {"b", Str("x")}, {"c", Arr({Str("y")})}})));
    EXPECT_TRUE(after->Entries(keys)->Equals(
        Dict({{"a", Num(2)}, {"c", Arr({Str("theirs")})}, {"d", Str("new")}})));

    // Undo: the step's entries as they were before it; c stays as the other program left it.
    maker.Restore(*root, *before, *step);
    const auto undone = Dict({{"a", Num(1)}, {"b", Str("x")}, {"c", Arr({Str("theirs")})}});
    EXPECT_TRUE(root->Equals(undone));
    // The restore must reach the store as well as the loaded root.
    EXPECT_TRUE(DomainStore::System()->ValuesForApp(Domain().FullID(), false)->Equals(undone));
    const auto next = maker.Begin();
    EXPECT_TRUE(Pictures(*maker.Take(*root), *root)) << "the next picture stands on the result";
    EXPECT_TRUE(next->Keys().empty()) << "the restore's writes are no step's";
    // Redo.
    maker.Restore(*root, *after, *step);
    EXPECT_TRUE(
        root->Equals(Dict({{"a", Num(2)}, {"c", Arr({Str("theirs")})}, {"d", Str("new")}})));
}

// Each round changes k, so each Take adds one link to the chain. If freeing a picture freed its
// predecessor from within its own destructor, the calls would nest 20000 deep and could exhaust
// the stack.
TEST_F(DomainSnapshotTest, ALongHistoryIsFreedWithoutDeepRecursion) {
    const auto root = Load(Domain());
    SnapshotMaker maker;
    std::shared_ptr<DomainSnapshot> last;
    for (int i = 0; i < 20000; ++i) {
        root->SetCFValue(Str("k"), Num(i));
        last = maker.Take(*root);
    }
    EXPECT_EQ(last->Depth(), 20000);
    EXPECT_TRUE(Pictures(*last, *root));
    // The maker has to let go of its last picture first, so that the reset below drops the final
    // reference and the whole chain is freed at that point.
    maker.Forget();
    last.reset();
}

TEST_F(DomainSnapshotTest, KeysGivenTwiceAreHeldOnceAndReleasedWithThePicture) {
    const cf::Owned<CFStringRef> kept(
        CFStringCreateWithCString(nullptr, "kept", kCFStringEncodingUTF8));
    const cf::Owned<CFStringRef> gone(
        CFStringCreateWithCString(nullptr, "gone", kCFStringEncodingUTF8));
    // Counts are compared with these starting values, since the absolute number depends on how the
    // strings were created.
    const CFIndex keptBefore = CFGetRetainCount(kept.get());
    const CFIndex goneBefore = CFGetRetainCount(gone.get());
    {
        CFTypeRef keys[] = {kept.get()};
        CFTypeRef values[] = {kCFBooleanFalse};
        const cf::Owned<CFDictionaryRef> changed(
            CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                               &kCFTypeDictionaryValueCallBacks));
        std::vector<cf::Owned<CFStringRef>> removed;
        removed.push_back(cf::Owned<CFStringRef>::retain(gone.get()));
        removed.push_back(cf::Owned<CFStringRef>::retain(gone.get()));
        // Built by hand with no picture before it. The two retained references to gone move in
        // with the vector, so a count of just one above the start proves that the duplicate was
        // released.
        const DomainSnapshot picture(nullptr, changed, std::move(removed));
        EXPECT_EQ(CFDictionaryGetCount(picture.Entries().get()), 1);
        EXPECT_EQ(CFGetRetainCount(gone.get()), goneBefore + 1) << "held once";
    }
    // By now both the picture and the dictionary it was built from have left scope, so no
    // reference to either key may remain.
    EXPECT_EQ(CFGetRetainCount(kept.get()), keptBefore);
    EXPECT_EQ(CFGetRetainCount(gone.get()), goneBefore) << "nothing left behind";
}

} // namespace

namespace {

TEST_F(DomainSnapshotTest, ManyPlacesAreLookedUpAsEachOneAlone) {
    Seed(Domain(), {{"seed", Num(0)}});
    const auto root = Load(Domain());
    for (int i = 0; i < 60; ++i) {
        // Every fifth value is a two-element array, so a place such as k5, 1 leads to the string
        // e, while the same index under a plain number leads nowhere.
        root->SetCFValue(Str("k" + std::to_string(i)),
                         i % 5 == 0 ? CFTypePtr(Arr({Num(i), Str("e")})) : Num(i));
    }
    SnapshotMaker maker;
    const auto first = maker.Take(*root);
    for (int i = 0; i < 60; i += 3) {
        root->Remove(Str(("k" + std::to_string(i)).c_str()));
    }
    root->SetCFValue(Str("added"), Str("new"));
    const auto second = maker.Take(*root);

    std::vector<KeyChain> places;
    // Runs two past the last key, so k60 and k61 are in neither picture. Each key adds two places,
    // itself and its element 1, which puts key number i at index 2 * i; the checks at the end rely
    // on this.
    for (int i = 0; i < 62; ++i) {
        places.push_back(KeyChain{"k" + std::to_string(i)});
        places.push_back(KeyChain{"k" + std::to_string(i), std::int64_t{1}});
    }
    places.push_back(KeyChain{"added"});
    // Odd chains, one empty and one starting with an index where a key belongs, must get the same
    // answer from the batch as from a single lookup.
    places.push_back(KeyChain{});
    places.push_back(KeyChain{std::int64_t{0}});
    for (const auto& picture : {first, second}) {
        const std::vector<CFTypeRef> values = picture->ValuesAt(places);
        ASSERT_EQ(values.size(), places.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(values[i], picture->ValueAt(places[i])) << ChainText(places[i]);
        }
    }
    EXPECT_EQ(second->ValuesAt(places)[0], nullptr) << "k0 went";
    EXPECT_NE(second->ValuesAt(places)[2], nullptr) << "k1 stays";
}

// Places below the top level, in runs of one container and out of them, each lead where a walk
// of the whole picture from its top leads: a run broken and resumed, a container replaced or gone
// in the newer picture, keys missing, of the wrong kind or not ASCII.
TEST_F(DomainSnapshotTest, PlacesInManyContainersLeadWhereTheWholePictureLeads) {
    const std::string accented = "caf\xC3\xA9";
    Seed(Domain(), {{"d", Dict({{"k0", Num(0)},
                                {"k1", Num(1)},
                                {"k2", Num(2)},
                                {accented, Str("c")},
                                {"sub", Dict({{"x", Str("x")}, {"y", Str("y")}})}})},
                    {"e", Dict({{"k0", Str("e0")}, {"k1", Str("e1")}})},
                    {"a", Arr({Num(10), Dict({{"k0", Num(11)}})})},
                    {"leaf", Str("l")}});
    const auto root = Load(Domain());
    SnapshotMaker maker;
    const auto first = maker.Take(*root);
    // The new e has no k1. A lookup that fell through to the older picture for a key missing
    // inside e would wrongly find e1.
    root->SetCFValue(Str("e"), Dict({{"k0", Str("new e0")}}));
    root->Remove(Str("leaf"));
    const auto second = maker.Take(*root);

    // The order matters: the run in d is interrupted by sub and by e and then resumed, so anything
    // remembered about the last container must be dropped and found again. The checks after the
    // loop also address places by index, such as 6 for e, k1 and 16 for leaf.
    const std::vector<KeyChain> places = {KeyChain{"d", "k0"},
                                          KeyChain{"d", "k1"},
                                          KeyChain{"d", "sub", "x"},
                                          KeyChain{"d", "sub", "y"},
                                          KeyChain{"d", "sub", "z"},
                                          KeyChain{"e", "k0"},
                                          KeyChain{"e", "k1"},
                                          KeyChain{"d", "k2"},
                                          KeyChain{"d", accented},
                                          KeyChain{"d", "missing"},
                                          KeyChain{"d", std::int64_t{0}},
                                          KeyChain{"a", std::int64_t{1}},
                                          KeyChain{"a", std::int64_t{1}, "k0"},
                                          KeyChain{"a", std::int64_t{5}},
                                          KeyChain{"a", "k0"},
                                          KeyChain{"leaf", "k0"},
                                          KeyChain{"leaf"},
                                          KeyChain{"gone", "k0"},
                                          KeyChain{"d", "k0"},
                                          KeyChain{"d", "sub"}};
    for (const auto& picture : {first, second}) {
        // Kept in a variable because the expected values are borrowed from this dictionary and
        // must outlive the comparisons.
        const cf::Owned<CFMutableDictionaryRef> whole = picture->Entries();
        const std::vector<CFTypeRef> values = picture->ValuesAt(places);
        ASSERT_EQ(values.size(), places.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            const CFTypeRef expected = ValueAtChain(whole.get(), places[i]);
            // The pictures hold equal values, shared or frozen copies alike.
            EXPECT_TRUE(values[i] == expected || (values[i] != nullptr && expected != nullptr &&
                                                  _CFPropertyListEqualExactly(values[i], expected)))
                << ChainText(places[i]);
            EXPECT_EQ(values[i] == nullptr, expected == nullptr) << ChainText(places[i]);
        }
    }
    // These fixed expectations keep the test from passing merely because both lookups are wrong in
    // the same way.
    EXPECT_EQ(second->ValuesAt(places)[6], nullptr) << "e's k1 went with the old e";
    EXPECT_EQ(second->ValuesAt(places)[16], nullptr) << "leaf went";
    EXPECT_NE(first->ValuesAt(places)[8], nullptr) << "a key that is not ASCII";
}

// Placed values come with the top-level key's string as the picture holds it, for a key that
// stays and one that went alike, and a key whose text is not ASCII is found all the same.
TEST_F(DomainSnapshotTest, PlacedValuesNameTheirKeysAsThePictureHoldsThem) {
    const std::string accented = "caf\xC3\xA9";
    Seed(Domain(), {{"kept", Num(1)}, {"gone", Num(2)}, {accented, Num(3)}});
    const auto root = Load(Domain());
    SnapshotMaker maker;
    // Taken for its effect on the maker: the next picture then stands on one that has gone, and so
    // records its removal.
    maker.Take(*root);
    root->Remove(Str("gone"));
    const auto picture = maker.Take(*root);
    const std::vector<KeyChain> places = {KeyChain{"kept"}, KeyChain{"gone"}, KeyChain{accented},
                                          KeyChain{"never"}};
    const std::vector<PrefsRoot::PlacedValue> placed = picture->PlacedValuesAt(places);
    ASSERT_EQ(placed.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(placed[i].place, places[i]);
        EXPECT_EQ(placed[i].value, picture->ValueAt(places[i])) << ChainText(places[i]);
    }
    // For gone the value is null but the key is not, which tells a removed entry from one the
    // picture never knew, where both are null.
    for (const std::size_t named : {0, 1}) {
        ASSERT_NE(placed[named].key, nullptr) << ChainText(places[named]);
        EXPECT_EQ(CoreFoundation::detail::ReadPlatformString(placed[named].key),
                  std::get<std::string>(places[named].front()));
    }
    EXPECT_NE(placed[2].value, nullptr);
    EXPECT_EQ(placed[3].value, nullptr);
    EXPECT_EQ(placed[3].key, nullptr);
}

} // namespace
