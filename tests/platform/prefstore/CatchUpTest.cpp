// Catching up with what other writers stored: the file is read again only when it changed, and
// this process's unsynchronised changes stay on top.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Plays two writers on one preferences file: this process through mDomain, and another program
// through WritePlistFile straight to disk. _CFPreferencesCatchUp takes outside changes into memory
// without writing, while Sync also merges this process's pending changes into the file. The tests
// read a value first so that the domain is loaded, then change both sides and compare memory, file
// and the returned count.
class CatchUpTest : public StoreTest {
protected:
    std::filesystem::path File() const { return mRoot.UserPreferences() / "com.example.App.plist"; }
    // Returns a running count of outside changes taken in, not whether this call found one, so
    // tests compare it with an earlier result.
    CFIndex CatchUp() const {
        return _CFPreferencesCatchUp(mDomain.Name().get(), mDomain.User(), mDomain.Host());
    }
    Owned<CFDictionaryRef> All() const {
        return Owned<CFDictionaryRef>(CFPreferencesCopyMultiple(nullptr, mDomain.Name().get(),
                                                                mDomain.User(), mDomain.Host()));
    }
    bool Holds(const char* key, CFTypeRef value) const {
        return CFEqual(mDomain.Copy(key).get(), value) != 0;
    }

    TestDomain mDomain{"com.example.App"};
};

TEST_F(CatchUpTest, AnotherWritersFileIsTakenInOnceWithThisProcesssChangesOnTop) {
    WritePlistFile(File(), Dict({{"mine", num(1).get()}, {"theirs", num(1).get()}}).get());
    ASSERT_TRUE(Holds("theirs", num(1).get()));
    // The baseline for the rest of the test. The count then goes to seen + 1 for the first outside
    // write, seen + 2 for the one that Sync takes in, and seen + 3 for the removed file.
    const CFIndex seen = CatchUp();
    EXPECT_EQ(CatchUp(), seen) << "the file did not change";

    mDomain.Set("mine", num(10).get());
    // The outside file still has mine as 1, so it conflicts with the pending 10 above.
    const Owned<CFDictionaryRef> theirs =
        Dict({{"mine", num(1).get()}, {"theirs", num(2).get()}, {"added", str("a new key").get()}});
    WritePlistFile(File(), theirs.get());
    EXPECT_EQ(CatchUp(), seen + 1);
    EXPECT_TRUE(Holds("theirs", num(2).get()));
    EXPECT_TRUE(Holds("added", str("a new key").get()));
    EXPECT_TRUE(Holds("mine", num(10).get())) << "the unsynchronised change stays on top";
    EXPECT_TRUE(CFEqual(ReadPlistFile(File()).get(), theirs.get())) << "nothing written";
    EXPECT_EQ(CatchUp(), seen + 1) << "read once";

    ASSERT_TRUE(mDomain.Sync());
    EXPECT_EQ(CatchUp(), seen + 1) << "this process's own write comes from no one else";
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(ReadPlistFile(File()).get(), str("mine").get()),
                        num(10).get()));

    // A change that a synchronise takes in counts as well.
    WritePlistFile(File(), Dict({{"mine", num(10).get()}, {"theirs", num(30).get()}}).get());
    ASSERT_TRUE(mDomain.Sync());
    EXPECT_TRUE(Holds("theirs", num(30).get()));
    EXPECT_EQ(CatchUp(), seen + 2);

    // A damaged file is left to the next synchronise to report; the values stay.
    WriteBytes(File(), "not a property list");
    EXPECT_EQ(CatchUp(), seen + 2);
    EXPECT_TRUE(Holds("theirs", num(30).get()));
    EXPECT_FALSE(mDomain.Sync());

    // The file removed: the domain has no keys but this process's own.
    std::filesystem::remove(File());
    // The earlier 10 was already synchronised and would go with the file; this new, pending value
    // is what survives the removal.
    mDomain.Set("mine", num(11).get());
    EXPECT_EQ(CatchUp(), seen + 3);
    EXPECT_EQ(Texts(mDomain.Keys().get()), std::vector<std::string>{"mine"});
}

// Each key changed here ends as this process left it, through outside writes taken in twice and
// the synchronise that merges them; keys this process did not change end as the outside left them.
TEST_F(CatchUpTest, EveryKindOfChangeStaysOnTopOfOutsideWrites) {
    WritePlistFile(File(), Dict({{"set", num(1).get()},
                                 {"removed", num(1).get()},
                                 {"setThenRemoved", num(1).get()},
                                 {"removedThenSet", num(1).get()},
                                 {"untouched", num(1).get()}})
                               .get());
    // Loads the file before the changes below, so they are made against known values.
    ASSERT_TRUE(Holds("untouched", num(1).get()));
    mDomain.Set("set", num(10).get());
    mDomain.Set("removed", nullptr);
    // The last change to a key counts: setThenRemoved ends absent and removedThenSet ends as 10.
    mDomain.Set("setThenRemoved", num(10).get());
    mDomain.Set("setThenRemoved", nullptr);
    mDomain.Set("removedThenSet", nullptr);
    mDomain.Set("removedThenSet", num(10).get());
    mDomain.Set("new", num(10).get());
    // The key is not in the file yet, but its removal must still be remembered, because the
    // outside writes below add it.
    mDomain.Set("absentRemoved", nullptr);

    // Writes all seven keys with one number, including those removed here, so that a lost change
    // shows up as a returned key or a wrong value.
    const auto outside = [&](int value) {
        WritePlistFile(File(), Dict({{"set", num(value).get()},
                                     {"removed", num(value).get()},
                                     {"setThenRemoved", num(value).get()},
                                     {"removedThenSet", num(value).get()},
                                     {"new", num(value).get()},
                                     {"absentRemoved", num(value).get()},
                                     {"untouched", num(value).get()}})
                                   .get());
    };
    const auto expectMine = [&](CFDictionaryRef values, int untouched) {
        const auto value = [&](const char* key) {
            return CFDictionaryGetValue(values, str(key).get());
        };
        for (const char* key : {"set", "removedThenSet", "new"}) {
            EXPECT_TRUE(CFEqual(value(key), num(10).get())) << key;
        }
        for (const char* key : {"removed", "setThenRemoved", "absentRemoved"}) {
            EXPECT_FALSE(HasKey(values, key)) << key;
        }
        EXPECT_TRUE(CFEqual(value("untouched"), num(untouched).get()));
    };
    // Two rounds, because pending changes must be laid over the new values again each time and not
    // be used up by the first catch-up. The key untouched goes from 1 to 2 to 3.
    outside(2);
    CatchUp();
    outside(3);
    CatchUp();
    expectMine(All().get(), 3);
    // No catch-up follows this write, so Sync itself has to notice the 4 and merge it. The file
    // and the values in memory must then agree.
    outside(4);
    ASSERT_TRUE(mDomain.Sync());
    expectMine(ReadPlistFile(File()).get(), 4);
    expectMine(All().get(), 4);
}

// The current user combined with the current host is the refused scope here, and its count stays
// 0.
TEST_F(CatchUpTest, ARefusedScopeCountsNothing) {
    EXPECT_EQ(_CFPreferencesCatchUp(mDomain.Name().get(), kCFPreferencesCurrentUser,
                                    kCFPreferencesCurrentHost),
              0);
}

} // namespace
