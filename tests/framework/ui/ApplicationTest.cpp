/*
 * Checks how an Application starts and how it quits, both at a user's wish and when the session
 * ends. StartupApp records the application events and UnsavedWindow records how it was asked to
 * save, so the tests can compare whole sequences. Quitting raises CancelClose, asks windows with
 * unsaved changes, and raises Close only when it goes through. QuitTest swaps the message box and
 * system log for fakes and shows real windows that delete themselves when closed.
 */
#include "framework/FolderItem.h"
#include "framework/ui/Application.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class StartupApp : public framework::Application {
public:
    void Event_Open() override { events.push_back("Open"); }
    void Event_NewDocument() override { events.push_back("NewDocument"); }
    void Event_OpenDocument(const framework::FolderItem& item) override {
        events.push_back("OpenDocument " + item.Name());
    }
    // False means "do not cancel", so a quit goes on to the windows and to Close.
    bool Event_CancelClose() override {
        events.push_back("CancelClose");
        return false;
    }
    void Event_Close() override { events.push_back("Close"); }
    std::vector<std::string> events;
};

TEST(ApplicationTest, StartsWithOpenThenOneEventPerDocument) {
    struct Case {
        QStringList documents;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {{}, {"Open", "NewDocument"}},
        {{"/tmp/a.plist", "/tmp/b.app"}, {"Open", "OpenDocument a.plist", "OpenDocument b.app"}},
    };
    for (const Case& c : cases) {
        // A fresh application for each case, so that the recorded events start empty.
        StartupApp app;
        app.Start(c.documents);
        EXPECT_EQ(app.events, c.events);
    }
}

TEST(ApplicationTest, WithNothingVisibleAfterStartUpTheProgramQuitsInOrder) {
    // A window left visible by another test would keep Run from ending by itself.
    ASSERT_FALSE(framework::WindowRegistry::Instance().AnyVisible());
    StartupApp app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.events,
              (std::vector<std::string>{"Open", "NewDocument", "CancelClose", "Close"}));
}

// A window holding changes; it answers the quit as it is told and records what it was asked (in a
// record that outlives it).
class UnsavedWindow : public QWidget, public framework::UnsavedChangesWindow {
public:
    // Records the question before anything else, then runs the interruption, and reads the answer
    // last, so a callback may still change mayQuit. False means the window keeps changes it could
    // not save.
    bool SaveBeforeQuit(bool mayAsk) override {
        asked->push_back(mayAsk);
        if (meanwhile) {
            meanwhile();
        }
        return mayQuit;
    }
    // Shared because the window is deleted when it closes; tests take a copy of the pointer first
    // and read the record afterwards.
    std::shared_ptr<std::vector<bool>> asked = std::make_shared<std::vector<bool>>();
    bool mayQuit = true;
    std::function<void()> meanwhile;
};

class QuitTest : public ::testing::Test {
protected:
    QuitTest() {
        // Sends system log lines into the fixture, where a test can compare them.
        fake->systemLog = [this](const QString& line) { logged << line; };
    }
    // A shown window of the program, deleted when it closes; the newest is in front.
    template <class Window> static Window* Show() {
        // Nothing else deletes this window: with WA_DeleteOnClose, closing it does.
        auto* const window = new Window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        framework::WindowRegistry::Instance().Add(window, framework::WindowKind::Document);
        window->show();
        return window;
    }
    static void DeleteClosed() {
        // A closed window is only scheduled for deletion, and no event loop runs here to carry
        // that out. Without this call the QPointers would still be set after a successful quit.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    framework::ScopedServices fake;
    QStringList logged;
};

TEST_F(QuitTest, AWindowKeepingChangesItCouldNotSaveStopsTheQuitBeforeAnyWindowCloses) {
    StartupApp app;
    const QPointer<UnsavedWindow> behind = Show<UnsavedWindow>();
    const QPointer<QWidget> front = Show<QWidget>();
    const auto asked = behind->asked;
    // The refusing window lies behind a plain one, so a quit that closed windows one by one from
    // the front would already have lost the front one.
    behind->mayQuit = false;
    EXPECT_FALSE(app.Quit());
    DeleteClosed();
    ASSERT_TRUE(front && behind) << "every window stays open";
    EXPECT_TRUE(front->isVisible());
    EXPECT_EQ(*asked, std::vector<bool>{true});
    EXPECT_FALSE(app.Quitting());
    // CancelClose was raised for the failed attempt but Close was not; the second attempt below
    // starts over and raises CancelClose again.
    EXPECT_EQ(app.events, std::vector<std::string>{"CancelClose"});

    behind->mayQuit = true;
    EXPECT_TRUE(app.Quit());
    DeleteClosed();
    EXPECT_TRUE(!front && !behind);
    EXPECT_EQ(*asked, (std::vector<bool>{true, true}));
    EXPECT_EQ(app.events, (std::vector<std::string>{"CancelClose", "CancelClose", "Close"}));
}

TEST_F(QuitTest, AMessageOfAnEditTheQuitCommitsShowsBeforeAnyWindowCloses) {
    StartupApp app;
    const QPointer<UnsavedWindow> window = Show<UnsavedWindow>();
    // Its edit, committed as the quit asks, is refused with a message held by the commit.
    window->meanwhile = [] {
        // While this object lives, message boxes are held back; the held message must come up
        // after the commit, yet before the window goes.
        const framework::HeldMessages committing;
        framework::Services::MessageBox(QStringLiteral("This key is already in use"));
    };
    QStringList shown;
    bool windowShownBehindTheBox = false;
    fake->messageBox = [&](const QString& text, QWidget*) {
        shown << text;
        // The QPointer is tested first, since the window might already be deleted if the message
        // came too late.
        windowShownBehindTheBox = window && window->isVisible();
    };
    EXPECT_TRUE(app.Quit());
    DeleteClosed();
    EXPECT_EQ(shown, QStringList{"This key is already in use"});
    EXPECT_TRUE(windowShownBehindTheBox);
}

TEST_F(QuitTest, AnEndingSessionQuitsOnceAskingNothingWhateverComesMeanwhile) {
    struct Case {
        const char* name;
        // A user's quit under way (its question up) when the session ends.
        bool userQuitFirst;
        std::vector<bool> asked;
        const char* log;
    };
    // In the first case SIGINT starts the quit, asking with false, and the SIGTERM arriving
    // meanwhile adds neither a question nor a log line. In the second the user's quit has already
    // asked with true when SIGTERM arrives; the window is not asked again, and the one log line
    // names SIGTERM.
    const Case cases[] = {
        {"signal alone", false, {false}, "SIGINT: quitting"},
        {"signal during the question", true, {true}, "SIGTERM: quitting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupApp app;
        logged.clear();
        const QPointer<UnsavedWindow> window = Show<UnsavedWindow>();
        const auto asked = window->asked;
        window->mayQuit = false; // as a question cancelled by the ending session answers
        // The signal while the question is up, or a second one while quitting.
        window->meanwhile = [&] { app.EndSession(QStringLiteral("SIGTERM")); };
        if (c.userQuitFirst) {
            // The window answers false, but the session ended during the question, so the quit
            // succeeds all the same.
            EXPECT_TRUE(app.Quit());
        } else {
            app.EndSession(QStringLiteral("SIGINT"));
        }
        DeleteClosed();
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(app.SessionEnding());
        EXPECT_EQ(*asked, c.asked);
        EXPECT_EQ(app.events, (std::vector<std::string>{"CancelClose", "Close"}));
        EXPECT_EQ(logged, QStringList{c.log});
    }
}

TEST_F(QuitTest, AnEndingSessionCancelsAModalWindowAndQuitsOnceItsHandlerHasReturned) {
    StartupApp app;
    const QPointer<UnsavedWindow> window = Show<UnsavedWindow>();
    const auto asked = window->asked;
    QDialog dialog;
    // Neither Rejected (0) nor Accepted (1), so the check proves that exec returned a result. The
    // flag below likewise starts with the value the test does not expect.
    int result = -1;
    bool quittingInHandler = true;
    framework::Guard([&] {
        // A menu command's dialog; the signal comes while it is up.
        QTimer::singleShot(0, framework::Guarded([&] { app.EndSession("SIGHUP"); }));
        result = dialog.exec();
        // The dialog has been cancelled, but the quit must wait: closing windows now would delete
        // them under a handler that is still running.
        quittingInHandler = app.Quitting();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(quittingInHandler) << "the handler still had its window";
    // Processes events until the postponed quit has happened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.Quitting(); }));
    DeleteClosed();
    EXPECT_TRUE(window.isNull());
    // Asked once, with false: an ending session leaves no room for a question.
    EXPECT_EQ(*asked, std::vector<bool>{false});
    EXPECT_EQ(app.events, (std::vector<std::string>{"CancelClose", "Close"}));
}

} // namespace
