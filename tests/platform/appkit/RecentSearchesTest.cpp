// The recent searches' list rules, and how they are kept in the program's settings.
#include "CFLiveObjects.h"
#include "TemporaryStoreRoot.h"
#include "platform/appkit/RecentSearches.h"
#include "platform/prefstore/CFPreferences.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// Checks the list rules on plain vectors first, then a round trip through the preferences file
// under a temporary root. A search list is saved under a key built from its name, the preferences'
// in-memory state is reset, and the list is loaded again, so that the second read has to come from
// disk.
TEST(RecentSearchRules, AddedSearchGoesToTheFrontOnceWithinTheLimit) {
    struct Case {
        Strings before;
        std::string search;
        std::int64_t limit;
        Strings after;
    };
    // Adding "a" to a, b, a drops both old copies and gives a, b. With a limit of 2, adding "d" to
    // a, b, c keeps d, a. An empty search or a limit of 0 returns the list as it was, whereas
    // LimitedRecentSearches with 0 returns an empty one.
    const Case cases[] = {
        {{}, "a", 10, {"a"}},
        {{"a", "b"}, "c", 10, {"c", "a", "b"}},
        {{"a", "b", "c"}, "c", 10, {"c", "a", "b"}},
        {{"a", "b", "a"}, "a", 10, {"a", "b"}},
        {{"a", "b", "c"}, "d", 2, {"d", "a"}},
        {{"a", "b"}, "", 10, {"a", "b"}},
        {{"a", "b"}, "c", 0, {"a", "b"}},
        {{"Case"}, "case", 10, {"case", "Case"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appkit::WithRecentSearch(c.before, c.search, c.limit), c.after)
            << c.search << " limit " << c.limit;
    }
    EXPECT_EQ(appkit::LimitedRecentSearches({"x", "y", "x", "z"}, 2), (Strings{"x", "y"}));
    EXPECT_EQ(appkit::LimitedRecentSearches({"x", "y"}, 0), Strings{});
}

TEST(RecentSearchStore, SavedSearchesAreReadBackFromTheFileAsTheyAre) {
    // Declared first, so it is destroyed last, after the temporary store has gone.
    CFLiveObjectsChecker check;
    TemporaryStoreRoot store;
    EXPECT_TRUE(appkit::LoadRecentSearches("keysFilter").empty());
    appkit::SaveRecentSearches("keysFilter", {"one", "two", "three"});
    EXPECT_TRUE(std::filesystem::exists(store.UserPreferences() / "com.vellumark.Vellumark.plist"));
    _CFPreferencesResetForTests(); // as another process would read them
    EXPECT_THAT(appkit::LoadRecentSearches("keysFilter"), ElementsAre("one", "two", "three"));
    EXPECT_TRUE(appkit::LoadRecentSearches("domainsFilter").empty());
    EXPECT_EQ(appkit::RecentSearchesKey("keysFilter"), "Recent Searches keysFilter");
}

} // namespace
