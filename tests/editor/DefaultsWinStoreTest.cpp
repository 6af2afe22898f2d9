// The domain window and the store: activation re-reads the domain, changes are synchronised by
// Save and at the latest on close, and a file that cannot be read is never overwritten.
#include "EditorTestSupport.h"
#include "TestFileClock.h"

#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFString.h"
#include "platform/prefstore/DomainFile.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tests drive three separate stages: a change in the window's dictionary (WriteThrough), its
// synchronising to the file (Save, the Sync action, or closing) and the reading back on
// activation. Changes from outside are made by writing the file directly, and write failures are
// injected into the preferences layer. An injected failure is global, so each test that sets one
// clears it again before it expects a write to succeed.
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
    // The way to Save and SuppressReloads, called here as the list would call them, without a
    // user's edit in between.
    DefaultsListBoxOwner& ListOwner() { return *window->lb()->ListOwner(); }
    // Lets the window's activation run as if it came while something else is going on.
    void RaiseActivate() {
        // sendEvent runs the handlers before it returns, so the event can live on the stack, and
        // the caller can look at the window before anything else has run.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &activate);
    }

    // Not an owner: it is stale after CloseAndDelete, and tests that go on afterwards open the
    // window again.
    DefaultsWin* window = nullptr;
};

// The option to update all entries makes an edit write the whole window's copy. An activation is
// no edit, so it must take the outside change in both settings.
TEST_F(DefaultsWinStoreTest, ActivationShowsChangesMadeOutsideWithEitherSyncOption) {
    for (const bool replaceAll : {false, true}) {
        SCOPED_TRACE(replaceAll ? "Updates all Entries on Edit" : "plain");
        Settings().SetValue(PrefsRoot::kReplaceAllKeysSetting, replaceAll);
        // Puts the starting values back, as the second round would otherwise begin with what the
        // first one left.
        WriteDomainFile(FileOf(kDomain), "<key>a</key><string>one</string>"
                                         "<key>b</key><integer>1</integer>");
        Deactivate();
        Activate(*window);
        ASSERT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"));

        Deactivate();
        // Changes a, drops b and adds c, so that the reload has to cover all three kinds of
        // difference.
        const std::string outside = "<key>a</key><string>changed</string><key>c</key><true/>";
        WriteDomainFile(FileOf(kDomain), outside);
        Activate(*window);
        EXPECT_THAT(Rows(*window), ElementsAre("a String changed", "c Boolean YES"));
        EXPECT_EQ(Values(FileOf(kDomain)), ExpectedValues(outside))
            << "the window's stale copy is never written over the outside change";
        // 3 is the state of a finished activation; while a reload has to wait, the state stays at
        // 1, as the test with the modal window shows.
        EXPECT_EQ(window->ActivationState(), 3);
    }
}

TEST_F(DefaultsWinStoreTest, AnActivationReadsTheDomainsFileOnlyWhenItChanged) {
    using prefstore::DomainFile;
    // How many times an activation parsed the file, and read its bytes only to confirm them.
    const auto activationReads = [&] {
        // Deactivates before taking the counts, so that reads made on leaving the window are not
        // charged to the activation. The counters are shared by all uses of DomainFile, hence the
        // differences.
        Deactivate();
        const std::uint64_t parsed = DomainFile::ReadCount();
        const std::uint64_t confirmed = DomainFile::ConfirmCount();
        Activate(*window);
        return std::pair(DomainFile::ReadCount() - parsed, DomainFile::ConfirmCount() - confirmed);
    };
    // The file's times step by whole seconds, and this is the second they show.
    TestFileClock clock;
    activationReads(); // takes the file's status as the clock shows it
    // While the file's time is still the current second, a later change could carry the same time.
    // The status alone proves nothing then, so the bytes are compared, but without parsing them
    // again.
    for (int i = 0; i < 3; ++i) {
        const auto [parsed, confirmed] = activationReads();
        EXPECT_EQ(parsed, 0u) << "activation " << i;
        EXPECT_GT(confirmed, 0u) << "its bytes tell: " << i;
    }
    ASSERT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"));

    // A change from outside in the same second, of the same size, shows.
    Deactivate();
    // "two" is as long as "one", and the clock has not moved: neither size nor time gives this
    // change away, only the bytes.
    WriteDomainFile(FileOf(kDomain), "<key>a</key><string>two</string>"
                                     "<key>b</key><integer>1</integer>");
    Activate(*window);
    EXPECT_THAT(Rows(*window), ElementsAre("a String two", "b Number 1"));

    // Once the times tell, after one more look at the bytes, an activation reads nothing.
    clock.Settle();
    // This look at the bytes is allowed and not checked; it is what lets the activations after it
    // rely on the times.
    activationReads();
    for (int i = 0; i < 3; ++i) {
        // Both counts are zero: the file is neither parsed nor read to be confirmed.
        EXPECT_EQ(activationReads(), std::pair(0ul, 0ul)) << "settled activation " << i;
    }
    EXPECT_THAT(Rows(*window), ElementsAre("a String two", "b Number 1"));
}

// The file still holds a and b as the window does, so replacing the domain by the window's copy
// shows as these two plus the new c, and nobody is asked or told anything.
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
    // Points window at a second window; the one SetUp opened stays open beside it.
    window = Open(User("com.example.Nested"));
    ASSERT_NE(window, nullptr);
    // From the outside in: the row of "w\ts" exists only once w is expanded.
    window->lb()->SetExpanded(RowOf(*window, "w"), true);
    window->lb()->SetExpanded(RowOf(*window, "w\ts"), true);
    window->lb()->SetListIndex(RowOf(*window, "w\tf"));
    // Done twice, because the second activation has to restore rows that the first one restored
    // itself.
    for (int i = 0; i < 2; ++i) {
        Deactivate();
        Activate(*window);
        EXPECT_THAT(Rows(*window), ElementsAre("w Dictionary (2 items)", "  f String x",
                                               "  s Array (1 item)", "    Item 0 Number 1"));
        // The selection is compared by entry, not by a fixed number, so it must be on f wherever
        // that row is.
        EXPECT_EQ(window->lb()->ListIndex(), RowOf(*window, "w\tf"));
    }
}

TEST_F(DefaultsWinStoreTest, ADamagedFileIsReportedOnceAndNeverOverwritten) {
    Deactivate();
    // Starts with the header of a binary property list and goes on with text that is none, so it
    // is recognised as a property list but cannot be read.
    const std::string damaged = "bplist00 this is no property list";
    WriteBytes(FileOf(kDomain), damaged);
    Activate(*window);
    EXPECT_FALSE(window->problemTxt()->isHidden());
    EXPECT_THAT(window->problemTxt()->toolTip().toStdString(), HasSubstr("damaged"));
    // The damage is reported by the strip and one beep; the message box comes only when a save
    // fails.
    EXPECT_EQ(beeps, 1);
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"))
        << "the values last read stay shown";

    // An edit cannot be saved, and says so; the file keeps its bytes.
    WriteThrough("c", CoreFoundation::MakeCFString("three"));
    // The save must fail without trying to replace the file: writing the window's values would
    // destroy what might still be rescued from it.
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
    // The change that could not be saved was kept, and it appears on top of the values read again:
    // a is the repaired one, b is gone with the old content, and c is still there.
    EXPECT_THAT(Rows(*window), ElementsAre("a String repaired", "c String three"));
}

TEST_F(DefaultsWinStoreTest, ARefusalShowsItsReasonInTheStripForAFewSecondsOverAProblem) {
    // The failure is needed only to get a problem into the strip. It is cleared right after the
    // Save, so that it does not reach any later write.
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    WriteThrough("c", CoreFoundation::MakeCFString("three"));
    ListOwner().Save(false);
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);
    ASSERT_FALSE(window->problemTxt()->isHidden());
    // The failed Save has beeped already, so the refusal is counted from here.
    const int before = beeps;

    framework::Services::Refuse(QStringLiteral("Not a number:\n\"abc\""));
    EXPECT_EQ(beeps, before + 1) << "the beep stays";
    QLabel* const refusal = window->refusalTxt();
    EXPECT_TRUE(refusal->isVisible());
    // The line break of the reason has become a space, as the strip has room for one line.
    EXPECT_EQ(refusal->toolTip(), QStringLiteral("Not a number: \"abc\"")) << "one line";
    EXPECT_EQ(refusal->geometry(), window->problemTxt()->geometry()) << "over the problem strip";
    // The refusal only covers the problem strip. isHidden tells whether the strip was itself
    // hidden, so this holds although nothing of it can be seen.
    EXPECT_FALSE(window->problemTxt()->isHidden()) << "the problem stays known beneath it";

    // Qt may fire a timer of a few seconds some hundred milliseconds late: the wait allows for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refusal->isVisible(); },
                                2 * DefaultsWin::kRefusalMilliseconds));
    // With the refusal gone, the problem shows again without being reported anew.
    EXPECT_TRUE(window->problemTxt()->isVisible());
}

TEST_F(DefaultsWinStoreTest, WhileTheListSuppressesReloadsActivationReadsNothing) {
    ListOwner().SuppressReloads(true);
    Deactivate();
    // Replaces both entries by one, so a reload that slipped through would change every row.
    WriteDomainFile(FileOf(kDomain), "<key>z</key><string>outside</string>");
    Activate(*window);
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"));
    EXPECT_EQ(window->ActivationState(), 3) << "the states run all the same";

    // Lifting the suppression is followed by a new activation, which finds the file changed since
    // it was last read.
    ListOwner().SuppressReloads(false);
    Deactivate();
    Activate(*window);
    EXPECT_THAT(Rows(*window), ElementsAre("z String outside"));
}

// A reload replaces the rows, so it must not happen under code that still uses them: neither
// behind a modal window nor inside a handler that runs an event loop of its own.
TEST_F(DefaultsWinStoreTest, TheReloadWaitsForAModalWindowAndForTheHandlerThatRunsALoop) {
    Deactivate();
    WriteDomainFile(FileOf(kDomain), "<key>z</key><string>outside</string>");

    QDialog modal;
    modal.setModal(true);
    modal.show();
    // The event is sent directly, since the window is to be told of its activation while the modal
    // one is open.
    RaiseActivate();
    Settle();
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1"));
    // The activation has begun and is waiting; it is not dropped.
    EXPECT_EQ(window->ActivationState(), 1);
    modal.hide();
    // No second activation is raised. The waiting one tries again by itself, and three intervals
    // leave room for a late timer.
    QTest::qWait(3 * DefaultsWin::kBusyRetryMilliseconds);
    Settle();
    EXPECT_THAT(Rows(*window), ElementsAre("z String outside"));
    EXPECT_EQ(window->ActivationState(), 3);

    // A handler that waits in a loop of its own (as a message box does) still holds the rows.
    WriteDomainFile(FileOf(kDomain), "<key>y</key><string>later</string>");
    std::vector<std::string> rowsInside;
    // Guard marks this as a running handler. The loop inside lets timers fire, so the retries do
    // come round while the handler is still on the stack, and each must put the reload off.
    framework::Guard([&] {
        RaiseActivate();
        QEventLoop loop;
        QTimer::singleShot(3 * DefaultsWin::kBusyRetryMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        // Read before the handler ends, when the file has already changed for three intervals.
        rowsInside = Rows(*window);
    });
    EXPECT_THAT(rowsInside, ElementsAre("z String outside"));
    // Once the handler has returned, the next retry may reload, again without a new activation.
    QTest::qWait(3 * DefaultsWin::kBusyRetryMilliseconds);
    Settle();
    EXPECT_THAT(Rows(*window), ElementsAre("y String later"));
}

TEST_F(DefaultsWinStoreTest, AFailedSaveBeepsSaysSoAndStillRebuildsOnce) {
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    WriteThrough("c", CoreFoundation::MakeCFString("three"));
    // The window counts its rebuilds from its opening, so the test compares with the number before
    // the saves.
    const std::int64_t rebuilds = window->Rebuilds();
    // Two saves in a row, one with each value of the argument: each reports its own failure, while
    // the rebuild they ask for is shared.
    ListOwner().Save(false);
    ListOwner().Save(true);
    EXPECT_EQ(beeps, 2);
    EXPECT_THAT(boxes,
                ElementsAre(DefaultsWin::kSaveFailedMessage, DefaultsWin::kSaveFailedMessage));
    EXPECT_EQ(window->Rebuilds(), rebuilds) << "the rebuild waits for the next pass";
    Settle();
    EXPECT_EQ(window->Rebuilds(), rebuilds + 1) << "saves in one pass end in one rebuild";
    // The unsaved c is shown all the same: a failed save does not take the change back.
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 1", "c String three"));
    EXPECT_FALSE(window->problemTxt()->isHidden());
    // Cleared before the Sync action, which then writes the change still held from the failed
    // saves.
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);

    EXPECT_TRUE(window->_FileSync_Action());
    // Still the two beeps of the failures: a save that succeeds is silent and clears the problem
    // strip.
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(window->problemTxt()->isHidden());
    EXPECT_EQ(Values(FileOf(kDomain)),
              ExpectedValues("<key>a</key><string>one</string><key>b</key><integer>1</integer>"
                             "<key>c</key><string>three</string>"));
}

TEST_F(DefaultsWinStoreTest, ClosingWithoutChangesLeavesTheFileAsItWas) {
    const std::string before = Bytes(FileOf(kDomain));
    // The time is kept as well as the bytes, because writing the same content again would leave
    // the bytes equal and still touch the file.
    const auto modified = std::filesystem::last_write_time(FileOf(kDomain));
    for (int i = 0; i < 2; ++i) {
        Deactivate();
        Activate(*window);
    }
    // Expanding, filtering and clearing the filter change only the view, so none of them may count
    // as a change to save.
    window->lb()->SetExpanded(0, true);
    window->filterEdit()->SetStringValue("a");
    window->_EditClearFilter_Action();
    CloseAndDelete(window);
    EXPECT_EQ(Bytes(FileOf(kDomain)), before);
    EXPECT_EQ(std::filesystem::last_write_time(FileOf(kDomain)), modified);
    EXPECT_EQ(beeps, 0);
}

TEST_F(DefaultsWinStoreTest, AChangeWithoutSaveIsSynchronisedWhenTheWindowCloses) {
    // Turns the number b into a boolean and calls no Save, which leaves the close as the only step
    // that can write it.
    WriteThrough("b", CoreFoundation::MakeCFBoolean(true));
    CloseAndDelete(window);
    EXPECT_EQ(Values(FileOf(kDomain)),
              ExpectedValues("<key>a</key><string>one</string><key>b</key><true/>"));
    // A save on closing that succeeds needs no message and no question.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(questions.empty());
}

TEST_F(DefaultsWinStoreTest, AChangeThatCannotBeSavedIsKeptUnlessTheUserChoosesToDropIt) {
    struct Case {
        const char* name;
        bool quit; // else the window alone closes
        bool proceed;
        const char* keep;
        const char* drop;
    };
    // Quitting anyway ends the program: last.
    const Case cases[] = {
        {"close, kept", false, false, "Don't Close", "Close Anyway"},
        {"close anyway", false, true, "Don't Close", "Close Anyway"},
        {"quit, kept", true, false, "Don't Quit", "Quit Anyway"},
        {"quit anyway", true, true, "Don't Quit", "Quit Anyway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After a case that gave up its change the window is closed, so the next one opens the
        // domain anew, without that change.
        if (window == nullptr) {
            window = Open(User(kDomain));
            ASSERT_NE(window, nullptr);
        }
        // Taken anew in each case, since the cases that keep their change write it to the file at
        // the end.
        const std::string before = Bytes(FileOf(kDomain));
        questions.clear();
        boxes.clear();
        // A change made as the list makes it, which cannot be written (a full disk, say).
        _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
        // The value is the case's own name, so the check at the end cannot be met by what an
        // earlier case wrote.
        WriteThrough("c", CoreFoundation::MakeCFString(c.name));
        boxesOver.clear();
        ListOwner().Save(false);
        ASSERT_THAT(boxes, ElementsAre(DefaultsWin::kSaveFailedMessage));
        EXPECT_THAT(boxesOver, ElementsAre(window)) << "the box stands over its window";

        // Sets the answer that the question will get; it has to be in place before the close or
        // the quit asks.
        proceed = c.proceed;
        // The comma runs the close action and gives false, so that quit is true only when the
        // program was asked to quit and agreed.
        const bool quit = c.quit ? app.Quit() : (window->_FileClose_Action(), false);
        // A closed window is deleted later, by the event loop. Sending the deferred deletes now
        // lets the checks below see which windows are really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Lifted only after the close has failed, and before the Sync action further down has to
        // succeed.
        _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);

        ASSERT_EQ(questions.size(), 1u);
        const auto& [question, over] = questions.front();
        EXPECT_EQ(question.text.toStdString(),
                  "The changes to “com.example.Store” could not be saved.");
        EXPECT_THAT(question.details.toStdString(),
                    HasSubstr("cannot be written: a failure injected for a test."));
        EXPECT_EQ(question.keep, c.keep);
        EXPECT_EQ(question.proceed, c.drop);
        EXPECT_EQ(over, window) << "over the window it speaks of";
        // The one message is from the Save above; the failure on closing is told by the question
        // alone.
        EXPECT_THAT(boxes, ElementsAre(DefaultsWin::kSaveFailedMessage)) << "no second message";
        EXPECT_EQ(Bytes(FileOf(kDomain)), before);
        EXPECT_EQ(quit, c.quit && c.proceed);
        if (c.proceed) {
            EXPECT_EQ(WindowOf(User(kDomain)), nullptr);
            window = nullptr;
            continue;
        }
        // Kept: the window stays with the change, which is written once the file can be.
        ASSERT_EQ(WindowOf(User(kDomain)), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(app.Quitting());
        // The rebuild after the failed save comes in a later pass, so the row of c can be expected
        // only after this.
        Settle();
        EXPECT_THAT(Rows(*window), ::testing::Contains(std::string("c String ") + c.name));
        EXPECT_TRUE(window->_FileSync_Action());
        EXPECT_THAT(Values(FileOf(kDomain)),
                    HasSubstr("<string>" + std::string(c.name) + "</string>"));
    }
}

TEST_F(DefaultsWinStoreTest, NotQuittingKeepsEveryWindowOpenAndTheQuestionNamesTheDomainBehind) {
    const std::string damagedID = "com.example.Damaged";
    WriteDomainFile(FileOf(damagedID), "<key>a</key><string>one</string>");
    DefaultsWin* const damaged = Open(User(damagedID));
    ASSERT_NE(damaged, nullptr);
    const std::string bytes = "bplist00 damaged meanwhile";
    // Damaged after its window read it and without activating that window, so the trouble comes to
    // light only when the quit tries to save.
    WriteBytes(FileOf(damagedID), bytes);
    damaged->lb()->RootDict()->SetCFValue(CoreFoundation::MakeCFString("new"),
                                          CoreFoundation::MakeCFString("kept"));
    // The unchanged window is in front: a quit that stops at the damaged one behind leaves both.
    Activate(*window);
    // The test depends on this order: a quit that closed windows one by one from the front would
    // lose this one before the damaged one asks.
    ASSERT_EQ(framework::WindowRegistry::Instance().FrontVisibleWindow(), window);

    proceed = false;
    EXPECT_FALSE(app.Quit());
    // Would delete any window that the abandoned quit had closed already, so that the checks below
    // cannot miss it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first.text.toStdString(),
              "The changes to “" + damagedID + "” could not be saved.");
    EXPECT_THAT(questions[0].first.details.toStdString(), HasSubstr("is damaged"));
    // The question stands over the window it is about, although that one was not in front.
    EXPECT_EQ(questions[0].second, damaged);
    ASSERT_EQ(WindowOf(User(kDomain)), window) << "the window in front stays too";
    ASSERT_EQ(WindowOf(User(damagedID)), damaged);
    EXPECT_TRUE(window->isVisible() && damaged->isVisible());
    EXPECT_TRUE(damaged->lb()->RootDict()->HasKey(CoreFoundation::MakeCFString("new")))
        << "the change is kept";

    proceed = true;
    EXPECT_TRUE(app.Quit());
    EXPECT_EQ(WindowOf(User(kDomain)), nullptr);
    EXPECT_EQ(WindowOf(User(damagedID)), nullptr);
    EXPECT_EQ(Bytes(FileOf(damagedID)), bytes) << "a damaged file is never overwritten";
    // One for each quit: the answer to the first is not remembered for the second.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(boxes.isEmpty()) << "the question alone tells of the failure";
}

TEST_F(DefaultsWinStoreTest, AtTheEndOfASessionNothingAsksAndTheLogSaysWhatWasNotSaved) {
    WriteThrough("saved", CoreFoundation::MakeCFString("at once"));
    // This change reaches the disk before the failure is set, while the next one is only written
    // through. The end of the session has to tell the two apart.
    ListOwner().Save(false);
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesFailBeforeWriting);
    WriteThrough("lost", CoreFoundation::MakeCFString("with the disk full"));
    // A session that ends cannot wait for an answer, so the windows close even though a change is
    // lost, and the log takes the place of the question.
    app.EndSession(QStringLiteral("SIGTERM"));
    _CFPreferencesSetSynchronizeFailure(_kCFPreferencesNoFailure);

    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(WindowOf(User(kDomain)), nullptr);
    EXPECT_TRUE(app.Quitting());
    const QString line = QStringLiteral("Changes to “com.example.Store” not saved as the session "
                                        "ended: the file %1 cannot be written: a failure injected "
                                        "for a test")
                             .arg(QString::fromStdString(FileOf(kDomain).string()));
    // The whole line is compared, with the domain, the file and the cause, since the log is all
    // the user has left to learn of the loss.
    EXPECT_THAT(logLines, ::testing::Contains(line)) << logLines.join('\n').toStdString();
    // The failure at the end does not harm what was saved before it.
    EXPECT_THAT(Values(FileOf(kDomain)), HasSubstr("<key>saved</key>"));
}

} // namespace
