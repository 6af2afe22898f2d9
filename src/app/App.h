#pragma once
// The program's one application object. It installs the menu bar and binds the application's menu
// handlers when it is created, handles the application's events and owns the state that lives as
// long as the process: the settings object, the recent domains, the mark that a domain was written
// and the cached application map. Every way of opening a domain ends in HandleOpenID.
//
// The opening of domains is in AppOpening.cpp, the recent domains in AppRecents.cpp.

#include "domains/PrefsOwner.h"
#include "framework/ui/Application.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PrefsID;
class SmartPreferences;
namespace CoreFoundation {
class CFDictionary;
}
namespace framework {
class FolderItem;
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
    // How many recent domains the Open Recent submenu shows and the settings keep.
    static constexpr std::size_t kRecentsInMenu = 21;
    static constexpr std::size_t kRecentsStored = 10;
    // Why a property list outside the preference folders is not opened.
    static constexpr const char* kOutsidePreferencesMessage =
        "To avoid unwanted side effects, Vellumark only opens preferences of plist files residing "
        "in a Preferences folder.\n\nTo edit genuine plist files, use a property-list editor.";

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

    // Opening domains.
    // A preference file in one of the preference folders opens its domain; an application bundle
    // opens the domain of its identifier. Anything else is refused with a beep (and a message for
    // a property list outside the preference folders).
    void HandleOpenFile(const framework::FolderItem& item);
    // Puts the domain chooser away, then brings the domain's window to the front, or opens a new
    // one numbered by the count of domain windows + 1.
    void HandleOpenID(const std::shared_ptr<const PrefsID>& id);
    // The domain of the identifier's preference file; the user picks when there are several. Nil
    // when there is none or the user cancelled.
    std::shared_ptr<const PrefsID> LocatePrefsIDForBundleID(const std::string& bundleID);
    // The Open dialog; the chosen item goes to HandleOpenFile.
    void OpenWithFileChooser();

    // Recent domains, most recent first.
    // Puts the domain at the front, replacing an entry of the same identity; nil adds nothing.
    void AddToRecentItems(const std::shared_ptr<const PrefsID>& id);
    // A copy of the list.
    std::vector<std::shared_ptr<const PrefsID>> RecentItems() const;

    // Start-up: loads the recent domains, then starts the updater.
    void Event_Open() override;
    void Event_NewDocument() override;
    void Event_OpenDocument(const framework::FolderItem& item) override;
    void Event_Deactivate() override;
    // There is no menu bar without a window: the chooser comes back, and the program quits only
    // when not even the chooser can be shown (closing the chooser as the last window quits).
    void Event_NoVisibleWindow() override;
    bool Event_CancelClose() override;
    void Event_Close() override;
    bool Event_UnhandledException(const framework::RuntimeException& error) override;
    void Event_EnableMenuItems() override;

    bool _FileOpen_Action();
    bool _FileOpenBundleID_Action();
    // Shows the About window (the open one, or a new one) in front.
    bool _AppAbout_Action();
    // The global domain: the host-wide one while Alt (Option) is held, else the user's.
    bool _FileOpenGlobals_Action();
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
    // Refills the Open Recent submenu (21 entries at most); enabled while the list has any.
    void BuildRecentsMenu();
    // The recent list from the settings: entries that cannot be read are skipped.
    void LoadRecentItems();
    // The first ten entries into the settings.
    void StoreRecentItems();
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
    std::vector<std::shared_ptr<const PrefsID>> mRecentItems;
    bool mHadDirtyPrefs = false;
    std::shared_ptr<CoreFoundation::CFDictionary> mAppDict;
    bool mSparkleReady = false;
};
