// Loops that fetch ahead: every step runs once, in order, and each key is fetched in both stages,
// the first before the second, both before its own step, and never past the end.
#include "framework/FetchAhead.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

TEST(FetchAheadTest, EveryStepRunsInOrderAfterItsKeyWasFetchedInBothStages) {
    constexpr std::size_t kAhead = framework::kFetchAhead;
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, kAhead, kAhead + 1, 2 * kAhead,
                                    2 * kAhead + 1, 5 * kAhead + 3}) {
        std::vector<std::size_t> steps;
        // When each key was fetched in each stage, counted in steps run before it.
        std::vector<std::vector<std::size_t>> fetched(count);
        std::vector<std::vector<bool>> stages(count);
        framework::ForEachFetchingAhead(
            count,
            [&](std::size_t i, bool entry) {
                ASSERT_LT(i, count);
                fetched[i].push_back(steps.size());
                stages[i].push_back(entry);
            },
            [&](std::size_t i) { steps.push_back(i); });
        ASSERT_EQ(steps.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(steps[i], i) << count;
            // The first keys come before any look ahead reaches them.
            const std::vector<bool> expected = i >= 2 * kAhead ? std::vector<bool>{false, true}
                                               : i >= kAhead   ? std::vector<bool>{true}
                                                               : std::vector<bool>{};
            EXPECT_EQ(stages[i], expected) << count << " key " << i;
            for (const std::size_t stepsBefore : fetched[i]) {
                EXPECT_LE(stepsBefore, i) << count << " key " << i;
            }
        }
    }
}

} // namespace
