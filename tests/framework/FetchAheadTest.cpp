// Loops that fetch ahead: every step runs once, in order, and each key is fetched in every stage,
// in the order of the stages, all before its own step, and never past the end.
#include "framework/FetchAhead.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kAhead = framework::kFetchAhead;

// Each step's fetches, as letters in the order they came: 'k' what the key's place is found from,
// 'i' its first place (fetch(i, false)), 'e' the next one (fetch(i, true)).
struct Recorded {
    std::vector<std::size_t> steps;
    std::vector<std::string> fetches;
    // For each key, how many steps had run at each of its fetches.
    std::vector<std::vector<std::size_t>> stepsBefore;
};

Recorded RunLoop(std::size_t count, bool withFirst) {
    Recorded run;
    run.fetches.resize(count);
    run.stepsBefore.resize(count);
    const auto note = [&](std::size_t i, char stage) {
        EXPECT_LT(i, count);
        if (i < count) {
            run.fetches[i] += stage;
            run.stepsBefore[i].push_back(run.steps.size());
        }
    };
    const auto fetch = [&](std::size_t i, bool entry) { note(i, entry ? 'e' : 'i'); };
    const auto body = [&](std::size_t i) { run.steps.push_back(i); };
    if (withFirst) {
        framework::ForEachFetchingAhead(
            count, [&](std::size_t i) { note(i, 'k'); }, fetch, body);
    } else {
        framework::ForEachFetchingAhead(count, fetch, body);
    }
    return run;
}

TEST(FetchAheadTest, EveryStepRunsInOrderAfterItsKeyWasFetchedInEachStage) {
    for (const bool withFirst : {false, true}) {
        for (const std::size_t count :
             {std::size_t{0}, std::size_t{1}, kAhead, kAhead + 1, 2 * kAhead, 2 * kAhead + 1,
              3 * kAhead, 3 * kAhead + 1, 5 * kAhead + 3}) {
            const Recorded run = RunLoop(count, withFirst);
            ASSERT_EQ(run.steps.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(run.steps[i], i) << count;
                // The first keys come before any look ahead reaches them.
                const std::string expected = withFirst && i >= 3 * kAhead ? "kie"
                                             : i >= 2 * kAhead            ? "ie"
                                             : i >= kAhead                ? "e"
                                                                          : "";
                EXPECT_EQ(run.fetches[i], expected) << count << " key " << i << " " << withFirst;
                for (const std::size_t before : run.stepsBefore[i]) {
                    EXPECT_LE(before, i) << count << " key " << i;
                }
            }
        }
    }
}

} // namespace
