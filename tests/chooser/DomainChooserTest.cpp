// The chooser window: one at most, shown again when hidden; the option that keeps it open; every
// way it opens a domain (Open, a double click, Return in the filter, Open Recent, Open File…,
// dropped files); its menu commands and focus; its geometry and its place among the windows.
#include "ChooserFixture.h"

#include "app/App.h"
#include "framework/ui/MenuLayer.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScreen>

#include <functional>

namespace {

using framework::MenuLayer;
using vmtest::ChooserTest;

// Adds the steps for opening a domain to the chooser's fixture. What was opened is read from the
// fixture's list of opened windows, which grows on a later pass of the event loop.
class DomainChooserTest : public ChooserTest {
protected:
    // Selects the row of the name and pushes Open; the domain opens on the next pass.
    void OpenRow(DomainChooser& chooser, const std::string& name) {
        // The index is looked up among the rows as they are now, so a filter in force changes
        // which index the name has.
        const std::vector<std::string> rows = Rows(chooser);
        const auto at = std::find(rows.begin(), rows.end(), name);
        // A failed assertion in a helper ends the helper, not the test that called it, so the test
        // goes on and fails again where it waits for the window.
        ASSERT_NE(at, rows.end());
        List(chooser).SetListIndex(at - rows.begin());
        ASSERT_TRUE(Button(chooser, "okBut").isEnabled());
        Button(chooser, "okBut").click();
    }
    // Runs the event loop until enough windows have opened or five seconds have passed. More
    // windows than asked for also end the wait, so the tests compare the titles or the count
    // afterwards. The message shows the boxes, log lines and beeps that may explain a timeout.
    void WaitForOpened(std::size_t count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() >= count; }, 5000))
            << boxes.join("|").toStdString() << logLines.join("|").toStdString() << beeps;
    }
    // Writes the preference alone, without the menu command, so tests set it before the action
    // that is to read it.
    static void SetKeepOpen(App& app, bool on) {
        app.Prefs().SetValue(App::kKeepDomainsWindowOpenKey, on);
    }
};

// Tells hiding from closing: a hidden chooser comes back as the same object with the rows it had,
// while a closed one is destroyed and its successor reads the store anew.
TEST_F(DomainChooserTest, PresentMakesOneChooserAndShowsTheHiddenOneAgainAsItWas) {
    AddDomain("com.a");
    SetKeepOpen(app, false);
    DomainChooser& chooser = Start();
    EXPECT_EQ(chooser.windowTitle(), "Open Prefs Domain");
    DomainChooser::Dismiss();
    EXPECT_FALSE(chooser.isVisible());

    // A domain that came meanwhile shows only in a new chooser.
    AddDomain("com.b");
    ASSERT_TRUE(MenuLayer::Instance().Perform("FileOpenBundleID"));
    EXPECT_EQ(Chooser(), &chooser);
    EXPECT_TRUE(chooser.isVisible());
    // Index 0 is the front window, so the chooser is not merely visible again but in front.
    EXPECT_EQ(framework::WindowRegistry::Instance().Window(0), &chooser);
    // com.b is in the store by now, but the chooser that was hidden does not gather a second time.
    EXPECT_EQ(Rows(chooser), std::vector<std::string>{"com.a"});

    // Closed is gone: the next one is a new chooser, which gathers afresh. (Its address proves
    // nothing: the new one may well take the old one's memory.)
    const QPointer<DomainChooser> closed(&chooser);
    ASSERT_TRUE(MenuLayer::Instance().Perform("FileClose"));
    DeleteClosedWindows();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(Chooser(), nullptr);
    DomainChooser& next = Start();
    // Closing the last window quit the program, which stored its own settings.
    EXPECT_EQ(Rows(next), (std::vector<std::string>{"com.a", "com.b", "com.vellumark.Vellumark"}));
}

// The two settings are opposites in every respect: kept open, the chooser has no Cancel button and
// stays after opening; not kept open, it shows Cancel and hides.
TEST_F(DomainChooserTest, TheOptionDecidesWhetherOpeningHidesItAndWhetherCancelShows) {
    AddDomain("com.a");
    AddDomain("com.b");
    struct Case {
        bool keepOpen;
        bool cancelShown;
        bool visibleAfterOpening;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, false}}) {
        SCOPED_TRACE(c.keepOpen);
        SetKeepOpen(app, c.keepOpen);
        // The window of the last round has to go: com.b would otherwise come forward in its old
        // window and nothing new would be counted. Clearing the list lets the wait below start
        // from zero.
        for (const auto& window : opened) {
            delete window.data();
        }
        opened.clear();
        DomainChooser& chooser = Start();
        EXPECT_EQ(Button(chooser, "cancelBut").isVisible(), c.cancelShown);
        OpenRow(chooser, "com.b");
        EXPECT_TRUE(opened.empty()) << "the domain opens one pass later";
        // Whether the chooser hides is settled within the click, before the domain opens, and the
        // check is repeated after the opening to show that it stays so.
        EXPECT_EQ(chooser.isVisible(), c.visibleAfterOpening);
        WaitForOpened(1);
        ASSERT_EQ(OpenedTitles(), std::vector<std::string>{"com.b"});
        EXPECT_EQ(chooser.isVisible(), c.visibleAfterOpening);
        delete &chooser;
    }

    // Toggling the option from the menu shows or hides Cancel in the open chooser at once.
    SetKeepOpen(app, true);
    DomainChooser& chooser = Start();
    // The command flips the stored option from on to off, and the chooser already open has to
    // follow without being made again.
    ASSERT_TRUE(MenuLayer::Instance().Perform("OptionsKeepDomainsWindowOpen"));
    EXPECT_TRUE(Button(chooser, "cancelBut").isVisible());
    Button(chooser, "cancelBut").click();
    DeleteClosedWindows();
    EXPECT_EQ(Chooser(), nullptr) << "Cancel closes it";
}

// A stored text is not a boolean, and here it counts as on, even the text "no". The menu's check
// mark and the chooser have to agree on that, or the mark would promise something the window does
// not do.
TEST_F(DomainChooserTest, TheMenuAndTheChooserReadAnOptionThatIsNoBooleanAlike) {
    AddDomain("com.a");
    app.Prefs().SetValue(App::kKeepDomainsWindowOpenKey, std::string("no"));
    DomainChooser& chooser = Start();
    // The check mark is brought up to date by the enabling pass, so the pass has to run before the
    // item is read, here and after the change below.
    MenuLayer::Instance().RunEnablingPass(MenuLayer::Instance().ContextFor(&chooser));
    EXPECT_TRUE(framework::FindMenuItem("OptionsKeepDomainsWindowOpen")->Checked());
    EXPECT_FALSE(Button(chooser, "cancelBut").isVisible());
    OpenRow(chooser, "com.a");
    WaitForOpened(1);
    EXPECT_TRUE(chooser.isVisible()) << "kept open, as the check mark says";

    // Choosing the option turns it off for both.
    ASSERT_TRUE(MenuLayer::Instance().Perform("OptionsKeepDomainsWindowOpen"));
    MenuLayer::Instance().RunEnablingPass(MenuLayer::Instance().ContextFor(&chooser));
    EXPECT_FALSE(framework::FindMenuItem("OptionsKeepDomainsWindowOpen")->Checked());
    EXPECT_TRUE(Button(chooser, "cancelBut").isVisible());
}

// Separates two cases: with no row selected the chooser beeps, while a selected name without a
// file brings no beep, no box and no window.
TEST_F(DomainChooserTest, OpenBeepsWithoutASelectionAndDoesNothingForANameWithoutAFile) {
    commandOutput = "com.nofile";
    DomainChooser& chooser = Start();
    List(chooser).SetListIndex(-1);
    // The point lies well below the single row, since a click on the row itself would select it.
    QTest::mouseDClick(List(chooser).View()->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_EQ(beeps, 1) << "a double click with no row selected";

    SetKeepOpen(app, false);
    List(chooser).SetListIndex(0);
    Button(chooser, "okBut").click();
    // Opening is deferred, so the event loop has to run for a moment. Without that the checks for
    // nothing opened would pass before anything could happen.
    QTest::qWait(20);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(chooser.isVisible()) << "not hidden either";
}

TEST_F(DomainChooserTest, ADoubleClickAndReturnInTheFilterWithOneRowOpenIt) {
    for (const char* name : {"com.one", "com.two", "org.three"}) {
        AddDomain(name);
    }
    DomainChooser& chooser = Start();
    // The view takes over the rows here. Its rectangle for row 1 is asked for next and would be of
    // no use before the view knows that row.
    List(chooser).SyncView();
    const QRect second =
        List(chooser).View()->visualRect(List(chooser).View()->model()->index(1, 0));
    // The rows are sorted, so row 1 is com.two. The plain click selects it, and the double click
    // then opens the selection.
    QTest::mouseClick(List(chooser).View()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(List(chooser).View()->viewport(), Qt::LeftButton, {}, second.center());
    WaitForOpened(1);
    EXPECT_EQ(OpenedTitles(), std::vector<std::string>{"com.two"});

    // Return with several rows does nothing, with one row opens it.
    TypeFilter(chooser, "com");
    QTest::keyClick(&FilterText(chooser), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(opened.size(), 1u);
    TypeFilter(chooser, ".o");
    QTest::keyClick(&FilterText(chooser), Qt::Key_Return);
    WaitForOpened(2);
    EXPECT_EQ(OpenedTitles(), (std::vector<std::string>{"com.two", "com.one"}));
}

// The field's action has to go by the text in the field at that moment, and not by rows built for
// an earlier text. Both directions are tried: a text just cleared and a text just typed.
TEST_F(DomainChooserTest, TheFilterActsOnTheRowsOfItsCurrentText) {
    for (const char* name : {"com.one", "com.two", "org.three"}) {
        AddDomain(name);
    }
    DomainChooser& chooser = Start();
    const std::vector<std::string> all = Rows(chooser);
    QWidget& field = FilterText(chooser);
    // Clearing a filter that left one row sends the field's action too: it opens nothing.
    const std::vector<std::pair<const char*, std::function<void()>>> clearings = {
        {"clear button",
         [&] { field.findChild<QAction*>(QStringLiteral("clearButton"))->trigger(); }},
        {"Escape", [&] { QTest::keyClick(&field, Qt::Key_Escape); }},
    };
    for (const auto& [how, clear] : clearings) {
        SCOPED_TRACE(how);
        // Each round starts from an empty field, because the round before has cleared it, so the
        // text is "two" both times.
        TypeFilter(chooser, "two");
        ASSERT_EQ(Rows(chooser), std::vector<std::string>{"com.two"});
        clear();
        // Time for a wrongly triggered opening to show itself, and for the rows of the empty
        // filter to be built.
        QTest::qWait(20);
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(Rows(chooser), all);
    }

    // Return typed before the wait after the last keystroke is over opens the row of the text
    // typed, not nothing for the rows of the text before.
    QTest::keyClicks(&field, "org");
    ASSERT_TRUE(DomainChooserTestAccess::BuildPending(chooser));
    QTest::keyClick(&field, Qt::Key_Return);
    WaitForOpened(1);
    EXPECT_EQ(OpenedTitles(), std::vector<std::string>{"org.three"});
}

TEST_F(DomainChooserTest, OpenRecentListsTheRecentDomainsAndCanBeChosenAgain) {
    AddDomain("com.a");
    DomainChooser& empty = Start();
    EXPECT_FALSE(Button(empty, "openRecentBevel").isEnabled()) << "no recent domain";
    delete &empty;

    // The domain added last is the first in the menu, so com.new&er is entry 0 and com.older is
    // entry 1.
    app.AddToRecentItems(vmtest::User("com.older"));
    app.AddToRecentItems(vmtest::User("com.new&er"));
    DomainChooser& chooser = Start();
    QPushButton& recent = Button(chooser, "openRecentBevel");
    ASSERT_TRUE(recent.isEnabled());
    QMenu* const menu = recent.menu();
    ASSERT_EQ(menu->actions().size(), 2);
    // The rows show the titles as they are: an "&" marks no access key.
    EXPECT_EQ(menu->actions()[0]->text(), "com.new&&er");
    EXPECT_EQ(menu->actions()[0]->iconText(), "com.new&er");
    EXPECT_EQ(menu->actions()[1]->text(), "com.older");
    // The second round chooses the same entry again. Its window is already open, so the count
    // stays one, and the check after the loop would show a second window.
    for (int round = 0; round < 2; ++round) {
        menu->actions()[1]->trigger();
        WaitForOpened(1);
        EXPECT_TRUE(chooser.isVisible()) << "the option keeps it open";
    }
    EXPECT_EQ(OpenedTitles(), std::vector<std::string>{"com.older"})
        << "the open window comes forward";

    // A failure while opening an entry reaches the application, which says so.
    DomainChooserTestAccess::RecentItems(chooser).clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(boxes, QStringList{App::kOopsMessage});
}

TEST_F(DomainChooserTest, OpenFileHidesTheChooserFirstAndACancelledDialogBringsItBack) {
    AddDomain("com.a");
    SetKeepOpen(app, false);
    DomainChooser& chooser = Start();
    bool visibleDuringDialog = true;
    fake->openFileDialog = [&](const framework::OpenFileRequest& request) {
        requests.push_back(request);
        visibleDuringDialog = chooser.isVisible();
        return QStringList();
    };
    Button(chooser, "openFileBut").click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(visibleDuringDialog);
    EXPECT_TRUE(chooser.isVisible()) << "nothing else is left to show";
}

// Whether a drag is accepted and what is opened from it are separate decisions: one usable file is
// enough to accept the drag, and the files that cannot be used are left out later.
TEST_F(DomainChooserTest, DroppedPlistsAndApplicationsOpenInOrderAfterTheDrop) {
    AddDomain("com.a");
    AddDomain("com.b");
    // An application stands for the domain named by its bundle identifier, so dropping Other.app
    // opens com.a, whatever the application itself is called.
    WriteFile(root.Root() / "Other.app" / "Contents" / "Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.a</string></dict></plist>\n");
    WriteFile(root.Root() / "notes.txt", "text");
    DomainChooser& chooser = Start();
    const auto url = [](const std::filesystem::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    };

    QMimeData refused;
    // Neither of these can be opened: one is not a plist, and the other ends in .plist but is a
    // web address rather than a local file.
    refused.setUrls({url(root.Root() / "notes.txt"), QUrl("https://example.com/x.plist")});
    QDragEnterEvent enterRefused(QPoint(50, 200), Qt::CopyAction, &refused, Qt::LeftButton, {});
    QApplication::sendEvent(&chooser, &enterRefused);
    EXPECT_FALSE(enterRefused.isAccepted());

    QMimeData files;
    files.setUrls({url(root.UserPreferences() / "com.b.plist"), url(root.Root() / "notes.txt"),
                   url(root.Root() / "Other.app")});
    QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(&chooser, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 200), Qt::CopyAction, &files, Qt::LeftButton, {});
    // sendEvent returns after the drop has been handled, so the empty list checked below proves
    // that the opening is put off to a later pass.
    QApplication::sendEvent(&chooser, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(opened.empty()) << "nothing opens inside the drop";
    WaitForOpened(2);
    // The order is that of the dropped files, with the text file between them skipped, and not the
    // order of the names.
    EXPECT_EQ(OpenedTitles(), (std::vector<std::string>{"com.b", "com.a"}));
    EXPECT_EQ(beeps, 0) << "the text file never reached the opening";
}

TEST_F(DomainChooserTest, FocusAndFilterCommands) {
    AddDomain("com.a");
    DomainChooser& chooser = Start();
    chooser.activateWindow();
    // A widget has the keyboard focus only in an active window, so the test cannot look at the
    // focus before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    EXPECT_TRUE(FilterText(chooser).hasFocus()) << "the filter field has the focus at first";

    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // The first key has moved the focus to the list, so it goes back to the field before the
        // second is tried.
        Filter(chooser).SetFocus();
        QTest::keyClick(&FilterText(chooser), key);
        EXPECT_TRUE(List(chooser).View()->hasFocus()) << "Tab and Shift-Tab go to the list";
    }
    ASSERT_TRUE(MenuLayer::Instance().Perform("EditFilter"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FilterText(chooser).hasFocus(); }, 5000));

    // The File menu of the chooser, as its enabling pass leaves it.
    MenuLayer::Instance().RunEnablingPass(MenuLayer::Instance().ContextFor(&chooser));
    for (const char* item : {"FileOpen", "FileOpenBundleID", "FileOpenGlobals", "FileClose",
                             "EditFilter", "EditClearFilter"}) {
        EXPECT_TRUE(framework::FindMenuItem(item)->Enabled()) << item;
    }
}

// Goes through four openings in a row, each starting from what the one before has stored: a given
// place, a stored size, positions switched off, and values that cannot be used as they are.
TEST_F(DomainChooserTest, GeometryIsReadWhenItOpensAndStoredWhenItCloses) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    app.Prefs().SetValue(DomainChooser::kWidthKey, 600);
    app.Prefs().SetValue(DomainChooser::kHeightKey, 300);
    app.Prefs().SetValue(DomainChooser::kLeftKey, screen.left() + 40);
    app.Prefs().SetValue(DomainChooser::kTopKey, screen.top() + 50);
    DomainChooser& chooser = Start();
    // The stored height leaves out the menu bar, so the window is taller than the stored 300 by
    // the bar, and 400 is stored from a window of 400 plus the bar.
    const int bar = chooser.menuBar()->sizeHint().height();
    EXPECT_EQ(chooser.size(), QSize(600, 300 + bar));
    EXPECT_EQ(chooser.geometry().topLeft(), QPoint(screen.left() + 40, screen.top() + 50));
    // The controls keep to their edges.
    EXPECT_EQ(List(chooser).geometry(), QRect(20, 47, 492 + 68, 307 - 106));
    EXPECT_EQ(Button(chooser, "okBut").geometry().topLeft(), QPoint(432 + 68, 366 - 106));

    chooser.resize(700, 400 + bar);
    chooser.close();
    DeleteClosedWindows();
    EXPECT_EQ(app.Prefs().Value(DomainChooser::kWidthKey, 0).Int64Value(), 700);
    EXPECT_EQ(app.Prefs().Value(DomainChooser::kHeightKey, 0).Int64Value(), 400);

    // Without restored positions: the stored size only, and the position keys keep theirs.
    app.Prefs().SetValue(App::kRestoreWindowPositionsKey, false);
    // This value could not come from the window as it is placed below, so finding it after closing
    // proves that the position was not stored.
    app.Prefs().SetValue(DomainChooser::kLeftKey, -5000);
    DomainChooser& unplaced = Start();
    EXPECT_EQ(unplaced.size(), QSize(700, 400 + bar));
    unplaced.move(screen.left() + 10, screen.top() + 10);
    unplaced.close();
    DeleteClosedWindows();
    EXPECT_EQ(app.Prefs().Value(DomainChooser::kLeftKey, 0).Int64Value(), -5000);

    // A stored place off every screen is pulled back onto one; a size that is no number counts as
    // none.
    app.Prefs().SetValue(App::kRestoreWindowPositionsKey, true);
    app.Prefs().SetValue(DomainChooser::kWidthKey, "wide");
    DomainChooser& pulled = Start();
    // The left edge is still stored as -5000 and is used again now that positions are restored, so
    // the chooser has to correct it.
    EXPECT_TRUE(screen.contains(pulled.geometry().topLeft()));
    // A text in place of the width gives the default width, not zero.
    EXPECT_EQ(pulled.width(), DomainChooser::kWidth);
}

// The chooser hides when the domain opens and is never closed by hand, so its width and dates
// option reach the preferences through quitting alone.
TEST_F(DomainChooserTest, QuittingWithTheChooserHiddenStillStoresItsSettings) {
    AddDomain("com.a");
    SetKeepOpen(app, false);
    DomainChooser& chooser = Start();
    ShowDates(chooser).click();
    chooser.resize(650, chooser.height());
    OpenRow(chooser, "com.a");
    WaitForOpened(1);
    ASSERT_FALSE(chooser.isVisible());
    // Quit has to succeed, since a refused one would leave the settings unwritten and make the two
    // checks below meaningless.
    ASSERT_TRUE(app.Quit());
    EXPECT_EQ(app.Prefs().Value(DomainChooser::kWidthKey, 0).Int64Value(), 650);
    EXPECT_TRUE(app.Prefs().Value(DomainChooser::kShowDatesKey, false).BooleanValue());
}

} // namespace
