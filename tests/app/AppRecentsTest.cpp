// The recent domains: most recent first, one entry per domain, 21 in the Open Recent submenu and
// 10 kept across runs; a damaged stored list loads what it can.
#include "ShellFixture.h"

#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "domains/SmartPreferences.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/MenuLayer.h"

#include <QAction>
#include <QMenu>

namespace {

using framework::FindMenuItem;
using framework::MenuLayer;
using Location = PrefsID::Location;
using vmtest::ShellTest;
using vmtest::User;

// The helpers read the recent domains in two other places besides the App's own list: the submenu
// and the stored settings. A test can so tell which of them is wrong.
class AppRecentsTest : public ShellTest {
protected:
    std::vector<std::string> RecentTitles() const {
        std::vector<std::string> titles;
        for (const auto& id : app.RecentItems()) {
            titles.push_back(id->Title());
        }
        return titles;
    }

    std::vector<std::string> MenuTexts() {
        MenuLayer::Instance().Refresh(nullptr);
        std::vector<std::string> texts;
        for (const auto& item : FindMenuItem("FileOpenRecent")->Children()) {
            texts.push_back(item->Text());
        }
        return texts;
    }

    std::vector<std::string> StoredLines() {
        const auto stored = std::dynamic_pointer_cast<CoreFoundation::CFArray>(
            app.Prefs().CFValue(App::kRecentItemsKey));
        // The cast gives null both for a missing value and for one of another type. The marker
        // counts as one line, so a test that expects no lines fails unless an empty array was
        // really stored.
        if (!stored) {
            return {"(no array)"};
        }
        return CoreFoundation::StringValues(stored);
    }

    // A new App started over the settings value, as a later run finds it.
    void StartWith(const std::shared_ptr<CoreFoundation::CFType>& value) {
        // The old App has to go before the value is written: an App synchronises its settings when
        // it is destroyed, and that could still change the store afterwards.
        mApp.reset();
        {
            // This settings object lives only in the block. The value is synchronised, and the
            // object gone, before the new App is made.
            SmartPreferences prefs;
            prefs.SetCFValue(App::kRecentItemsKey, value);
            prefs.Sync(true);
        }
        mApp.emplace();
        app.Event_Open();
    }
};

TEST_F(AppRecentsTest, ThirtyOpenedShowTwentyOneAndKeepTen) {
    std::vector<std::string> newestFirst;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "com.example.D" + std::to_string(i);
        app.AddToRecentItems(User(name));
        // Inserting at the front gives D29 down to D0, the order the App should hold.
        newestFirst.insert(newestFirst.begin(), name);
    }
    EXPECT_EQ(RecentTitles(), newestFirst);
    // The App still holds all 30. The submenu shows the first 21, D29 to D9, and after the restart
    // D29 to D20 are left.
    EXPECT_EQ(MenuTexts(), std::vector<std::string>(newestFirst.begin(), newestFirst.begin() + 21));
    EXPECT_TRUE(FindMenuItem("FileOpenRecent")->Enabled());

    Restart();
    EXPECT_EQ(RecentTitles(),
              std::vector<std::string>(newestFirst.begin(), newestFirst.begin() + 10));
    EXPECT_EQ(StoredLines().size(), 10u);
}

TEST_F(AppRecentsTest, OneEntryPerDomain) {
    app.AddToRecentItems(User("com.example.A"));
    app.AddToRecentItems(User("com.example.B"));
    app.AddToRecentItems(std::make_shared<PrefsID>("com.example.B", Location::Host, ""));
    // Differs from the first entry in letter case only, so that entry goes and the new spelling
    // stands in front. The two B domains both stay, because their locations differ.
    app.AddToRecentItems(User("COM.EXAMPLE.a"));
    EXPECT_EQ(RecentTitles(), (std::vector<std::string>{"COM.EXAMPLE.a", "com.example.B (Hosts)",
                                                        "com.example.B"}));
}

TEST_F(AppRecentsTest, AnEmptyListDisablesOpenRecent) {
    EXPECT_TRUE(MenuTexts().empty());
    EXPECT_FALSE(FindMenuItem("FileOpenRecent")->Enabled());
}

TEST_F(AppRecentsTest, TheGlobalDomainsAreStoredWithAnEmptyIdentifierAndComeBack) {
    app.AddToRecentItems(std::make_shared<PrefsID>("", Location::User, ""));
    app.AddToRecentItems(std::make_shared<PrefsID>("", Location::Host, ""));
    Restart();
    // A line is identifier, tab, location number, tab, folder. Host is 1 and User is 2; the host
    // domain was added last and so comes first.
    EXPECT_EQ(StoredLines(), (std::vector<std::string>{"\t1\t", "\t2\t"}));
    EXPECT_EQ(RecentTitles(), (std::vector<std::string>{"Global (host)", "Global"}));
}

TEST_F(AppRecentsTest, ADamagedStoredListLoadsWhatItCan) {
    using CoreFoundation::MakeCFString;
    const std::string userFolder = root.UserPreferences().string();
    // The number, the identifier with a slash and the one made of two dots are dropped.
    // com.example.B loads although it has no tabs, and the last line loads as the host-wide global
    // domain.
    const auto mixed = std::make_shared<CoreFoundation::CFMutableArray>(0);
    mixed->Append(std::make_shared<CoreFoundation::CFNumber>(std::int64_t{7}));
    mixed->Append(MakeCFString("com.example.A\t2\t" + userFolder));
    mixed->Append(MakeCFString("com.example/Climb\t2\t" + userFolder));
    mixed->Append(MakeCFString(""));
    mixed->Append(MakeCFString("..\t1\t"));
    mixed->Append(MakeCFString("com.example.B"));
    mixed->Append(MakeCFString("\t1\t"));

    struct Case {
        const char* what;
        std::shared_ptr<CoreFoundation::CFType> stored;
        std::vector<std::string> loaded;
    };
    const Case cases[] = {
        {"a string, not a list", MakeCFString("com.example.A\t2\t"), {}},
        {"a list with bad elements", mixed, {"com.example.A", "com.example.B", "Global (host)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(c.stored);
        EXPECT_EQ(RecentTitles(), c.loaded);
        app.Event_Close();
        EXPECT_EQ(StoredLines().size(), c.loaded.size()) << "quitting stores a proper list";
    }
}

TEST_F(AppRecentsTest, ChoosingARecentEntryOpensItsDomainAndOldEntriesGoLater) {
    app.AddToRecentItems(User("com.example.A"));
    app.AddToRecentItems(User("com.example.B"));
    // The opening window causes another enabling pass while the chosen entry still runs.
    const auto makeWindow = windows->newDefaultsWin;
    // makeWindow keeps the fixture's own function, so the replacement can call it without calling
    // itself. The extra pass rebuilds the submenu inside the trigger of one of its own actions.
    windows->newDefaultsWin = [&](const std::shared_ptr<const PrefsID>& id, std::int64_t n) {
        QWidget* const window = makeWindow(id, n);
        MenuLayer::Instance().Refresh(nullptr);
        return window;
    };
    framework::DocumentWindow front;
    front.show();
    MenuLayer::Instance().Refresh(&front);
    auto* const bar = qobject_cast<framework::MenuBarView*>(front.menuBar());
    ASSERT_NE(bar, nullptr);
    QMenu* const submenu = bar->MenuFor("FileOpenRecent");
    ASSERT_NE(submenu, nullptr);
    ASSERT_EQ(submenu->actions().size(), 2);
    // Index 1 is the older entry, A. The QPointer turns null when the action is deleted, which
    // lets the test see when that happens.
    const QPointer<QAction> oldEntry = submenu->actions().at(1);
    EXPECT_EQ(oldEntry->text(), "com.example.A");

    oldEntry->trigger();
    EXPECT_EQ(OpenedTitles(), std::vector<std::string>{"com.example.A"});
    EXPECT_EQ(RecentTitles(), (std::vector<std::string>{"com.example.A", "com.example.B"}));
    EXPECT_EQ(submenu->actions().size(), 2);
    EXPECT_EQ(submenu->actions().at(0)->text(), "com.example.A");
    EXPECT_TRUE(oldEntry) << "an entry replaced while it runs goes only later";
    // Deferred deletes wait for an event loop, and none runs here, so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldEntry);

    // Choosing it again brings the open window forward instead of opening a second one.
    MenuLayer::Instance().Choose(*FindMenuItem("FileOpenRecent")->Item(0), &front);
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
