// The domain window and the store: activation re-reads the domain, changes are synchronised by
// Save and at the latest on close, and a file that cannot be read is never overwritten.
#include "EditorTestSupport.h"

#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFString.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DefaultsWinStoreTest : public EditorTest {
protected:
    static constexpr const char* kDomain = "com.example.Store";

    void SetUp() override {
        WriteDomainFile(FileOf(kDomain), "<key>a</key><string>one</string>"
                                         "<key>b</key><integer>1</integer>");
        window = Open(User(kDomain));
        ASSERT_NE(window, nullptr);
    }
    // Changes the domain as the list does: written through, not yet synchronised.
    void WriteThrough(const std::string& key,
                      const std::shared_ptr<CoreFoundation::CFType>& value) {
        window->lb()->RootDict()->SetCFValue(CoreFoundation::MakeCFString(key), value);
    }
    DefaultsListBoxOwner& ListOwner() { return *window->lb()->ListOwner(); }
    // Lets the window's activation run as if it came while something else is going on.
    void RaiseActivate() {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &activate);
    }

    DefaultsWin* window = nullptr;
};

TEST_F(DefaultsWinStoreTest, ActivationShowsChangesMadeOutsideWithEitherSyncOption) {
    for (const bool replaceAll : {false, true}) {
        SCOPED_TRACE(replaceAll ? "Updates all Entries on Edit" : "plain");
        Settings().SetValue(PrefsRoot::kReplaceAllKeysSetting, replaceAll);
        WriteDomainFile(FileOf(kDomain), "<key>a</key><string>one</string>"
                                         "<key>b</key><integer>1</integer>");
        Deactivate();
        Activate(*window);
        ASSERT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"));

        Deactivate();
        const std::string outside = "<key>a</key><string>changed</string><key>c</key><true/>";
        WriteDomainFile(FileOf(kDomain), outside);
        Activate(*window);
        EXPECT_THAT(Rows(*window), ElementsAre("a String changed", "c Boolean YES"));
        EXPECT_EQ(Values(FileOf(kDomain)), ExpectedValues(outside))
            << "the window's stale copy is never written over the outside change";
        EXPECT_EQ(window->ActivationState(), 3);
    }
}

TEST_F(DefaultsWinStoreTest, WithAllEntriesUpdatedAnEditReplacesTheDomainByTheWindowsCopy) {
    Settings().SetValue(PrefsRoot::kReplaceAllKeysSetting, true);
    WriteThrough("c", CoreFoundation::MakeCFString("three"));
    ListOwner().Save(false);
    EXPECT_EQ(Values(FileOf(kDomain)),
              ExpectedValues("<key>a</key><string>one</string><key>b</key><integer>1</integer>"
                             "<key>c</key><string>three</string>"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DefaultsWinStoreTest, TheReloadOfAnActivationKeepsExpandedAndSelectedRows) {
    WriteDomainFile(FileOf("com.example.Nested"),
                    "<key>w</key><dict><key>f</key><string>x</string>"
                    "<key>s</key><array><integer>1</integer></array></dict>");
    window = Open(User("com.example.Nested"));
    ASSERT_NE(window, nullptr);
    window->lb()->SetExpanded(RowOf(*window, "w"), true);
    window->lb()->SetExpanded(RowOf(*window, "w\ts"), true);
    window->lb()->SetListIndex(RowOf(*window, "w\tf"));
    for (int i = 0; i < 2; ++i) {
        Deactivate();
        Activate(*window);
        EXPECT_THAT(Rows(*window), ElementsAre("w Dictionary (2 items)", "  f String x",
                                               "  s Array (1 item)", "    Item 0 Number 1"));
        EXPECT_EQ(window->lb()->ListIndex(), RowOf(*window, "w\tf"));
    }
}

TEST_F(DefaultsWinStoreTest, ADamagedFileIsReportedOnceAndNeverOverwritten) {
    Deactivate();
    const std::string damaged = "bplist00 this is no property list";
    WriteBytes(FileOf(kDomain), damaged);
    Activate(*window);
    EXPECT_FALSE(window->problemTxt()->isHidden());
    EXPECT_THAT(window->problemTxt()->toolTip().toStdString(), HasSubstr("damaged"));
    EXPECT_EQ(beeps, 1);
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"))
        << "the values last read stay shown";

    // An edit cannot be saved, and says so; the file keeps its bytes.
    WriteThrough("c", CoreFoundation::MakeCFString("three"));
    ListOwner().Save(false);
    EXPECT_EQ(beeps, 2);
    EXPECT_THAT(boxes, ElementsAre(DefaultsWin::kSaveFailedMessage));
    Deactivate();
    Activate(*window);
    EXPECT_EQ(beeps, 2) << "a problem already shown is not reported again";
    EXPECT_EQ(Bytes(FileOf(kDomain)), damaged);

    // Repaired outside, the file is read (and written) again.
    WriteDomainFile(FileOf(kDomain), "<key>a</key><string>repaired</string>");
    Deactivate();
    Activate(*window);
    EXPECT_TRUE(window->problemTxt()->isHidden());
    EXPECT_THAT(Rows(*window), ElementsAre("a String repaired", "c String three"));
}

TEST_F(DefaultsWinStoreTest, ARefusalShowsItsReasonInTheStripForAFewSecondsOverAProblem) {
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    WriteThrough("c", CoreFoundation::MakeCFString("three"));
    ListOwner().Save(false);
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
    ASSERT_FALSE(window->problemTxt()->isHidden());
    const int before = beeps;

    framework::Services::Refuse(QStringLiteral("Not a number:\n\"abc\""));
    EXPECT_EQ(beeps, before + 1) << "the beep stays";
    QLabel* const refusal = window->refusalTxt();
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_EQ(refusal->toolTip(), QStringLiteral("Not a number: \"abc\"")) << "one line";
    EXPECT_EQ(refusal->geometry(), window->problemTxt()->geometry()) << "over the problem strip";
    EXPECT_FALSE(window->problemTxt()->isHidden()) << "the problem stays known beneath it";

    // Qt may fire a timer of a few seconds some hundred milliseconds late: the wait allows for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refusal->isVisible(); },
                                2 * DefaultsWin::kRefusalMilliseconds));
    EXPECT_TRUE(window->problemTxt()->isVisible());
}

TEST_F(DefaultsWinStoreTest, WhileTheListSuppressesReloadsActivationReadsNothing) {
    ListOwner().SuppressReloads(true);
    Deactivate();
    WriteDomainFile(FileOf(kDomain), "<key>z</key><string>outside</string>");
    Activate(*window);
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"));
    EXPECT_EQ(window->ActivationState(), 3) << "the states run all the same";

    ListOwner().SuppressReloads(false);
    Deactivate();
    Activate(*window);
    EXPECT_THAT(Rows(*window), ElementsAre("z String outside"));
}

TEST_F(DefaultsWinStoreTest, TheReloadWaitsForAModalWindowAndForTheHandlerThatRunsALoop) {
    Deactivate();
    WriteDomainFile(FileOf(kDomain), "<key>z</key><string>outside</string>");

    QDialog modal;
    modal.setModal(true);
    modal.show();
    RaiseActivate();
    Settle();
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"));
    EXPECT_EQ(window->ActivationState(), 1);
    modal.hide();
    QTest::qWait(3 * DefaultsWin::kBusyRetryMilliseconds);
    Settle();
    EXPECT_THAT(Rows(*window), ElementsAre("z String outside"));
    EXPECT_EQ(window->ActivationState(), 3);

    // A handler that waits in a loop of its own (as a message box does) still holds the rows.
    WriteDomainFile(FileOf(kDomain), "<key>y</key><string>later</string>");
    std::vector<std::string> rowsInside;
    framework::Guard([&] {
        RaiseActivate();
        QEventLoop loop;
        QTimer::singleShot(3 * DefaultsWin::kBusyRetryMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        rowsInside = Rows(*window);
    });
    EXPECT_THAT(rowsInside, ElementsAre("z String outside"));
    QTest::qWait(3 * DefaultsWin::kBusyRetryMilliseconds);
    Settle();
    EXPECT_THAT(Rows(*window), ElementsAre("y String later"));
}

TEST_F(DefaultsWinStoreTest, AFailedSaveBeepsSaysSoAndStillRebuildsOnce) {
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    WriteThrough("c", CoreFoundation::MakeCFString("three"));
    const std::int64_t rebuilds = window->Rebuilds();
    ListOwner().Save(false);
    ListOwner().Save(true);
    EXPECT_EQ(beeps, 2);
    EXPECT_THAT(boxes,
                ElementsAre(DefaultsWin::kSaveFailedMessage, DefaultsWin::kSaveFailedMessage));
    EXPECT_EQ(window->Rebuilds(), rebuilds) << "the rebuild waits for the next pass";
    Settle();
    EXPECT_EQ(window->Rebuilds(), rebuilds + 1) << "saves in one pass end in one rebuild";
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1", "c String three"));
    EXPECT_FALSE(window->problemTxt()->isHidden());
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);

    EXPECT_TRUE(window->_FileSync_Action());
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(window->problemTxt()->isHidden());
    EXPECT_EQ(Values(FileOf(kDomain)),
              ExpectedValues("<key>a</key><string>one</string><key>b</key><integer>1</integer>"
                             "<key>c</key><string>three</string>"));
}

TEST_F(DefaultsWinStoreTest, ClosingWithoutChangesLeavesTheFileAsItWas) {
    const std::string before = Bytes(FileOf(kDomain));
    const auto modified = std::filesystem::last_write_time(FileOf(kDomain));
    for (int i = 0; i < 2; ++i) {
        Deactivate();
        Activate(*window);
    }
    window->lb()->SetExpanded(0, true);
    window->filterEdit()->SetStringValue("a");
    window->_EditClearFilter_Action();
    CloseAndDelete(window);
    EXPECT_EQ(Bytes(FileOf(kDomain)), before);
    EXPECT_EQ(std::filesystem::last_write_time(FileOf(kDomain)), modified);
    EXPECT_EQ(beeps, 0);
}

TEST_F(DefaultsWinStoreTest, AChangeWithoutSaveIsSynchronisedWhenTheWindowCloses) {
    // A toggled Boolean raises no Save.
    WriteThrough("b", CoreFoundation::MakeCFBoolean(true));
    CloseAndDelete(window);
    EXPECT_EQ(Values(FileOf(kDomain)),
              ExpectedValues("<key>a</key><string>one</string><key>b</key><true/>"));
    EXPECT_TRUE(boxes.isEmpty());

    // Quitting closes the windows the same way; a failure is reported as Save reports it.
    window = Open(User(kDomain));
    ASSERT_NE(window, nullptr);
    WriteThrough("b", CoreFoundation::MakeCFBoolean(false));
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    EXPECT_TRUE(app.Quit());
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
    EXPECT_EQ(beeps, 1);
    EXPECT_THAT(boxes, ElementsAre(DefaultsWin::kSaveFailedMessage));
    EXPECT_EQ(WindowOf(User(kDomain)), nullptr);
}

} // namespace
