// Pictures of a loaded domain for undo: exact, and sharing what did not change.
#include "PrefsRootTestSupport.h"

#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "valuelist/DomainSnapshot.h"

#include <gtest/gtest.h>

namespace {

using CoreFoundation::CFMutableArray;
using CoreFoundation::CFMutableDictionary;

const PrefsID& Domain() {
    static const PrefsID id("com.example.Snapshots", PrefsID::Location::User, "");
    return id;
}

class DomainSnapshotTest : public PrefsRootTest {
protected:
    // Whether the picture holds exactly what the domain holds now.
    static bool Pictures(const DomainSnapshot& snapshot, const PrefsRoot& root) {
        return _CFPropertyListEqualExactly(snapshot.Entries().get(), root.Reference()) != 0;
    }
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
    const auto first = maker.Take(*root);
    EXPECT_EQ(first->OwnCount(), 3);
    EXPECT_TRUE(Pictures(*first, *root));
    EXPECT_EQ(ValueIn(first->Entries().get(), "text"), ValueIn(root->Reference(), "text"))
        << "a leaf is the domain's own";
    EXPECT_EQ(maker.Take(*root), first) << "nothing changed: the same picture";

    const auto inner = std::dynamic_pointer_cast<CFMutableArray>(
        std::dynamic_pointer_cast<CFMutableDictionary>(
            root->CFValue(Str("nested"), CoreFoundation::kMutableContainers))
            ->CFValue(Str("inner"), CoreFoundation::kMutableContainers));
    root->InsertElement(inner, 1, Str("b"), "nested");
    const auto second = maker.Take(*root);
    EXPECT_EQ(second->OwnCount(), 1);
    EXPECT_EQ(second->Depth(), 2);
    EXPECT_TRUE(Pictures(*second, *root));
    EXPECT_EQ(ValueIn(second->Entries().get(), "list"), ValueIn(first->Entries().get(), "list"))
        << "an unchanged entry is shared with the picture before";

    root->Remove(Str("list"));
    const auto third = maker.Take(*root);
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
    root->Reload();
    EXPECT_EQ(maker.Take(*root), first) << "read again, but nothing differs";

    root->ReplaceAllValues(
        Dict({{"a", CoreFoundation::MakeCFNumber(1.0)}, {"c", Arr({Str("y")})}}));
    const auto second = maker.Take(*root);
    EXPECT_EQ(second->OwnCount(), 1) << "1.0 differs from 1; c is equal";
    EXPECT_TRUE(Pictures(*second, *root));

    maker.Restored(first);
    root->ReplaceAllValues(first->Dictionary());
    EXPECT_EQ(maker.Take(*root), first) << "put back: the next picture stands on it";
}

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
    maker.Forget();
    last.reset();
}

} // namespace
