/*
 * Checks that an exception thrown in a menu handler, enabler, timer or key handler is caught at
 * that boundary, reported to the application, and does not stop what follows. Guard catches it and
 * passes it to Event_UnhandledException; when the application declines, the same failure has just
 * been shown, or another message is still up, it goes to the log instead. The fixture's app
 * collects reported messages in failures, and logLines holds the logged ones. The last test drives
 * the throttle alone with a clock of its own.
 */
#include "MenuFixture.h"

#include "framework/ui/DocumentWindow.h"
#include "framework/ui/ExceptionThrottle.h"
#include "framework/ui/Timer.h"

#include <QKeyEvent>
#include <QTest>

#include <stdexcept>

namespace vmtest {
namespace {

using framework::MenuLayer;
using framework::RuntimeException;

using GuardTest = MenuTest;

TEST_F(GuardTest, ThrowingMenuHandlerReachesApplicationOnceAndProgramGoesOn) {
    int syncs = 0;
    app.AddMenuHandler("FileSync", [&]() -> bool {
        if (++syncs == 1) {
            throw framework::KeyNotFoundException("no such key");
        }
        return true;
    });
    // A handler that threw counts as not having handled the command; the second call returns true
    // and adds no failure.
    EXPECT_FALSE(MenuLayer::Instance().Perform("FileSync"));
    EXPECT_EQ(app.failures, (std::vector<std::string>{"no such key"}));
    EXPECT_TRUE(MenuLayer::Instance().Perform("FileSync"));
    EXPECT_EQ(app.failures.size(), 1u);
}

TEST_F(GuardTest, ThrowingEnablerEndsThePassAndIsReported) {
    int passes = 0;
    app.enableHook = [&] {
        if (++passes == 1) {
            // Not a framework exception: standard ones are reported too, with their what() text.
            throw std::out_of_range("index 7");
        }
    };
    MenuLayer::Instance().Refresh(nullptr);
    MenuLayer::Instance().Refresh(nullptr);
    EXPECT_EQ(app.failures, (std::vector<std::string>{"index 7"}));
    EXPECT_EQ(passes, 2);
}

TEST_F(GuardTest, ThrowingTimerIsReportedOnceAndTheLoopGoesOn) {
    framework::Timer failing([] { throw RuntimeException("tick failed"); });
    int later = 0;
    framework::Timer healthy([&] { ++later; });
    failing.SetPeriod(0);
    // Single mode with a zero period fires once on the next turn of the loop, so exactly one
    // failure is due.
    failing.SetMode(framework::Timer::Mode::Single);
    healthy.SetPeriod(0);
    healthy.SetMode(framework::Timer::Mode::Single);
    // Runs the event loop; without it neither timer would fire.
    QTest::qWait(20);
    EXPECT_EQ(app.failures, (std::vector<std::string>{"tick failed"}));
    EXPECT_EQ(later, 1);
}

// A control whose key handler fails on a chosen key.
class FragileField : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Qt does not support exceptions passing through its event delivery, so the handler has to
        // catch them itself.
        framework::Guard([&] {
            // Counted before the throw, so the failing key is included and the total is 2.
            ++keys;
            if (event->key() == Qt::Key_X) {
                throw RuntimeException("bad key");
            }
        });
    }
};

TEST_F(GuardTest, ThrowingKeyHandlerIsReportedOnceAndLaterKeysWork) {
    framework::DocumentWindow window;
    auto* field = new FragileField;
    field->setFocusPolicy(Qt::StrongFocus);
    window.setCentralWidget(field);
    window.show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_X);
    QTest::keyClick(field, Qt::Key_Y);
    EXPECT_EQ(app.failures, (std::vector<std::string>{"bad key"}));
    EXPECT_EQ(field->keys, 2);
}

TEST_F(GuardTest, SameFailureOnEveryKeystrokeShowsOneMessageAndLogsTheRest) {
    // The first failure is shown and the four repeats, following at once, are only logged. A
    // different message is then shown without waiting.
    for (int i = 0; i < 5; ++i) {
        framework::Guard([] { throw RuntimeException("every key"); });
    }
    EXPECT_EQ(app.failures.size(), 1u);
    EXPECT_EQ(logLines.size(), 4u);
    framework::Guard([] { throw RuntimeException("something else"); });
    EXPECT_EQ(app.failures.size(), 2u);
}

TEST_F(GuardTest, FailureWhileTheMessageIsUpIsLoggedNotStacked) {
    struct NestingApp : RecordingApplication {
        bool Event_UnhandledException(const RuntimeException& error) override {
            failures.push_back(error.Message());
            // A timer of the nested loop fails while the message is shown.
            framework::Guard([] { throw RuntimeException("while shown"); });
            return true;
        }
    };
    // Built after the fixture's application, this one now receives the reports.
    NestingApp nestingApp;
    framework::Guard([] { throw RuntimeException("first"); });
    EXPECT_EQ(nestingApp.failures, (std::vector<std::string>{"first"}));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].contains("while shown"));
}

TEST_F(GuardTest, UnhandledFailureIsLoggedWhenTheApplicationDeclines) {
    // Overrides nothing, so the default answer leaves the failure unhandled and it ends up in the
    // log.
    struct DecliningApp : framework::Application {};
    DecliningApp declining;
    framework::Guard([] { throw RuntimeException("declined"); });
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].contains("declined"));
}

TEST(ExceptionThrottleTest, RepeatsAreQuietUntilThePeriodPasses) {
    using namespace std::chrono_literals;
    // The throttle reads this variable through its callback, so the test moves time by hand
    // without waiting.
    std::chrono::steady_clock::time_point now{};
    framework::ExceptionThrottle throttle([&] { return now; }, 3s);
    struct Step {
        std::chrono::milliseconds advance;
        const char* identity;
        bool shown;
    };
    // Quiet time counts from the last occurrence, not the last one shown: "a" at 5900 ms is still
    // quiet because it also came at 3000 ms. At 8901 ms, 3001 ms later, it shows again. Only the
    // latest identity is remembered, so after "b" the next "a" shows though just 10 ms have
    // passed.
    const Step steps[] = {
        {0ms, "a", true},     {100ms, "a", false}, {2900ms, "a", false}, // quiet since last one
        {2900ms, "a", false}, {3001ms, "a", true}, {0ms, "b", true},     {10ms, "a", true},
    };
    for (const Step& step : steps) {
        now += step.advance;
        EXPECT_EQ(throttle.ShouldShow(step.identity), step.shown)
            << step.identity << " at " << now.time_since_epoch().count();
    }
}

} // namespace
} // namespace vmtest
