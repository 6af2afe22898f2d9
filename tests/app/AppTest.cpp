/*
 * Drives a whole App through its menu, its windows and their key events, and looks at what the
 * fixture recorded. It checks which items are enabled, that an exception from a menu handler, a
 * timer or a key handler ends in one message box with the program still running, and that quitting
 * and the window commands reach the open windows. Enabling is worked out by a pass of MenuLayer,
 * so the tests call Refresh before they read it.
 */
#include "AppFixture.h"
#include "app/MenuBar1.h"
#include "framework/ui/DocumentWindow.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"
#include "framework/ui/Timer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using framework::FindMenuItem;
using framework::MenuLayer;
using framework::RuntimeException;

class AppTest : public AppFixture {
protected:
    bool EnabledAfterPass(std::string_view name) {
        MenuLayer::Instance().Refresh(nullptr);
        return FindMenuItem(name)->Enabled();
    }
};

TEST_F(AppTest, InstallsMenuBar1AndIsTheApplicationObject) {
    EXPECT_EQ(app.InstalledMenuBar(), &MenuBar1::Instance());
    EXPECT_EQ(&App::Instance(), &app);
    EXPECT_EQ(QCoreApplication::applicationVersion(), "1.4.2");
}

TEST_F(AppTest, ItemsWithoutHandlerAreDisabledAndApplicationHandlersEnabled) {
    struct Case {
        const char* name;
        bool enabled;
    };
    const Case cases[] = {
        {"FileOpen", true},        {"FileOpenGlobals", true},      {"FileOpenBundleID", true},
        {"FileSync", false},       // only a domain window handles it
        {"EditCopy", false},       // AutoEnabled off
        {"FileOpenRecent", false}, // AutoEnabled off
        {"FileQuit", true},        {"HelpVisitWebSite", true},     {"FileMenu", true},
        {"FileOptions", true},     {"FileCheckForUpdates", false}, // the update framework did not
                                                                   // start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EnabledAfterPass(c.name), c.enabled) << c.name;
    }
}

TEST_F(AppTest, VisitWebSiteOpensTheProductPage) {
    EXPECT_TRUE(MenuLayer::Instance().Perform("HelpVisitWebSite"));
    EXPECT_EQ(urls, QStringList{App::kWebPage});
}

TEST_F(AppTest, ThrowingMenuHandlerShowsOopsOnceAndTheProgramGoesOn) {
    int runs = 0;
    // Throws on the first run and succeeds on the second, so one item shows both the report and
    // that the next choice works as usual.
    app.AddMenuHandler("FileOpenGlobals", [&]() -> bool {
        if (++runs == 1) {
            throw framework::NilObjectException("no window");
        }
        return true;
    });
    MenuLayer::Instance().Perform("FileOpenGlobals");
    EXPECT_EQ(boxes, QStringList{App::kOopsMessage}) << "the kind and text are not shown";
    EXPECT_EQ(logLines, QStringList{"Unhandled exception: NilObjectException: no window"})
        << "but they are logged";
    EXPECT_TRUE(MenuLayer::Instance().Perform("FileOpenGlobals"));
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(AppTest, ThrowingTimerShowsOopsOnce) {
    framework::Timer timer([] { throw RuntimeException("timer"); });
    timer.SetPeriod(0);
    timer.SetMode(framework::Timer::Mode::Single);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 2000));
    // Gives a timer that wrongly repeated the time to fire again; at period 0 that could add a
    // second box.
    QTest::qWait(10);
    EXPECT_EQ(boxes, QStringList{App::kOopsMessage});
}

class ThrowingField : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Qt does not support exceptions passing through its event delivery, so the guard has to
        // catch them inside the handler. The throw comes before the base call, so typing a!b
        // leaves ab.
        framework::Guard([&] {
            if (event->key() == Qt::Key_Exclam) {
                throw RuntimeException("key");
            }
            QLineEdit::keyPressEvent(event);
        });
    }
};

TEST_F(AppTest, ThrowingKeyHandlerShowsOopsOnceAndTypingGoesOn) {
    framework::DocumentWindow window;
    auto* field = new ThrowingField;
    // The window takes ownership of the field and deletes it.
    window.setCentralWidget(field);
    window.show();
    field->setFocus();
    QTest::keyClicks(field, "a!b");
    EXPECT_EQ(boxes, QStringList{App::kOopsMessage});
    EXPECT_EQ(field->text(), "ab");
    // The menu bar still works in the same window.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "ab");
}

TEST_F(AppTest, QuitClosesEveryWindowAndCommitsTheFocusedEdit) {
    auto* window = new framework::DocumentWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* field = new QLineEdit;
    window->setCentralWidget(field);
    window->show();
    window->activateWindow();
    // Without an active window the field would not have the focus, and closing would not end the
    // edit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QTest::keyClicks(field, "edited");
    bool editEnded = false;
    // Typing alone does not emit editingFinished and nothing here presses Return, so the signal
    // has to come from the quit.
    QObject::connect(field, &QLineEdit::editingFinished, [&] { editEnded = true; });
    const QPointer<QWidget> alive(window);
    EXPECT_TRUE(MenuLayer::Instance().Perform("FileQuit"));
    EXPECT_TRUE(editEnded);
    // WA_DeleteOnClose deletes later, not inside close, so the deferred deletes are delivered
    // before the pointer is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

} // namespace

namespace {

TEST_F(AppTest, MinimizeAndZoomActOnTheFrontWindowOnly) {
    framework::MenuItem* const minimize = MenuBar1::Instance().Find("WindowMenu")->Item(0);
    framework::MenuItem* const zoom = MenuBar1::Instance().Find("WindowMenu")->Item(1);
    MenuLayer::Instance().Refresh(nullptr);
    EXPECT_FALSE(minimize->Enabled()) << "no window";
    EXPECT_FALSE(zoom->Enabled());

    framework::DocumentWindow window;
    window.show();
    // Null is passed here too, so the items become enabled because of the window now shown, not
    // because of the argument.
    MenuLayer::Instance().Refresh(nullptr);
    EXPECT_TRUE(minimize->Enabled());
    EXPECT_TRUE(zoom->Enabled());
    EXPECT_TRUE(MenuLayer::Instance().Choose(*zoom, &window));
    EXPECT_TRUE(window.isMaximized());
}

} // namespace
