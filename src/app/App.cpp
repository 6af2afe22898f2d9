#include "app/App.h"

#include "app/AboutWin.h"
#include "app/MenuBar1.h"
#include "app/ShellWindows.h"
#include "app/SparkleModule.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFPreferences.h"
#include "domains/PrefsFileSearch.h"
#include "domains/PrefsID.h"
#include "domains/PrefsRoot.h"
#include "domains/SmartPreferences.h"
#include "framework/FolderItem.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"
#include "framework/ui/Shell.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

struct Option {
    const char* item;
    const char* key;
    bool defaultValue;
};

// In the order of their check marks.
const Option kOptions[] = {
    {"OptionsRememberWindowsPositions", App::kRestoreWindowPositionsKey, true},
    {"OptionsKeepDomainsWindowOpen", App::kKeepDomainsWindowOpenKey, true},
    {"OptionsKillcfprefsd", App::kKillPrefsDaemonKey, false},
    {"OptionsUpdatesAllEntriesOnEdit", PrefsRoot::kReplaceAllKeysSetting, false},
};

const Option& OptionOf(std::string_view item) {
    for (const Option& option : kOptions) {
        if (option.item == item) {
            return option;
        }
    }
    throw framework::KeyNotFoundException(std::string(item));
}

// The daemon restart blocks the event loop; it never takes long, and never longer than this.
constexpr std::chrono::seconds kKillTimeLimit{10};

// The exception's class without its namespace, "NilObjectException" say.
QString KindOf(const std::exception& error) {
    const char* const mangled = typeid(error).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

App::App() {
    QCoreApplication::setApplicationName(QString::fromUtf8(kProductName));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vellumark.com"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));
    SetMenuBar(&MenuBar1::Instance());
    BindMenuHandlers();
}

App::~App() {
    // The recent entries open domains through this object.
    if (framework::MenuItem* const recents = framework::FindMenuItem("FileOpenRecent")) {
        recents->RemoveAll();
    }
    // The settings synchronise now, while the store is certainly still there.
    mPrefs.reset();
    SetMenuBar(nullptr);
}

App& App::Instance() {
    auto* const app = dynamic_cast<App*>(framework::Application::Instance());
    if (app == nullptr) {
        throw framework::IllegalCastException("the application object is not an App");
    }
    return *app;
}

void App::BindMenuHandlers() {
    AddMenuHandler("FileOpen", [this] { return _FileOpen_Action(); });
    AddMenuHandler("FileOpenBundleID", [this] { return _FileOpenBundleID_Action(); });
    AddMenuHandler("AppAbout", [this] { return _AppAbout_Action(); });
    AddMenuHandler("HelpVisitWebSite", [this] { return _HelpVisitWebSite_Action(); });
    AddMenuHandler("OptionsKillcfprefsd", [this] { return _OptionsKillcfprefsd_Action(); });
    AddMenuHandler("FileOpenGlobals", [this] { return _FileOpenGlobals_Action(); });
    AddMenuHandler("OptionsKeepDomainsWindowOpen",
                   [this] { return _OptionsKeepDomainsWindowOpen_Action(); });
    AddMenuHandler("OptionsRememberWindowsPositions",
                   [this] { return _OptionsRememberWindowsPositions_Action(); });
    AddMenuHandler("OptionsUpdatesAllEntriesOnEdit",
                   [this] { return _OptionsUpdatesAllEntriesOnEdit_Action(); });
}

SmartPreferences& App::Prefs() {
    if (!mPrefs) {
        mPrefs = std::make_unique<SmartPreferences>();
    }
    return *mPrefs;
}

void App::FlushPrefs() {
    mHadDirtyPrefs = true;
}

std::vector<std::shared_ptr<PrefsID>> App::PrefIDsForBundleID(const std::string& bundleID,
                                                              bool firstOnly) {
    if (CoreFoundation::IsNil(mAppDict)) {
        mAppDict = CoreFoundation::CFPreferences::ApplicationMap(false);
    }
    return PrefsFileSearch::Find(bundleID, firstOnly, mAppDict);
}

void App::Event_Open() {
    // Windows are never shown as tabs on this platform, so there is no tabbing to turn off.
    try {
        LoadRecentItems();
    } catch (...) {
        // A damaged settings store never stops the start; what was loaded stays.
    }
    SparkleInit();
}

void App::Event_NewDocument() {
    ShellWindows::PresentChooser();
}

void App::Event_OpenDocument(const framework::FolderItem& item) {
    HandleOpenFile(item);
}

void App::SparkleInit() {
    try {
        if (SparkleModule::PrepareSettings(Prefs())) {
            mSparkleReady = SparkleModule::Initialize();
        }
    } catch (...) {
        mSparkleReady = false;
    }
}

void App::Event_Deactivate() {
    // The map is read afresh after the user has been in another program.
    mAppDict = nullptr;
    flushPrefsIfNecessary();
}

void App::Event_NoVisibleWindow() {
    ShellWindows::PresentChooser();
    if (!framework::WindowRegistry::Instance().AnyVisible()) {
        Quit();
    }
}

bool App::Event_CancelClose() {
    // Taking the focus away ends a cell edit in progress, which commits it.
    if (QWidget* const focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    return false;
}

void App::Event_Close() {
    StoreRecentItems();
    Prefs().Sync(false);
    flushPrefsIfNecessary();
}

bool App::Event_UnhandledException(const framework::RuntimeException& error) {
    // The user sees only that it failed; the log keeps what failed, for a report.
    framework::Services::SystemLog(QStringLiteral("Unhandled exception: ") + KindOf(error) +
                                   QStringLiteral(": ") + QString::fromUtf8(error.what()));
    framework::Services::MessageBox(QString::fromUtf8(kOopsMessage));
    return true;
}

void App::Event_EnableMenuItems() {
    BuildRecentsMenu();
    for (const Option& option : kOptions) {
        if (framework::MenuItem* const item = framework::FindMenuItem(option.item)) {
            item->SetChecked(Prefs().BooleanValue(option.key, option.defaultValue));
        }
    }
    if (framework::MenuItem* const updates = framework::FindMenuItem("FileCheckForUpdates")) {
        updates->SetEnabled(mSparkleReady);
    }
}

bool App::_AppAbout_Action() {
    AboutWin& window = AboutWin::Instance();
    framework::WindowRegistry::BringForward(window);
    return true;
}

bool App::_HelpVisitWebSite_Action() {
    framework::Services::OpenUrl(QUrl(QString::fromUtf8(kWebPage)));
    return true;
}

bool App::_OptionsRememberWindowsPositions_Action() {
    return ToggleOption("OptionsRememberWindowsPositions");
}

bool App::_OptionsKeepDomainsWindowOpen_Action() {
    ToggleOption("OptionsKeepDomainsWindowOpen");
    ShellWindows::ChooserOptionsChanged();
    return true;
}

bool App::_OptionsUpdatesAllEntriesOnEdit_Action() {
    return ToggleOption("OptionsUpdatesAllEntriesOnEdit");
}

bool App::_OptionsKillcfprefsd_Action() {
    return ToggleOption("OptionsKillcfprefsd");
}

bool App::ToggleOption(std::string_view item) {
    const Option& option = OptionOf(item);
    const bool on = Prefs().BooleanValue(option.key, option.defaultValue);
    Prefs().SetValue(option.key, !on);
    return true;
}

void App::flushPrefsIfNecessary() {
    if (!mHadDirtyPrefs) {
        return;
    }
    // Cleared whatever the option says: a write followed by a deactivation with the option off
    // never causes a later restart.
    mHadDirtyPrefs = false;
    if (Prefs().BooleanValue(kKillPrefsDaemonKey, false)) {
        KillPrefsDaemon();
    }
}

void App::KillPrefsDaemon() {
    framework::ShellOptions options;
    options.timeLimit = kKillTimeLimit;
    framework::Shell shell(options);
    // The program and its one argument, never a command line for a shell.
    shell.Execute(QStringLiteral("killall"), {QStringLiteral("cfprefsd")});
}
