#include "app/SparkleModule.h"

#include "domains/SmartPreferences.h"
#include "framework/Variant.h"

#include <QUrl>

#include <cstdint>

namespace SparkleModule {

namespace {

enum State : int { NotTried, Unavailable, Available };

struct Module {
    std::unique_ptr<Updater> updater = std::make_unique<AbsentUpdater>();
    int state = NotTried;
    std::string feedURL;
};

Module& Current() {
    static Module module;
    return module;
}

// A value that the framework keeps as a date is dropped when something else is stored there.
void RemoveUnlessDate(SmartPreferences& prefs, const std::string& key) {
    const framework::Variant value = prefs.Value(key, framework::Variant());
    if (!value.IsNil() && value.Type() != framework::Variant::TypeDate) {
        prefs.Remove(key);
    }
}

} // namespace

bool PrepareSettings(SmartPreferences& prefs) {
    if (prefs.Value(kDisableKey, false).BooleanValue()) {
        return false;
    }
    if (!prefs.HasKey(kIntervalKey)) {
        prefs.SetValue(kIntervalKey, static_cast<std::int64_t>(kDefaultInterval));
    }
    if (prefs.HasKey(kFeedKey)) {
        prefs.Remove(kFeedKey);
    }
    RemoveUnlessDate(prefs, kProfileDateKey);
    RemoveUnlessDate(prefs, kLastCheckKey);
    // An override that is not a secure address could hand the program's updates to anyone on the
    // way; it is ignored like an empty one.
    const std::string override = prefs.Value(kFeedOverrideKey, "").StringValue();
    SetFeedURL(IsSecureFeed(override) ? override : std::string(kBuiltInFeed));
    return true;
}

bool IsSecureFeed(std::string_view address) {
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void SetFeedURL(std::string address) {
    Current().feedURL = std::move(address);
}

const std::string& FeedURL() {
    return Current().feedURL;
}

std::string FeedURLString(SmartPreferences& prefs) {
    if (!FeedURL().empty()) {
        return FeedURL();
    }
    std::string stored = prefs.Value(kFeedKey, "").StringValue();
    return IsSecureFeed(stored) ? stored : std::string();
}

bool Initialize() {
    Module& module = Current();
    if (module.state == NotTried) {
        // Set first: a failed start is not tried again.
        module.state = Unavailable;
        try {
            if (module.updater->Initialize()) {
                module.state = Available;
            }
        } catch (...) {
            // An optional component that fails is simply not there.
        }
    }
    return module.state == Available;
}

void CheckForUpdates(bool userRequested) {
    Module& module = Current();
    if (module.state != Available) {
        return;
    }
    try {
        module.updater->CheckForUpdates(userRequested);
    } catch (...) {
        // The framework reports its own results; a failure of its own leaves nothing to show.
    }
}

ScopedUpdater::ScopedUpdater(std::unique_ptr<Updater> updater)
    : saved_(std::move(Current().updater)), savedState_(Current().state) {
    Current().updater = std::move(updater);
    Current().state = NotTried;
}

ScopedUpdater::~ScopedUpdater() {
    Current().updater = std::move(saved_);
    Current().state = savedState_;
}

} // namespace SparkleModule
