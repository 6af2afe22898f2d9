/*
 * Runs framework::Timer on the real Qt event loop and counts how often its action fires. The
 * action gets its chance while QTest::qWait or qWaitFor processes events, so a count stays put
 * between those calls. The period is set before the mode, because setting the mode starts the
 * timer.
 */
#include "framework/ui/Timer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using framework::Timer;

TEST(TimerTest, SingleRunOfPeriodZeroFiresOnceOnTheNextPassAndTurnsOff) {
    int runs = 0;
    Timer timer([&] { ++runs; });
    timer.SetPeriod(0);
    timer.SetMode(Timer::Mode::Single);
    EXPECT_EQ(runs, 0) << "never inside the call that starts it";
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(timer.RunMode(), Timer::Mode::Off);
}

TEST(TimerTest, RestartingBeforeItFiredEndsInOneRun) {
    int runs = 0;
    Timer timer([&] { ++runs; });
    for (int i = 0; i < 3; ++i) {
        timer.SetMode(Timer::Mode::Off);
        timer.Reset();
        timer.SetPeriod(5);
        timer.SetMode(Timer::Mode::Single);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 2000));
    // Six more periods of 5 ms give leftover runs from the two earlier starts time to show up.
    QTest::qWait(30);
    EXPECT_EQ(runs, 1);
}

TEST(TimerTest, OffCancelsAPendingRun) {
    int runs = 0;
    Timer timer([&] { ++runs; });
    timer.SetPeriod(0);
    timer.SetMode(Timer::Mode::Single);
    timer.SetMode(Timer::Mode::Off);
    QTest::qWait(20);
    EXPECT_EQ(runs, 0);
}

TEST(TimerTest, MultipleKeepsFiringUntilTurnedOff) {
    int runs = 0;
    Timer timer;
    timer.SetAction([&] {
        // The action turns off its own timer; a fourth run would mean that Off did not hold when
        // set from inside the callback.
        if (++runs == 3) {
            timer.SetMode(Timer::Mode::Off);
        }
    });
    timer.SetPeriod(1);
    timer.SetMode(Timer::Mode::Multiple);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 3; }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(runs, 3);
}

} // namespace
