/*
 * Raises real signals in the test process to check that SessionEndSignals holds each one until the
 * event loop runs, passes it to the listener there, and puts the earlier handlers back when it is
 * destroyed. The object has to exist before a signal is raised, because the default action of a
 * signal such as SIGTERM ends the process. Handlers belong to the whole process, so each test must
 * leave them as it found them. The last test links a waiting signal to long operations, which stop
 * at their next step.
 */
#include "framework/ui/SessionEndSignals.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/OperationStep.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace {

using framework::SessionEndSignals;

// The handler of the signal as the process has it now.
void (*HandlerOf(int signal))(int) {
    // With a null new action, sigaction changes nothing and only reports the present one.
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(SessionEndSignalsTest, EachSignalReachesTheEventLoopAlsoWhenItCameBeforeListening) {
    for (const int signal : SessionEndSignals::kSignals) {
        const QString name = SessionEndSignals::Name(signal);
        SCOPED_TRACE(name.toStdString());
        // sigabbrev_np gives the name without its prefix, TERM for SIGTERM, so SIG is put in
        // front.
        EXPECT_EQ(name, QStringLiteral("SIG") + QString::fromUtf8(sigabbrev_np(signal)));
        // Read before the object is built, since this is the handler that has to be back after the
        // block.
        const auto before = HandlerOf(signal);
        {
            SessionEndSignals sessionEnd;
            std::vector<int> received;
            // The first signal comes before Listen and the second after it. Both must arrive,
            // which gives two entries of the same number.
            ASSERT_EQ(std::raise(signal), 0); // held: the process goes on
            sessionEnd.Listen([&](int got) { received.push_back(got); });
            EXPECT_TRUE(received.empty()) << "not inside the handler, on the event loop";
            ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }));
            ASSERT_EQ(std::raise(signal), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
            EXPECT_EQ(received, (std::vector<int>{signal, signal}));
        }
        EXPECT_EQ(HandlerOf(signal), before) << "the previous handler is back";
    }
}

// As under nohup: a signal ignored when the program starts is never handled, the others are.
TEST(SessionEndSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    // Each signal takes its turn as the ignored one while the others keep their handlers.
    for (const int ignored : SessionEndSignals::kSignals) {
        SCOPED_TRACE(SessionEndSignals::Name(ignored).toStdString());
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        struct sigaction before {};
        // Set before the object is built, because it has to find the signal already ignored. The
        // old action is saved and put back at the end of the round.
        ASSERT_EQ(::sigaction(ignored, &ignore, &before), 0);
        {
            SessionEndSignals sessionEnd;
            EXPECT_EQ(HandlerOf(ignored), SIG_IGN);
            std::vector<int> received;
            sessionEnd.Listen([&](int got) { received.push_back(got); });
            ASSERT_EQ(std::raise(ignored), 0);
            // Each handled signal reaches the loop in the order it came: the last decides.
            for (const int signal : SessionEndSignals::kSignals) {
                if (signal != ignored) {
                    // Neither ignored nor default means that a handler is installed, so raising
                    // the signal next does not end the process.
                    EXPECT_NE(HandlerOf(signal), SIG_IGN);
                    EXPECT_NE(HandlerOf(signal), SIG_DFL);
                    ASSERT_EQ(std::raise(signal), 0);
                }
            }
            // The count of two fits three signals in kSignals: one is ignored and two are handled.
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
            for (const int got : received) {
                EXPECT_NE(got, ignored);
            }
        }
        // Destroying the object must not turn the ignored signal back to its default either.
        EXPECT_EQ(HandlerOf(ignored), SIG_IGN);
        ::sigaction(ignored, &before, nullptr);
    }
}

// A long operation stops at its next step once a signal has come, until the event loop has taken
// the signal; outside a stoppable operation nothing stops.
TEST(SessionEndSignalsTest, AStoppableOperationStopsAtItsNextStepUntilTheLoopTakesTheSignal) {
    SessionEndSignals sessionEnd;
    std::vector<int> received;
    sessionEnd.Listen([&](int got) { received.push_back(got); });
    // Turns the outcome of one step into a bool: a normal return is false, the stop exception is
    // true. Any other exception would get out and fail the test.
    const auto stops = [] {
        try {
            framework::OperationStep();
            return false;
        } catch (const framework::SessionEndingStop&) {
            return true;
        }
    };
    {
        const framework::StoppableOperation operation;
        EXPECT_FALSE(stops());
        // No event loop runs between here and the wait below, so the signal stays pending through
        // all the checks in between.
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(stops());
        EXPECT_TRUE(stops()) << "every step, until the loop has the signal";
        // Guard catches the stop itself and reports it as false, so nothing is thrown out of this
        // line.
        EXPECT_FALSE(framework::Guard([&] { framework::OperationStep(); })) << "stopped";
    }
    // The signal is still pending here. Only the end of the operation's scope has changed, and
    // that alone must keep the step from stopping.
    EXPECT_FALSE(stops()) << "no operation that may stop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }));
    // A new operation shows that the listener's call has used up the signal: the same step now
    // runs through.
    const framework::StoppableOperation operation;
    EXPECT_FALSE(stops()) << "the signal taken";
}

} // namespace
