#include "framework/DebugLogCapture.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ServicesTest, SystemLogIsTheFrameworkDebugLog) {
    framework::DebugLogCapture capture;
    framework::Services::SystemLog("Prefs Sync failed for com.example\nsecond part");
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"Prefs Sync failed for com.example second part"}));
}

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
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        parent = box->parentWidget();
        box->accept();
    });
    framework::Services::Defaults().messageBox(QStringLiteral("This key is already in use"));
    EXPECT_EQ(shown, "This key is already in use");
    EXPECT_EQ(parent, &window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
}

} // namespace
