/*
 * Tests how the update module prepares its settings, picks a feed and starts an updater, without a
 * real update framework. The first part runs PrepareSettings over a table of stored settings and
 * compares the whole domain and the chosen feed afterwards. The second part opens the app with a
 * fake updater, which notes its calls in a log held by the test, and watches the menu command. The
 * feed and the updater are shared state, so each settings case first sets the feed to a marker,
 * and a fake updater is installed for one scope, before Event_Open starts it.
 */
#include "AppFixture.h"
#include "app/SparkleModule.h"
#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "domains/SmartPreferences.h"
#include "framework/RuntimeException.h"
#include "framework/ui/DocumentWindow.h"
#include "framework/ui/MenuLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using CoreFoundation::CFType;
using framework::MenuLayer;
namespace Sparkle = SparkleModule;

using Value = std::shared_ptr<const CFType>;

Value Text(const char* text) {
    return CoreFoundation::MakeCFString(text);
}
Value Integer(std::int64_t value) {
    return CoreFoundation::MakeCFNumber(value);
}
Value Yes() {
    return CoreFoundation::MakeCFBoolean(true);
}
// A fixed time, so that the result does not depend on the clock.
Value ADate() {
    return std::make_shared<CoreFoundation::CFDate>(700000000.0);
}

struct Stored {
    std::string key;
    Value value;
};

// One run of PrepareSettings: what is stored before, the result it must return, and what must be
// stored and chosen after it.
struct SettingsCase {
    const char* name;
    std::vector<Stored> before;
    bool goesOn;
    // The whole settings domain afterwards.
    std::vector<Stored> after;
    // The value FeedURL must have afterwards; kUntouched where PrepareSettings must not set a feed
    // at all.
    std::string feed;
};

// Not an address, so it cannot be confused with a chosen feed. Finding it afterwards proves that
// the feed was left alone and not set to the built-in one.
constexpr const char* kUntouched = "(untouched)";
constexpr const char* kSecureFeed = "https://feed.example.com/appcast.xml";

std::vector<SettingsCase> SettingsCases() {
    const Stored interval{Sparkle::kIntervalKey, Integer(Sparkle::kDefaultInterval)};
    const std::string builtIn = Sparkle::kBuiltInFeed;
    const auto feedOverride = [](const char* text) {
        return Stored{Sparkle::kFeedOverrideKey, Text(text)};
    };
    // Puts the default interval in front, so that a case about another key is not mixed up with
    // the writing of a missing interval. The list is taken by value, and the caller's copy stays
    // as it was.
    const auto withInterval = [&](std::vector<Stored> others) {
        others.insert(others.begin(), interval);
        return others;
    };
    // With updates enabled, this domain would gain an interval and lose both the feed and the last
    // check, which is text and not a date. Finding it unchanged shows that the disabling setting
    // is honoured before anything is written or removed.
    const std::vector<Stored> disabled = {{Sparkle::kDisableKey, Yes()},
                                          {Sparkle::kFeedKey, Text("https://old.example.com")},
                                          {Sparkle::kLastCheckKey, Text("yesterday")}};
    const std::vector<Stored> rightDates =
        withInterval({{Sparkle::kLastCheckKey, ADate()}, {Sparkle::kProfileDateKey, ADate()}});
    // An interval is written only where none is stored; 0 or even text stays. A stored feed goes,
    // and so do dates of a wrong type. An override counts only if it is https with a host;
    // otherwise the built-in feed is chosen, but the override stays stored.
    return {
        {"disabled: nothing written or removed", disabled, false, disabled, kUntouched},
        {"first run: the interval is written", {}, true, {interval}, builtIn},
        {"interval 0 kept",
         {{Sparkle::kIntervalKey, Integer(0)}},
         true,
         {{Sparkle::kIntervalKey, Integer(0)}},
         builtIn},
        {"interval as text kept",
         {{Sparkle::kIntervalKey, Text("daily")}},
         true,
         {{Sparkle::kIntervalKey, Text("daily")}},
         builtIn},
        {"feed removed",
         withInterval({{Sparkle::kFeedKey, Text("https://old.example.com/feed")}}),
         true,
         {interval},
         builtIn},
        {"empty feed removed",
         withInterval({{Sparkle::kFeedKey, Text("")}}),
         true,
         {interval},
         builtIn},
        {"dates kept", rightDates, true, rightDates, builtIn},
        {"dates of another type removed",
         withInterval(
             {{Sparkle::kLastCheckKey, Text("today")}, {Sparkle::kProfileDateKey, Integer(5)}}),
         true,
         {interval},
         builtIn},
        {"updates not disabled",
         withInterval({{Sparkle::kDisableKey, CoreFoundation::MakeCFBoolean(false)}}), true,
         withInterval({{Sparkle::kDisableKey, CoreFoundation::MakeCFBoolean(false)}}), builtIn},
        {"override not an address", withInterval({feedOverride("x")}), true,
         withInterval({feedOverride("x")}), builtIn},
        {"override empty", withInterval({feedOverride("")}), true, withInterval({feedOverride("")}),
         builtIn},
        {"override over plain http",
         withInterval({feedOverride("http://feed.example.com/appcast.xml")}), true,
         withInterval({feedOverride("http://feed.example.com/appcast.xml")}), builtIn},
        {"override without a host", withInterval({feedOverride("https://")}), true,
         withInterval({feedOverride("https://")}), builtIn},
        {"secure override used", withInterval({feedOverride(kSecureFeed)}), true,
         withInterval({feedOverride(kSecureFeed)}), kSecureFeed},
    };
}

class SparkleSettingsTest : public ::testing::Test {
protected:
    // Declared before the preferences, so the store root exists when they are made and is still
    // there when they are destroyed.
    TemporaryStoreRoot root;
    SmartPreferences prefs;
};

TEST_F(SparkleSettingsTest, PreparesTheFrameworkSettingsAndChoosesTheFeed) {
    for (const SettingsCase& c : SettingsCases()) {
        SCOPED_TRACE(c.name);
        // All rows share one preferences object, so what the previous row left has to go first.
        prefs.RemoveAll();
        for (const Stored& stored : c.before) {
            prefs.SetCFValue(stored.key, stored.value);
        }
        Sparkle::SetFeedURL(kUntouched);

        EXPECT_EQ(Sparkle::PrepareSettings(prefs), c.goesOn);

        std::vector<std::string> keys = prefs.Keys();
        std::vector<std::string> expectedKeys;
        for (const Stored& stored : c.after) {
            expectedKeys.push_back(stored.key);
            const Value now = prefs.CFValue(stored.key);
            // The first half turns a missing key into a failure instead of a null access. Equals
            // compares contents, as the stored object need not be the same one.
            EXPECT_TRUE(now && now->Equals(stored.value)) << stored.key;
        }
        std::sort(keys.begin(), keys.end());
        std::sort(expectedKeys.begin(), expectedKeys.end());
        // Finds keys that should have gone, which the loop above cannot see: a feed left behind
        // gives two keys where {interval} expects one. Both lists are sorted because the order of
        // the keys does not matter.
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(Sparkle::FeedURL(), c.feed);
    }
}

// The table compares the interval only with the module's own constant; here its number and its
// stored type are pinned.
TEST_F(SparkleSettingsTest, IntervalIsWrittenAsA64BitInteger) {
    ASSERT_TRUE(Sparkle::PrepareSettings(prefs));
    const framework::Variant interval = prefs.Value(Sparkle::kIntervalKey, framework::Variant());
    EXPECT_EQ(interval.Type(), framework::Variant::TypeInt64);
    EXPECT_EQ(interval.Int64Value(), 259200);
    EXPECT_TRUE(prefs.Dirty()) << "written with the other settings at the next synchronisation";
}

// Goes through the order of preference: a chosen feed wins over a stored one, a stored https feed
// is used once the chosen one is empty, and a stored http feed gives "" and is not passed on.
TEST_F(SparkleSettingsTest, FeedAskedForIsTheChosenOneOrASecureStoredOne) {
    Sparkle::SetFeedURL(kSecureFeed);
    prefs.SetValue(Sparkle::kFeedKey, "https://stored.example.com/feed");
    EXPECT_EQ(Sparkle::FeedURLString(prefs), kSecureFeed);
    Sparkle::SetFeedURL("");
    EXPECT_EQ(Sparkle::FeedURLString(prefs), "https://stored.example.com/feed");
    prefs.SetValue(Sparkle::kFeedKey, "http://stored.example.com/feed");
    EXPECT_EQ(Sparkle::FeedURLString(prefs), "");
}

// An update framework that is there, for the parts of the program that use one.
struct UpdaterLog {
    int starts = 0;
    std::vector<bool> checks;
};

class FakeUpdater : public Sparkle::Updater {
public:
    enum class Fault { None, InStart, InCheck };
    FakeUpdater(UpdaterLog& log, Fault fault) : log_(log), fault_(fault) {}
    bool Initialize() override {
        // Counted before the fault is raised, so a failed start also counts as one.
        // CheckForUpdates records its call before throwing for the same reason.
        ++log_.starts;
        if (fault_ == Fault::InStart) {
            throw framework::NilObjectException();
        }
        return true;
    }
    void CheckForUpdates(bool userRequested) override {
        log_.checks.push_back(userRequested);
        if (fault_ == Fault::InCheck) {
            throw framework::UnsupportedOperationException();
        }
    }

private:
    UpdaterLog& log_;
    Fault fault_;
};

class UpdatesTest : public AppFixture {
protected:
    // The enabled state is worked out by the menu's pass, so without the refresh an old state
    // would be read. The item must be visible in either state: it is greyed, not hidden.
    bool CheckItemEnabledAfterPass() {
        MenuLayer::Instance().Refresh(nullptr);
        framework::MenuItem* const item = framework::FindMenuItem("FileCheckForUpdates");
        EXPECT_TRUE(item->Visible());
        return item->Enabled();
    }
    void ExpectNothingShownOrLogged() {
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_TRUE(logLines.isEmpty());
    }
};

TEST_F(UpdatesTest, WithoutAnUpdateFrameworkCheckForUpdatesStaysDisabled) {
    app.Event_Open();
    EXPECT_FALSE(app.SparkleReady());
    EXPECT_FALSE(CheckItemEnabledAfterPass());
    // Repeats the check with a window open, so that the command is seen to stay disabled with and
    // without one.
    framework::DocumentWindow window;
    window.show();
    EXPECT_FALSE(CheckItemEnabledAfterPass());
    EXPECT_FALSE(MenuLayer::Instance().Perform("FileCheckForUpdates"));
    EXPECT_EQ(Sparkle::FeedURL(), Sparkle::kBuiltInFeed);
    ExpectNothingShownOrLogged();
}

TEST_F(UpdatesTest, AnUpdaterThatStartsEnablesTheCommandWhichAsksForOneCheck) {
    UpdaterLog log;
    const Sparkle::ScopedUpdater updater(
        std::make_unique<FakeUpdater>(log, FakeUpdater::Fault::None));
    app.Event_Open();
    EXPECT_TRUE(app.SparkleReady());
    // A second call must give the kept result without another start, so the log still shows 1.
    EXPECT_TRUE(Sparkle::Initialize());
    EXPECT_EQ(log.starts, 1) << "started once per run";
    EXPECT_TRUE(CheckItemEnabledAfterPass());

    framework::MenuItem& item = *framework::FindMenuItem("FileCheckForUpdates");
    EXPECT_FALSE(item.Event_Action()) << "the command goes on to other handlers";
    EXPECT_EQ(log.checks, std::vector<bool>{true});
    MenuLayer::Instance().Perform("FileCheckForUpdates");
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(log.checks, (std::vector<bool>{true, true}));
}

TEST_F(UpdatesTest, DisabledUpdatesNeverStartTheUpdater) {
    UpdaterLog log;
    const Sparkle::ScopedUpdater updater(
        std::make_unique<FakeUpdater>(log, FakeUpdater::Fault::None));
    // Set before Event_Open, because that is where the decision to start the updater is made.
    app.Prefs().SetValue(Sparkle::kDisableKey, true);
    app.Event_Open();
    EXPECT_EQ(log.starts, 0);
    EXPECT_FALSE(CheckItemEnabledAfterPass());
}

// Each block installs an updater of its own, and the first is gone at its closing brace. The
// second block therefore also shows that a failed start is not held against the next updater.
TEST_F(UpdatesTest, AFailingUpdaterIsUnavailableSilently) {
    UpdaterLog log;
    {
        const Sparkle::ScopedUpdater updater(
            std::make_unique<FakeUpdater>(log, FakeUpdater::Fault::InStart));
        app.Event_Open();
        EXPECT_FALSE(app.SparkleReady());
        EXPECT_FALSE(Sparkle::Initialize()) << "not tried again";
        EXPECT_EQ(log.starts, 1);
        EXPECT_FALSE(CheckItemEnabledAfterPass());
        // After the failed start this call must be dropped, so the log of checks stays empty.
        Sparkle::CheckForUpdates(true);
        EXPECT_TRUE(log.checks.empty()) << "nothing is sent to an unavailable updater";
    }
    {
        const Sparkle::ScopedUpdater updater(
            std::make_unique<FakeUpdater>(log, FakeUpdater::Fault::InCheck));
        ASSERT_TRUE(Sparkle::Initialize());
        // The fake records the check and then throws. The exception must end inside the module,
        // since nothing here catches it.
        Sparkle::CheckForUpdates(true);
        EXPECT_EQ(log.checks.size(), 1u);
    }
    // Placed after both blocks, so it covers the failed start and the failed check: neither may
    // show a box or write a log line.
    ExpectNothingShownOrLogged();
}

} // namespace
