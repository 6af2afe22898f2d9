#pragma once
// Checking for new versions of the program through an optional update framework. The program
// only prepares the framework's settings, chooses the feed address, starts the framework once and
// asks it for a check when the user chooses "Check for Updates…".
//
// Linux has no such framework: software there is updated by the package manager. The updater in
// use is therefore AbsentUpdater, which is never available, so "Check for Updates…" stays
// disabled. Any failure of an updater counts as "unavailable", silently.

#include <memory>
#include <string>
#include <string_view>

class SmartPreferences;

namespace SparkleModule {

// What the program needs of an update framework.
class Updater {
public:
    virtual ~Updater() = default;
    // Loads the framework and makes the program its delegate; true when it is available. Called
    // at most once per process.
    virtual bool Initialize() = 0;
    // userRequested: a check that the user asked for, with the framework's own windows; false: a
    // check in the background.
    virtual void CheckForUpdates(bool userRequested) = 0;
};

// The only updater on this platform: there is no framework to load.
class AbsentUpdater final : public Updater {
public:
    bool Initialize() override { return false; }
    void CheckForUpdates(bool) override {}
};

// Settings of the update framework in the program's own settings.
inline constexpr const char* kDisableKey = "DisableSparkle";
inline constexpr const char* kIntervalKey = "SUScheduledCheckInterval";
inline constexpr const char* kFeedKey = "SUFeedURL";
inline constexpr const char* kProfileDateKey = "SULastProfileSubmissionDate";
inline constexpr const char* kLastCheckKey = "SULastCheckTime";
inline constexpr const char* kFeedOverrideKey = "SUFeedURLOverride";
// Three days, in seconds.
inline constexpr long long kDefaultInterval = 259200;
inline constexpr const char* kBuiltInFeed = "https://vellumark.com/Vellumark/appcast.xml";

// Prepares the settings at start-up and sets the feed address; false when the settings turn
// updates off ("DisableSparkle"), in which case nothing is written.
bool PrepareSettings(SmartPreferences& prefs);

// True for an https address with a host: the only kind of feed that is ever used.
bool IsSecureFeed(std::string_view address);

void SetFeedURL(std::string address);
const std::string& FeedURL();
// The address the framework is given when it asks: the feed address, or, while that is empty,
// the setting "SUFeedURL" when it is a secure feed.
std::string FeedURLString(SmartPreferences& prefs);

// Starts the updater on the first call and answers whether it is available; later calls answer
// the first call's outcome. Never throws.
bool Initialize();
// Asks an available updater for a check; does nothing otherwise. Never throws.
void CheckForUpdates(bool userRequested);

// Puts an updater in place of the one in use, and forgets whether one was started, for its
// lifetime.
class ScopedUpdater {
public:
    explicit ScopedUpdater(std::unique_ptr<Updater> updater);
    ~ScopedUpdater();
    ScopedUpdater(const ScopedUpdater&) = delete;
    ScopedUpdater& operator=(const ScopedUpdater&) = delete;

private:
    std::unique_ptr<Updater> saved_;
    int savedState_;
};

} // namespace SparkleModule
