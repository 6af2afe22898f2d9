/*
 * Runs the App over a temporary store root and checks what it does with its settings: the option
 * items, the restart of cfprefsd after a write, the application map and the synchronisation at the
 * end. Programs are not started; each request is recorded together with whether settings were
 * still waiting to be written. Tests toggle options through MenuLayer, write a domain with
 * WriteADomain and call the Event_ methods by hand, and the order of these calls decides what is
 * expected. The fake map counts its reads in a global, because a plain function has no fixture to
 * keep them in.
 */
#include "TemporaryStoreRoot.h"
#include "app/App.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "domains/PrefsFileSearch.h"
#include "domains/PrefsID.h"
#include "domains/PrefsRoot.h"
#include "domains/SmartPreferences.h"
#include "framework/DebugLogCapture.h"
#include "framework/FunctionRegistry.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"
#include "platform/cf/CoreFoundation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using framework::MenuLayer;
using Location = PrefsID::Location;

constexpr const char* kDomain = "com.example.Edited";
constexpr const char* kMapFunction = "_CFPreferencesCopyApplicationMap";
constexpr const char* kOtherMapFunction = "CFPreferencesCopyApplicationMap";

// The four options: their menu items, settings and defaults.
struct Option {
    const char* item;
    const char* key;
    // Shown while the key is missing or holds something other than a Boolean.
    bool byDefault;
};
const Option kOptions[] = {
    {"OptionsRememberWindowsPositions", App::kRestoreWindowPositionsKey, true},
    {"OptionsKeepDomainsWindowOpen", App::kKeepDomainsWindowOpenKey, true},
    {"OptionsUpdatesAllEntriesOnEdit", PrefsRoot::kReplaceAllKeysSetting, false},
    {"OptionsKillcfprefsd", App::kKillPrefsDaemonKey, false},
};

struct ProgramRun {
    QString program;
    QStringList args;
    std::chrono::milliseconds timeLimit;
    // Whether the App's settings were dirty when the program was asked for; this shows the order
    // of synchronisation and restart.
    bool settingsWaiting;
};

// Stands in for the system's application map: kDomain in one extra folder.
int gMapReads = 0;
std::string gMapFolder;

// Ignores its arguments and maps kDomain to an array with one folder URL. The caller owns the
// dictionary returned and has to release it.
CFDictionaryRef FakeApplicationMap(CFStringRef, CFStringRef) {
    ++gMapReads;
    const auto path = CoreFoundation::MakeCFString(gMapFolder);
    const void* url = CFURLCreateWithFileSystemPath(
        nullptr, static_cast<CFStringRef>(path->Reference()), kCFURLPOSIXPathStyle, true);
    const void* folders = CFArrayCreate(nullptr, &url, 1, &kCFTypeArrayCallBacks);
    const auto key = CoreFoundation::MakeCFString(kDomain);
    const void* keys[] = {key->Reference()};
    const CFDictionaryRef map =
        CFDictionaryCreate(nullptr, keys, &folders, 1, &kCFTypeDictionaryKeyCallBacks,
                           &kCFTypeDictionaryValueCallBacks);
    // The map retains the array and the array retains the URL, so after these releases the map
    // alone keeps them alive.
    CFRelease(folders);
    CFRelease(url);
    return map;
}

class AppSettingsTest : public ::testing::Test {
protected:
    AppSettingsTest() {
        // The file search keeps state outside the fixture, so it is reset before and after each
        // test of this class.
        PrefsFileSearch::ResetForTests();
        fake->runProgram = [this](const QString& program, const QStringList& args,
                                  const framework::ShellOptions& options) {
            runs.push_back({program, args, options.timeLimit, app.Prefs().Dirty()});
            return framework::ShellResult{};
        };
    }
    ~AppSettingsTest() override { PrefsFileSearch::ResetForTests(); }

    // Edits a domain as a domain window does: a change, then a synchronisation.
    void WriteADomain() {
        const auto domain = std::make_shared<PrefsRoot>(PrefsID(kDomain, Location::User, ""));
        domain->SetCFValue(CoreFoundation::MakeCFString("key"),
                           CoreFoundation::MakeCFString("value"));
        ASSERT_TRUE(domain->Sync());
    }

    bool CheckedAfterPass(std::string_view item) {
        MenuLayer::Instance().Refresh(nullptr);
        return framework::FindMenuItem(item)->Checked();
    }

    // Members are destroyed from the last up: the App goes first, while the run list, the fake
    // services and the store root it may still use exist.
    TemporaryStoreRoot root;
    framework::ScopedServices fake;
    std::vector<ProgramRun> runs;
    App app;
};

TEST_F(AppSettingsTest, OneSettingsObjectMadeOnFirstUse) {
    SmartPreferences& prefs = app.Prefs();
    EXPECT_EQ(&App::Instance().Prefs(), &prefs);
    EXPECT_EQ(&PrefsOwner::Current().Prefs(), &prefs);
}

TEST_F(AppSettingsTest, KillsTheDaemonOnceAfterAWrite) {
    ASSERT_TRUE(MenuLayer::Instance().Perform("OptionsKillcfprefsd"));
    WriteADomain();
    // The option is now on and a write is pending, so this deactivation restarts the daemon and
    // uses up the write; the next one finds nothing to do.
    app.Event_Deactivate();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "killall");
    EXPECT_EQ(runs[0].args, QStringList{"cfprefsd"});
    EXPECT_GT(runs[0].timeLimit.count(), 0);
    app.Event_Deactivate();
    EXPECT_EQ(runs.size(), 1u) << "no new write, no new restart";
}

TEST_F(AppSettingsTest, NeverKillsWithTheOptionOff) {
    WriteADomain();
    app.Event_Deactivate();
    MenuLayer::Instance().Perform("OptionsKillcfprefsd");
    app.Event_Deactivate();
    EXPECT_TRUE(runs.empty()) << "the first deactivation used up the write";
}

TEST_F(AppSettingsTest, OptionIsReadAtDeactivationNotAtTheWrite) {
    WriteADomain();
    MenuLayer::Instance().Perform("OptionsKillcfprefsd");
    app.Event_Deactivate();
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(AppSettingsTest, QuitSynchronisesTheSettingsThenKills) {
    MenuLayer::Instance().Perform("OptionsKillcfprefsd");
    WriteADomain();
    // Toggling the option left the settings dirty. At quit they must be written before killall is
    // asked for, so settingsWaiting is false in the recorded run.
    EXPECT_TRUE(app.Prefs().Dirty());
    app.Event_Close();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].settingsWaiting);
    EXPECT_FALSE(app.Prefs().Dirty());
}

TEST_F(AppSettingsTest, OptionsShowTheirSettingsAndToggle) {
    for (const Option& c : kOptions) {
        EXPECT_EQ(CheckedAfterPass(c.item), c.byDefault) << c.item;
    }
    EXPECT_TRUE(app.Prefs().Keys().empty()) << "reading an option writes nothing";
    for (const Option& c : kOptions) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(MenuLayer::Instance().Perform(c.item));
        EXPECT_EQ(CheckedAfterPass(c.item), !c.byDefault);
        // The fallback is an empty Variant, not the default, so the comparison is with what is
        // stored.
        EXPECT_EQ(app.Prefs().Value(c.key, framework::Variant()), framework::Variant(!c.byDefault));
        MenuLayer::Instance().Perform(c.item);
        EXPECT_EQ(CheckedAfterPass(c.item), c.byDefault);
        EXPECT_EQ(app.Prefs().Value(c.key, framework::Variant()), framework::Variant(c.byDefault))
            << "stored explicitly now";
    }
}

TEST_F(AppSettingsTest, AnOptionThatHoldsNoBooleanShowsItsDefaultAndTogglesToABoolean) {
    QStringList boxes;
    fake->messageBox = [&](const QString& text, QWidget*) { boxes.push_back(text); };
    const auto text = [](const char* t) { return CoreFoundation::MakeCFString(t); };
    // Values that a loose conversion could take for a Boolean, and one that it could not. With
    // integer 1 stored, OptionsKillcfprefsd still shows off, its default, and choosing it stores
    // true.
    const std::pair<const char*, std::shared_ptr<CoreFoundation::CFType>> stored[] = {
        {"text no", text("no")},
        {"text 1", text("1")},
        {"integer 1", CoreFoundation::MakeCFNumber(std::int64_t{1})},
        {"dictionary", std::make_shared<CoreFoundation::CFDictionary>(
                           std::vector<std::shared_ptr<CoreFoundation::CFType>>{text("k")},
                           std::vector<std::shared_ptr<CoreFoundation::CFType>>{text("v")})},
    };
    for (const auto& [what, value] : stored) {
        for (const Option& c : kOptions) {
            SCOPED_TRACE(std::string(c.item) + ", " + what);
            app.Prefs().SetCFValue(c.key, value);
            EXPECT_EQ(CheckedAfterPass(c.item), c.byDefault);
            ASSERT_TRUE(MenuLayer::Instance().Perform(c.item));
            EXPECT_EQ(app.Prefs().Value(c.key, framework::Variant()),
                      framework::Variant(!c.byDefault))
                << "a Boolean replaces what was there";
            EXPECT_EQ(CheckedAfterPass(c.item), !c.byDefault);
        }
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();

    // The options that act while no menu is shown follow the same rule.
    app.Prefs().SetCFValue(App::kKillPrefsDaemonKey, text("1"));
    app.Prefs().SetCFValue(PrefsRoot::kReplaceAllKeysSetting, text("1"));
    WriteADomain();
    app.Event_Deactivate();
    EXPECT_TRUE(runs.empty()) << "the daemon is restarted only when the option is on";
}

TEST_F(AppSettingsTest, ApplicationMapIsReadOncePerActivation) {
    const framework::FunctionRegistry::Hidden hidden(kMapFunction);
    framework::FunctionRegistry::Register("Carbon.framework", kOtherMapFunction,
                                          &FakeApplicationMap);
    gMapReads = 0;
    gMapFolder = (root.Root() / "Elsewhere").string();
    std::filesystem::create_directories(gMapFolder);
    // The file holds just a newline; the search is expected to find it by name, whatever its
    // content.
    std::ofstream(gMapFolder + "/" + kDomain + ".plist").put('\n');

    const auto found = app.PrefIDsForBundleID(kDomain, false);
    // Another identifier is served from the same read, so the count stays 1. Deactivation drops
    // the map, and the next search makes it 2.
    app.PrefIDsForBundleID("com.example.Else", true);
    EXPECT_EQ(gMapReads, 1);
    app.Event_Deactivate();
    app.PrefIDsForBundleID(kDomain, true);
    EXPECT_EQ(gMapReads, 2);
    // Comes before the ASSERT: a failure there returns at once and would leave the fake registered
    // for later tests.
    framework::FunctionRegistry::Unregister("Carbon.framework", kOtherMapFunction);

    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Where(), Location::Other);
    EXPECT_EQ(found[0]->FullID(), gMapFolder + "/" + kDomain);
}

TEST_F(AppSettingsTest, WithoutAnApplicationMapTheStandardFoldersAreSearched) {
    const framework::FunctionRegistry::Hidden first(kMapFunction);
    const framework::FunctionRegistry::Hidden second(kOtherMapFunction);
    std::filesystem::create_directories(root.UserPreferences());
    std::ofstream(root.UserPreferences() / (std::string(kDomain) + ".plist")).put('\n');
    const auto found = app.PrefIDsForBundleID(kDomain, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Where(), Location::User);
    EXPECT_TRUE(app.PrefIDsForBundleID("../Escaped", false).empty());
}

// Uses no fixture, because the App has to be destroyed inside the test to see what that does. Each
// block ends before the next App is made.
TEST(AppShutDownTest, SettingsAreSynchronisedWhenTheApplicationGoes) {
    TemporaryStoreRoot root;
    framework::DebugLogCapture log;
    {
        App app;
        app.Prefs().SetValue("saved", 1);
    }
    _CFPreferencesResetForTests();
    EXPECT_TRUE(SmartPreferences().HasKey("saved"));

    {
        App app;
        app.Prefs().SetValue("unsaved", 2);
        // The failure is set after the change, so that it hits the synchronisation done as the App
        // is destroyed. The log spans both blocks, so its single line also shows that the first
        // App went without a report.
        _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"App's prefs sync failed"});
}

} // namespace
