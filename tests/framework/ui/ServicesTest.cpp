/*
 * Checks what the services do with log lines, beeps, messages and questions. Tests of the real
 * boxes call the default services and answer from a timer, because the call returns only after the
 * box is closed. Tests of overriding, holding and session end replace single services through
 * ScopedServices and record what arrives. The replacements last as long as their scope, so the
 * order in which scopes open and close is part of what is tested.
 */
#include "framework/DebugLogCapture.h"
#include "framework/ui/Application.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(ServicesTest, SystemLogIsTheFrameworkDebugLog) {
    framework::DebugLogCapture capture;
    // The line break in the message must come out as a space, so that one message stays one entry
    // in the log.
    framework::Services::SystemLog("Prefs Sync failed for com.example\nsecond part");
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"Prefs Sync failed for com.example second part"}));
}

// The outer override counts two beeps, the inner one swallows the third, and the fourth is counted
// again once the inner scope has closed, which makes 3.
TEST(ServicesTest, OverrideLastsForItsScopeOnly) {
    int beeps = 0;
    {
        framework::ScopedServices fake;
        fake->beep = [&] { ++beeps; };
        framework::Services::Beep();
        framework::Services::Beep();
        {
            framework::ScopedServices inner;
            inner->beep = [] {};
            framework::Services::Beep();
        }
        framework::Services::Beep();
    }
    EXPECT_EQ(beeps, 3);
    // Checks only that a beep function is in place again after the scope, without calling it.
    EXPECT_TRUE(framework::Services::Table().beep);
}

TEST(ServicesTest, MessageBoxStandsOverTheActiveWindowAndGivesTheActivationBack) {
    QWidget window;
    framework::WindowRegistry::Instance().Add(&window, framework::WindowKind::Document);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QString shown;
    QWidget* parent = nullptr;
    // The timer is set before the box exists and fires in the event loop the box runs. It must
    // close the box, or the call below would not return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        parent = box->parentWidget();
        box->accept();
    });
    // No window is given, so the box has to take the active one as its parent.
    framework::Services::Defaults().messageBox(QStringLiteral("This key is already in use"),
                                               nullptr);
    EXPECT_EQ(shown, "This key is already in use");
    EXPECT_EQ(parent, &window);
    // The window system hands the activation back with some delay, so it is waited for and not
    // read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
}

// Shows a real window, registered as the program's windows are, at the given place.
void ShowAt(QWidget& window, const QRect& frame) {
    framework::WindowRegistry::Instance().Add(&window, framework::WindowKind::Document);
    window.setGeometry(frame);
    window.show();
    window.activateWindow();
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(ServicesTest, AMessageOrQuestionStandsOverTheWindowItSpeaksOfNotOverTheActiveOne) {
    QWidget spoken;
    QWidget active;
    // The frames are far apart: the first spans about 40 to 540 across and 40 to 340 down, the
    // second starts at 700, 500. A box centred inside the first therefore cannot be over the
    // second. The second is shown last, so it is the active one.
    ShowAt(spoken, QRect(40, 40, 500, 300));
    ShowAt(active, QRect(700, 500, 300, 200));
    QWidget* const part = new QWidget(&spoken); // a control of the window: its window is meant

    // The timer fires after this lambda has returned. Its captures stay valid because parent and
    // centre are references to variables of the test, which are still alive then.
    const auto centreOfBox = [](QWidget*& parent, QPoint& centre) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            parent = box->parentWidget();
            centre = box->frameGeometry().center();
            // Closes a message and a question alike, so one helper serves both calls below.
            box->reject();
        });
    };
    QWidget* parent = nullptr;
    QPoint centre;
    centreOfBox(parent, centre);
    framework::Services::Defaults().messageBox(QStringLiteral("Save failed somehow"), part);
    EXPECT_EQ(parent, &spoken);
    EXPECT_TRUE(spoken.frameGeometry().contains(centre)) << centre.x() << "," << centre.y();

    // Cleared so that the result of the message cannot pass for the result of the question.
    parent = nullptr;
    centreOfBox(parent, centre);
    framework::Services::Defaults().ask({"text", "details", "Keep", "Go On"}, &spoken);
    EXPECT_EQ(parent, &spoken);
    EXPECT_TRUE(spoken.frameGeometry().contains(centre)) << centre.x() << "," << centre.y();
}

// Each case opens the same question and answers it another way. Return and Escape must both give
// false, the keeping answer, and only the proceed button gives true.
TEST(ServicesTest, AQuestionDefaultsToKeepingAndShowsItsTextsAsTheyAre) {
    QWidget window;
    ShowAt(window, QRect(40, 40, 500, 300));
    // The tags and the ampersand are there to be shown letter by letter. The plain text format
    // checked below keeps Qt from reading the tags as markup.
    const framework::Question question{"The changes to “<b>a&b</b>” could not be saved.",
                                       "The file cannot be written.", "Don't Quit", "Quit Anyway"};
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool proceed;
    };
    const Case cases[] = {
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"the proceed button",
         [](QMessageBox& box) {
             for (QAbstractButton* button : box.buttons()) {
                 if (button->text() == "Quit Anyway") {
                     button->click();
                 }
             }
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        std::set<std::string> buttons;
        Qt::TextFormat format = Qt::AutoText;
        // The texts and buttons are copied out before the answer closes the box, and are compared
        // only after ask has returned.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            texts = {box->text().toStdString(), box->informativeText().toStdString(),
                     box->defaultButton()->text().toStdString()};
            format = box->textFormat();
            for (QAbstractButton* button : box->buttons()) {
                buttons.insert(button->text().toStdString());
            }
            c.answer(*box);
        });
        EXPECT_EQ(framework::Services::Defaults().ask(question, &window), c.proceed);
        EXPECT_EQ(texts, (std::vector<std::string>{question.text.toStdString(),
                                                   question.details.toStdString(), "Don't Quit"}));
        // A set is compared because the order of the buttons does not matter, only that there are
        // these two and no other.
        EXPECT_EQ(buttons, (std::set<std::string>{"Don't Quit", "Quit Anyway"}));
        EXPECT_EQ(format, Qt::PlainText);
    }
}

// Goes through three stages. Before the end, the fake's answer false is passed on and the message
// is shown. When the session ends during a question, Ask gives true although the fake returns
// false. Afterwards neither fake is called: Ask gives true at once, and both texts go to the log.
TEST(ServicesTest, OnceTheSessionEndsNothingWaitsForAnAnswer) {
    framework::ScopedServices fake;
    QStringList shown;
    QStringList logged;
    fake->messageBox = [&](const QString& text, QWidget*) { shown << text; };
    fake->ask = [&](const framework::Question& question, QWidget*) {
        shown << question.text;
        return false;
    };
    fake->systemLog = [&](const QString& line) { logged << line; };
    framework::Application app;
    EXPECT_FALSE(framework::Services::Ask({"Drop it?", "", "Keep", "Drop"}));
    framework::Services::MessageBox(QStringLiteral("Save failed somehow"));
    EXPECT_EQ(shown, (QStringList{"Drop it?", "Save failed somehow"}));

    // The signal comes while the question is up: the question is cancelled, the session ends.
    fake->ask = [&](const framework::Question&, QWidget*) {
        app.EndSession(QStringLiteral("SIGTERM"));
        return false;
    };
    EXPECT_TRUE(framework::Services::Ask({"Drop it?", "", "Keep", "Drop"}));
    // Both lists are emptied so that the checks below see only what happens after the session has
    // ended.
    shown.clear();
    logged.clear();
    EXPECT_TRUE(framework::Services::Ask({"Drop it?", "", "Keep", "Drop"}))
        << "the session ends all the same";
    framework::Services::MessageBox(QStringLiteral("Save failed somehow"));
    EXPECT_TRUE(shown.isEmpty());
    // The logged question is its text followed by the label of the proceed button, the answer that
    // was taken for it.
    EXPECT_EQ(logged, (QStringList{"Drop it? Drop", "Save failed somehow"}));
}

TEST(ServicesTest, HeldMessagesShowInOrderOnAPassAfterTheLastHolderHasGone) {
    framework::ScopedServices fake;
    QStringList shown;
    fake->messageBox = [&](const QString& text, QWidget*) {
        shown << text;
        // Asks for another message while the first is up. It must wait its turn behind "second"
        // and not open on top of "first".
        if (text == "first") {
            framework::Services::MessageBox(QStringLiteral("asked while the first was up"));
        }
    };
    {
        const framework::HeldMessages outer;
        framework::Services::MessageBox(QStringLiteral("first"));
        {
            // This inner holder goes away while the outer one is left, which must not release
            // anything.
            const framework::HeldMessages inner;
            framework::Services::MessageBox(QStringLiteral("second"));
        }
        // Gives waiting messages a chance to appear, so the empty list is due to the remaining
        // holder and not to a missing pass.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(shown.isEmpty()) << "held while a holder is left";
    }
    EXPECT_TRUE(shown.isEmpty()) << "never in the middle of the work that held them";
    // This is the pass that shows them, all in one go, including the one asked for meanwhile.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shown, (QStringList{"first", "second", "asked while the first was up"}));

    // The end of the program shows them at once.
    shown.clear();
    {
        const framework::HeldMessages held;
        framework::Services::MessageBox(QStringLiteral("at the quit"));
    }
    // Here the message appears with no event pass between, as no event loop can be counted on at
    // the end.
    framework::HeldMessages::ShowWaiting();
    EXPECT_EQ(shown, QStringList{"at the quit"});

    // Services replaced for a while take what waits under them away with them.
    shown.clear();
    {
        framework::ScopedServices replaced;
        // Declared after the replacement and so destroyed before it: the message is released
        // first, then its services vanish before any pass. It must not turn up in the outer fake
        // either.
        const framework::HeldMessages held;
        framework::Services::MessageBox(QStringLiteral("dropped"));
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
