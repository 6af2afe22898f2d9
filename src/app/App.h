#pragma once
// The program's one application object. It installs the menu bar and binds the application's menu
// handlers when it is created, handles the application's events and owns the state that lives as
// long as the process: the settings object, the mark that a domain was written and the cached
// application map.

#include "domains/PrefsOwner.h"
#include "framework/ui/Application.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PrefsID;
class SmartPreferences;
namespace CoreFoundation {
class CFDictionary;
}

class App : public framework::Application, public PrefsOwner {
    Q_OBJECT
public:
    static constexpr const char* kOopsMessage = "Oops! That last operation failed.";
    static constexpr const char* kProductName = "Vellumark";
    // The product's web page; the About window's link shows the same address.
    static constexpr const char* kWebPage = "https://vellumark.com/Vellumark/";

    // Settings of the program's options (Boolean) and their defaults, read without writing back.
    static constexpr const char* kRestoreWindowPositionsKey = "Restore Window Positions"; // true
    static constexpr const char* kKeepDomainsWindowOpenKey = "keep domains window open";  // true
    static constexpr const char* kKillPrefsDaemonKey = "Kill cfprefsd";                   // false
    // "Replace all keys when changing value" (false) is PrefsRoot::kReplaceAllKeysSetting.
    // The recent domains: an array of PrefsID::Export lines, most recent first.
    static constexpr const char* kRecentItemsKey = "Recent Items";

    App();
    ~App() override;

    // The one application object; IllegalCastException when it is not an App or there is none.
    static App& Instance();

    // The program's settings, created on the first call; the same object ever after.
    SmartPreferences& Prefs() override;
    // Records that a domain was written; the next deactivation or quit may restart the
    // preferences daemon.
    void FlushPrefs() override;
    // One identity per folder that holds the bundle identifier's preference file (see
    // PrefsFileSearch); at most one with firstOnly. The application map is read on the first
    // search after each deactivation.
    std::vector<std::shared_ptr<PrefsID>> PrefIDsForBundleID(const std::string& bundleID,
                                                             bool firstOnly);

    // Start-up: starts the updater.
    void Event_Open() override;
    void Event_Deactivate() override;
    bool Event_CancelClose() override;
    void Event_Close() override;
    bool Event_UnhandledException(const framework::RuntimeException& error) override;
    void Event_EnableMenuItems() override;

    // Shows the About window (the open one, or a new one) in front.
    bool _AppAbout_Action();
    bool _HelpVisitWebSite_Action();
    // Each toggles its option's setting.
    bool _OptionsRememberWindowsPositions_Action();
    bool _OptionsKeepDomainsWindowOpen_Action();
    bool _OptionsUpdatesAllEntriesOnEdit_Action();
    bool _OptionsKillcfprefsd_Action();

    // True when the updater started; enables "Check for Updates…".
    bool SparkleReady() const { return mSparkleReady; }

private:
    void BindMenuHandlers();
    // Prepares the update settings and starts the updater. A failure leaves updates unavailable,
    // silently: an optional component never troubles the start.
    void SparkleInit();
    // Restarts the preferences daemon when a domain was written since the last time and the
    // option asks for it.
    void flushPrefsIfNecessary();
    // Runs "killall cfprefsd"; its output and exit status are not looked at.
    void KillPrefsDaemon();
    // Stores the negation of the option item's setting.
    bool ToggleOption(std::string_view item);

    std::unique_ptr<SmartPreferences> mPrefs;
    bool mHadDirtyPrefs = false;
    std::shared_ptr<CoreFoundation::CFDictionary> mAppDict;
    bool mSparkleReady = false;
};
