// How domains open: one window per domain, numbered by the domain windows open; the global domain;
// the Open dialog; the start with and without documents; the chooser brought back when nothing
// else is left visible.
#include "ShellFixture.h"

#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFString.h"
#include "domains/SmartPreferences.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>

namespace {

namespace fs = std::filesystem;
using framework::MenuLayer;
using Location = PrefsID::Location;
using vmtest::ShellTest;
using vmtest::User;

class AppOpeningTest : public ShellTest {
protected:
    std::vector<std::int64_t> Instances() const {
        std::vector<std::int64_t> numbers;
        for (const auto& window : opened) {
            numbers.push_back(window ? window->instance : -1);
        }
        return numbers;
    }
};

TEST_F(AppOpeningTest, ADomainOpensOnceAndNewWindowsCountTheOpenOnes) {
    app.HandleOpenID(User("com.example.A"));
    app.HandleOpenID(User("com.example.B"));
    EXPECT_EQ(Instances(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(framework::WindowRegistry::Instance().Window(0), opened[1].data());

    // Same identifier in other letter case, from another folder: the open window comes forward.
    app.HandleOpenID(std::make_shared<PrefsID>("COM.EXAMPLE.A", Location::User, "/elsewhere"));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(framework::WindowRegistry::Instance().Window(0), opened[0].data());
    EXPECT_TRUE(opened[0]->isVisible());

    // The host-wide domain of the same identifier is another domain.
    app.HandleOpenID(std::make_shared<PrefsID>("com.example.A", Location::Host, ""));
    EXPECT_EQ(Instances(), (std::vector<std::int64_t>{1, 2, 3}));

    // Two windows left open: the next one is number 3 again, beside the window numbered 3.
    delete opened[0].data();
    app.HandleOpenID(User("com.example.C"));
    EXPECT_EQ(Instances(), (std::vector<std::int64_t>{-1, 2, 3, 3}));
    EXPECT_EQ(dismissed, 5) << "every opening puts the chooser away first";
}

TEST_F(AppOpeningTest, OpenGlobalsOpensTheHostWideDomainWhileAltIsHeld) {
    struct Case {
        Qt::KeyboardModifiers held;
        const char* title;
        Location where;
    };
    const Case cases[] = {
        {Qt::NoModifier, "Global", Location::User},
        {Qt::AltModifier, "Global (host)", Location::Host},
        {Qt::AltModifier | Qt::ShiftModifier, "Global (host)", Location::Host},
    };
    for (const Case& c : cases) {
        modifiers = c.held;
        opened.clear();
        for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
            delete window;
        }
        ASSERT_TRUE(MenuLayer::Instance().Perform("FileOpenGlobals"));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->ID()->Title(), c.title);
        EXPECT_EQ(opened[0]->ID()->Where(), c.where);
        EXPECT_EQ(opened[0]->ID()->FullID(), PrefsID::kAnyApplication);
    }
}

TEST_F(AppOpeningTest, OpenAsksForAPlistOrAnAppInTheUsersPreferencesFolder) {
    WriteFile(root.UserPreferences() / "com.example.A.plist", EmptyPlist());
    dialogAnswer = {
        QString::fromStdString((root.UserPreferences() / "com.example.A.plist").string())};
    ASSERT_TRUE(MenuLayer::Instance().Perform("FileOpen"));
    EXPECT_EQ(dismissed, 2) << "before the dialog, and again when the domain opens";
    ASSERT_EQ(requests.size(), 1u);
    const framework::OpenFileRequest& request = requests[0];
    EXPECT_EQ(request.title, "Open");
    EXPECT_EQ(request.prompt, "Choose a .plist file or an app to open its preferences");
    EXPECT_EQ(request.directory.toStdString(), root.UserPreferences().string());
    EXPECT_FALSE(request.multiple);
    EXPECT_EQ(request.packageSuffixes, QStringList{".app"});
    EXPECT_EQ(request.nameFilters.value(0), "Property List or Application (*.plist *.app)");
    EXPECT_EQ(OpenedTitles(), std::vector<std::string>{"com.example.A"});

    dialogAnswer.clear();
    ASSERT_TRUE(MenuLayer::Instance().Perform("FileOpen"));
    EXPECT_EQ(opened.size(), 1u) << "cancelled: nothing more";
}

TEST_F(AppOpeningTest, OpenBundleIDPresentsTheChooser) {
    ASSERT_TRUE(MenuLayer::Instance().Perform("FileOpenBundleID"));
    EXPECT_EQ(presented, 1);
}

TEST_F(AppOpeningTest, AHiddenChooserComesBackWhenNothingElseIsVisible) {
    // A chooser window that Dismiss hides, as the real one does while the option is off.
    framework::DocumentWindow chooser;
    windows->presentChooser = [&] { chooser.show(); };
    windows->dismissChooser = [&] { chooser.hide(); };
    app.Event_NewDocument();
    ASSERT_TRUE(chooser.isVisible());

    // Open… cancelled: the chooser was put away and nothing took its place.
    ASSERT_TRUE(MenuLayer::Instance().Perform("FileOpen"));
    EXPECT_TRUE(chooser.isVisible());

    // A domain opened: the chooser stays hidden behind it.
    app.HandleOpenID(User("com.example.A"));
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(opened[0]->isVisible());

    // With that window still up, a cancelled Open… leaves the chooser hidden.
    ASSERT_TRUE(MenuLayer::Instance().Perform("FileOpen"));
    EXPECT_FALSE(chooser.isVisible());

    // That window closed as the last one shown: the chooser comes back.
    opened[0]->close();
    app.Event_NoVisibleWindow();
    EXPECT_TRUE(chooser.isVisible());
}

TEST_F(AppOpeningTest, WithNoWindowLeftToShowTheProgramQuits) {
    windows->presentChooser = [] {};
    app.AddToRecentItems(User("com.example.A"));
    app.Event_NoVisibleWindow();
    // Quitting stored the recent domains.
    EXPECT_TRUE(app.Prefs().HasKey(App::kRecentItemsKey));
}

TEST_F(AppOpeningTest, StartLoadsRecentsFirstThenOpensEachDocumentInOrder) {
    WriteFile(root.UserPreferences() / "com.example.A.plist", EmptyPlist());
    WriteFile(root.UserPreferences() / "com.example.B.plist", EmptyPlist());
    // A recent entry stored by an earlier run.
    const auto stored = std::make_shared<CoreFoundation::CFMutableArray>(0);
    stored->Append(CoreFoundation::MakeCFString(User("com.example.Old")->Export()));
    app.Prefs().SetValue(App::kRecentItemsKey, framework::Variant(stored));
    const auto path = [&](const char* name) {
        return QString::fromStdString((root.UserPreferences() / name).string());
    };
    app.Start({path("com.example.A.plist"), path("com.example.B.plist")});
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(OpenedTitles(), (std::vector<std::string>{"com.example.A", "com.example.B"}));
    std::vector<std::string> recents;
    for (const auto& id : app.RecentItems()) {
        recents.push_back(id->BundleID());
    }
    EXPECT_EQ(recents,
              (std::vector<std::string>{"com.example.B", "com.example.A", "com.example.Old"}));
}

TEST_F(AppOpeningTest, StartWithoutDocumentsPresentsTheChooser) {
    app.Start({});
    EXPECT_EQ(presented, 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(AppOpeningTest, KeepDomainsWindowOpenTellsTheChooser) {
    ASSERT_TRUE(MenuLayer::Instance().Perform("OptionsKeepDomainsWindowOpen"));
    EXPECT_EQ(optionsChanged, 1);
    EXPECT_FALSE(app.Prefs().Value(App::kKeepDomainsWindowOpenKey, true).BooleanValue());
}

TEST_F(AppOpeningTest, LocatingAnIdentifierAsksOnlyWhenThereAreSeveralFiles) {
    WriteFile(root.UserPreferences() / "com.example.One.plist", EmptyPlist());
    WriteFile(root.UserPreferences() / "com.example.Two.plist", EmptyPlist());
    WriteFile(root.HostPreferences() / "com.example.Two.plist", EmptyPlist());

    EXPECT_EQ(app.LocatePrefsIDForBundleID("com.example.None"), nullptr);
    const auto one = app.LocatePrefsIDForBundleID("com.example.One");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Where(), Location::User);
    EXPECT_TRUE(choices.empty());

    choiceAnswer = -1;
    EXPECT_EQ(app.LocatePrefsIDForBundleID("com.example.Two"), nullptr) << "cancelled";
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_EQ(choices[0].size(), 2u);
    EXPECT_EQ(choices[0][0]->Type(), "User");
    EXPECT_EQ(choices[0][1]->Type(), "Host");
    choiceAnswer = 1;
    EXPECT_EQ(app.LocatePrefsIDForBundleID("com.example.Two")->Where(), Location::Host);
}

} // namespace
