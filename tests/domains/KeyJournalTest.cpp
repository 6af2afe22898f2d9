#include "domains/KeyJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

TEST(KeyJournalTest, TakesEachKeyOnceInTheOrderFirstAdded) {
    const std::string longKey(40, 'k'); // held outside the string itself
    const struct {
        const char* name;
        Keys added;
        Keys taken;
    } cases[] = {
        {"none", {}, {}},
        {"one", {"a"}, {"a"}},
        {"repeated at once", {"a", "a", "a"}, {"a"}},
        {"repeated later", {"b", "a", "b", "c", "a", "b"}, {"b", "a", "c"}},
        {"empty key among others", {"", "x", "", "x"}, {"", "x"}},
        {"long keys", {longKey, "s", longKey + "2", longKey}, {longKey, "s", longKey + "2"}},
    };
    for (const auto& c : cases) {
        KeyJournal journal;
        for (const std::string& key : c.added) {
            journal.Add(key);
        }
        EXPECT_EQ(journal.Take(), c.taken) << c.name;
        EXPECT_TRUE(journal.Empty()) << c.name;
        EXPECT_EQ(journal.Take(), Keys()) << c.name << ": taken once";
    }
}

TEST(KeyJournalTest, ManyKeysAddedTwiceInTwoRoundsAndInLists) {
    // More keys than one look-up table's first size, and each round in another order.
    constexpr int kCount = 20000;
    KeyJournal journal;
    Keys first;
    for (int i = 0; i < kCount; ++i) {
        first.push_back("entry." + std::to_string(i));
        journal.Add(first.back());
    }
    Keys second;
    for (int i = kCount - 1; i >= 0; --i) {
        second.push_back("entry." + std::to_string(i));
    }
    second.push_back("late");
    journal.Add(second);
    Keys expected = first;
    expected.push_back("late");
    EXPECT_EQ(journal.Take(), expected);
}

} // namespace
