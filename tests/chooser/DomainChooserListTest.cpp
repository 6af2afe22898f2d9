// The chooser's list: the names it gathers from the store, the rows a filter leaves and the
// selection that follows, the dates and their sort, "Show Dates", and the busy overlay.
#include "ChooserFixture.h"

#include <QLocale>
#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace {

using vmtest::ChooserTest;

// 2024-01-05 15:04:09 and 2023-06-30 08:00:00 GMT.
constexpr std::time_t kJanuary = 1704467049;
constexpr std::time_t kJune = 1688112000;

// Dates in the C locale's words, on GMT's clock.
class FixedClockAndLocale {
public:
    // Members are initialised before this body runs, so mLocale already holds the default locale
    // of before when the body replaces it. The name of the old zone is copied into a string
    // because setenv may overwrite the memory that getenv points to.
    FixedClockAndLocale() {
        if (const char* zone = std::getenv("TZ")) {
            mZone = zone;
        }
        setenv("TZ", "UTC", 1);
        // Changing TZ alone is not enough: tzset makes the C library read it again before a local
        // time is worked out.
        tzset();
        QLocale::setDefault(QLocale::c());
    }
    ~FixedClockAndLocale() {
        // A zone that was not set is removed again rather than set to an empty text, since an
        // empty TZ is a setting of its own.
        mZone ? setenv("TZ", mZone->c_str(), 1) : unsetenv("TZ");
        tzset();
        QLocale::setDefault(mLocale);
    }
    // A second object made by copying would put back the zone and the locale twice, so the guard
    // cannot be copied.
    FixedClockAndLocale(const FixedClockAndLocale&) = delete;
    FixedClockAndLocale& operator=(const FixedClockAndLocale&) = delete;

private:
    // No value means that TZ was not set at all, which the destructor tells apart from an empty
    // one.
    std::optional<std::string> mZone;
    QLocale mLocale;
};

// Follows the three stages one by one: a chooser just made holds no names, its activation gathers
// them at once, and the rows appear when the pending build has run. The name from the container
// folder is merged into the same sorted list as the others.
TEST_F(ChooserTest, TheStoreIsGatheredOnTheFirstActivationAndListedSortedAfterOnePass) {
    for (const char* name : {"com.b.Tool", "Com.a.Tool", "zeta"}) {
        AddDomain(name);
    }
    WriteFile(root.ContainerPreferences("com.c.Boxed") / "com.c.Boxed.plist", EmptyPlist());
    // The global domain is no row of its own.
    WriteFile(root.UserPreferences() / ".GlobalPreferences.plist", EmptyPlist());

    DomainChooser* const chooser = DomainChooserTestAccess::Make();
    EXPECT_TRUE(DomainChooserTestAccess::Domains(*chooser).empty()) << "nothing before";
    DomainChooserTestAccess::Activate(*chooser);
    EXPECT_EQ(DomainChooserTestAccess::Domains(*chooser),
              (std::vector<std::string>{"Com.a.Tool", "com.b.Tool", "com.c.Boxed", "zeta"}));
    EXPECT_EQ(List(*chooser).ListCount(), 0) << "the list is built on the next pass";
    EXPECT_TRUE(DomainChooserTestAccess::BuildPending(*chooser));
    WaitForBuild(*chooser);
    EXPECT_EQ(Rows(*chooser), DomainChooserTestAccess::Domains(*chooser));
    EXPECT_EQ(commandRuns, 0) << "the application map is there";

    // A later activation gathers nothing again.
    AddDomain("com.d.New");
    // The store now holds five domains, but the names gathered earlier stay, so the count remains
    // four and no build is scheduled.
    DomainChooserTestAccess::Activate(*chooser);
    EXPECT_FALSE(DomainChooserTestAccess::BuildPending(*chooser));
    EXPECT_EQ(DomainChooserTestAccess::Domains(*chooser).size(), 4u);
    delete chooser;
}

// The tool's output is read as one line of names parted by commas. The line break at its end does
// no harm, while one between names makes the whole output unusable and leaves the list empty.
TEST_F(ChooserTest, WithoutAMapTheToolsOneLineIsListedAndAnythingElseIsLogged) {
    // An empty store offers no application map: the names come from the tool.
    commandOutput = "com.x, com.w\n";
    DomainChooser& chooser = Start();
    EXPECT_EQ(commandRuns, 1);
    EXPECT_EQ(Rows(chooser), (std::vector<std::string>{"com.w", "com.x"}));
    delete &chooser;

    // Two lines: logged, and the list is built all the same, so the overlay goes.
    commandOutput = "com.x\ncom.w\n";
    // The lines of the first start are dropped, so the count below belongs to the second start
    // alone.
    logLines.clear();
    DomainChooser& again = Start();
    EXPECT_TRUE(Rows(again).empty());
    EXPECT_TRUE(Hud(again).isHidden());
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].startsWith("Unexpected result from '")) << logLines[0].toStdString();
    // The line break between the names is logged as a backslash and an n, and the one at the end
    // is left out, so the message stays on one line.
    EXPECT_TRUE(logLines[0].endsWith("defaults domains' command: com.x\\ncom.w"))
        << logLines[0].toStdString();
}

// Checks the filter through its three outcomes: several rows, one row and none. A row is selected,
// and Open enabled, when it is the sole one left.
TEST_F(ChooserTest, TheFilterLeavesTheNamesThatContainItAndSelectsALoneRow) {
    for (const char* name :
         {"com.example.Alpha", "com.example.Beta", "org.other.Gamma", "with space", "Trailing"}) {
        AddDomain(name);
    }
    DomainChooser& chooser = Start();
    QPushButton& open = Button(chooser, "okBut");
    struct Case {
        // The texts add up from case to case: the field holds "EXAMPLE", then "EXAMPLE.b", then
        // "EXAMPLE.bx". The second matches com.example.Beta, which also shows that case is
        // ignored.
        QString typed; // added to what the field holds
        std::vector<std::string> rows;
        bool selected;
    };
    const Case cases[] = {
        {"EXAMPLE", {"com.example.Alpha", "com.example.Beta"}, false},
        {".b", {"com.example.Beta"}, true},
        {"x", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TypeFilter(chooser, c.typed);
        EXPECT_EQ(Rows(chooser), c.rows);
        // The list index counts from 0, so a lone row is index 0, and -1 stands for no selection.
        EXPECT_EQ(List(chooser).ListIndex(), c.selected ? 0 : -1);
        EXPECT_EQ(open.isEnabled(), c.selected);
    }
    ASSERT_TRUE(framework::MenuLayer::Instance().Perform("EditClearFilter"));
    EXPECT_TRUE(Filter(chooser).StringValue().empty());
    // The command empties the field at once, but the five rows come back with the deferred build,
    // so the test has to wait here.
    WaitForBuild(chooser);
    EXPECT_EQ(Rows(chooser).size(), 5u);
    // A space is a filter text like any other and is not trimmed away: it leaves the one name that
    // contains a space.
    TypeFilter(chooser, " ");
    EXPECT_EQ(Rows(chooser), std::vector<std::string>{"with space"});
    EXPECT_TRUE(open.isEnabled());

    // Clear Filter on an empty field builds nothing.
    Filter(chooser).SetStringValue("");
    ASSERT_TRUE(framework::MenuLayer::Instance().Perform("EditClearFilter"));
    EXPECT_FALSE(DomainChooserTestAccess::BuildPending(chooser));
}

// Each keystroke puts the build off, so the three rows stand while "ab" is in the field, although
// that text matches two of them. After the "d" a single wait brings the one row of the whole text.
TEST_F(ChooserTest, TypingSeveralCharactersBuildsOnceAfterTheLast) {
    for (const char* name : {"com.abc", "com.abd", "com.xyz"}) {
        AddDomain(name);
    }
    DomainChooser& chooser = Start();
    QTest::keyClicks(&FilterText(chooser), "ab");
    EXPECT_EQ(Rows(chooser).size(), 3u) << "nothing built while typing";
    QTest::keyClicks(&FilterText(chooser), "d");
    WaitForBuild(chooser);
    EXPECT_EQ(Rows(chooser), std::vector<std::string>{"com.abd"});
}

TEST_F(ChooserTest, DatesComeFromTheOneFileOfEachDomainAndSortNewestFirst) {
    const FixedClockAndLocale clock;
    AddDomain("com.old", kJune);
    AddDomain("com.new", kJanuary);
    // 60 seconds before kJune, which gives 07:59 against 08:00 and so an order by date that is
    // settled by one minute.
    AddDomain("com.boxed", kJune - 60, root.ContainerPreferences("com.boxed"));
    // A name the tool knows but no file of it: listed without a date. (With a map present the
    // tool is not asked, so this store has no map: the names come from the tool alone.)
    std::filesystem::remove_all(root.UserPreferences());
    std::filesystem::remove_all(root.Home() / "Library" / "Containers");
    commandOutput = "com.gone";
    app.Prefs().SetValue(DomainChooser::kShowDatesKey, true);
    DomainChooser& empty = Start();
    EXPECT_EQ(Rows(empty), std::vector<std::string>{"com.gone"});
    // The date column exists, but its cell is empty for a name without a file.
    EXPECT_EQ(Rows(empty, 1), std::vector<std::string>{""});
    delete &empty;

    // With files in the store again there is a map, so the next chooser takes its names from it
    // and com.gone is no longer listed.
    AddDomain("com.old", kJune);
    AddDomain("com.new", kJanuary);
    AddDomain("com.boxed", kJune - 60, root.ContainerPreferences("com.boxed"));
    AddDomain("com.host", kJanuary - 3600, root.HostPreferences());
    DomainChooser& chooser = Start();
    framework::Listbox& list = List(chooser);
    ASSERT_EQ(list.ColumnCount(), 2);
    EXPECT_EQ(list.Heading(1), "Last Modified");
    EXPECT_EQ(Rows(chooser), (std::vector<std::string>{"com.boxed", "com.new", "com.old"}))
        << "the host-wide domain is not the user's";
    // The dates stand in the order of the names, not of the times. The seconds are not shown:
    // 15:04:09 reads 15:04.
    EXPECT_EQ(Rows(chooser, 1), (std::vector<std::string>{"30 Jun 2023 07:59", "5 Jan 2024 15:04",
                                                          "30 Jun 2023 08:00"}));
    // The tag keeps the full time, including the nine seconds that the text of the cell leaves
    // out.
    EXPECT_EQ(list.CellTag(1, 1).DateValue()->UnixTime(), kJanuary);

    // The first press on the date header puts January 2024 first, then 08:00 and 07:59 of the June
    // day. The press on the name header afterwards restores the order by name.
    list.PressHeader(1);
    EXPECT_EQ(Rows(chooser), (std::vector<std::string>{"com.new", "com.old", "com.boxed"}));
    list.PressHeader(0);
    EXPECT_EQ(Rows(chooser), (std::vector<std::string>{"com.boxed", "com.new", "com.old"}));
}

TEST_F(ChooserTest, ShowDatesRebuildsAtOnceAndIsKeptWhenTheWindowCloses) {
    AddDomain("com.a", kJune);
    DomainChooser& chooser = Start();
    ASSERT_EQ(List(chooser).ColumnCount(), 1) << "dates are off at first";
    EXPECT_FALSE(Wheel(chooser).isVisible());

    // No wait follows the click: the second column has to be there when click returns.
    ShowDates(chooser).click();
    EXPECT_EQ(List(chooser).ColumnCount(), 2) << "built at once, not deferred";
    EXPECT_FALSE(Rows(chooser, 1)[0].empty());
    EXPECT_TRUE(Hud(chooser).isHidden());
    ShowDates(chooser).click();
    EXPECT_EQ(List(chooser).ColumnCount(), 1);
    EXPECT_FALSE(app.Prefs().HasKey(DomainChooser::kShowDatesKey)) << "stored when it closes";

    // The third click leaves the dates on, so the value stored at closing differs from the one
    // that holds when the key is missing.
    ShowDates(chooser).click();
    chooser.close();
    DeleteClosedWindows();
    EXPECT_TRUE(app.Prefs().Value(DomainChooser::kShowDatesKey, false).BooleanValue());

    // The next chooser starts with dates on: the overlay and its wheel until the first build.
    DomainChooser* const next = DomainChooserTestAccess::Make();
    EXPECT_TRUE(ShowDates(*next).isChecked());
    next->show();
    // isHidden asks about the widget's own state, so the answer does not depend on whether its
    // parents are on the screen.
    EXPECT_FALSE(Hud(*next).isHidden());
    DomainChooserTestAccess::Activate(*next);
    EXPECT_FALSE(Wheel(*next).isHidden());
    EXPECT_TRUE(Wheel(*next).isEnabled());
    WaitForBuild(*next);
    EXPECT_TRUE(Wheel(*next).isHidden());
    EXPECT_FALSE(Wheel(*next).isEnabled());
    EXPECT_EQ(List(*next).ColumnCount(), 2);
    delete next;
}

// Showing the window has to be enough to gather and build, since the names would otherwise never
// appear where no activation comes.
TEST_F(ChooserTest, TheFirstShowingGathersWhereTheWindowIsNeverActivated) {
    AddDomain("com.a");
    // A desktop that never activates the window: the activation never arrives.
    struct NoActivation : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            return event->type() == QEvent::WindowActivate;
        }
    } noActivation;
    DomainChooser* const chooser = DomainChooserTestAccess::Make();
    chooser->installEventFilter(&noActivation);
    chooser->show();
    WaitForBuild(*chooser);
    EXPECT_EQ(Rows(*chooser), std::vector<std::string>{"com.a"});
    delete chooser;
}

TEST_F(ChooserTest, GatheringAndBuildingRunInOnePassWithoutTheEventLoop) {
    for (int i = 0; i < 50; ++i) {
        AddDomain("com.example.d" + std::to_string(i));
    }
    app.Prefs().SetValue(DomainChooser::kShowDatesKey, true);
    DomainChooser* const chooser = DomainChooserTestAccess::Make();
    // Work that the event loop would run in the middle, closing the window say, waits.
    bool ran = false;
    // A timer of zero fires as soon as events are processed, so the flag would turn true if
    // gathering or building ran the event loop even once.
    QTimer::singleShot(0, [&] { ran = true; });
    DomainChooserTestAccess::Activate(*chooser);
    // The build is called directly, because waiting for the deferred one would itself run the
    // event loop and fire the timer.
    DomainChooserTestAccess::RebuildList(*chooser);
    EXPECT_FALSE(ran);
    EXPECT_EQ(List(*chooser).ListCount(), 50);
    delete chooser;
}

TEST_F(ChooserTest, TheListsSettingsAreReadButNeverWritten) {
    app.Prefs().SetValue(DomainChooser::kColumnWidthsKey, "*,200");
    app.Prefs().SetValue(DomainChooser::kTextSizeKey, 15.0);
    DomainChooser& chooser = Start();
    framework::Listbox& list = List(chooser);
    EXPECT_EQ(list.TextSize(), 15.0);
    app.Prefs().SetValue(DomainChooser::kShowDatesKey, false);
    // The rebuild with a second column must leave the widths read from the settings as they are.
    ShowDates(chooser).click();
    EXPECT_EQ(list.ColumnWidths(), "*,200");
    chooser.close();
    DeleteClosedWindows();
    // This key had no value at the start, so finding one now would mean that closing the window
    // wrote the list's settings.
    EXPECT_FALSE(app.Prefs().HasKey(DomainChooser::kTextFontKey));
    EXPECT_EQ(app.Prefs().Value(DomainChooser::kColumnWidthsKey, "").StringValue(), "*,200");
}

} // namespace
