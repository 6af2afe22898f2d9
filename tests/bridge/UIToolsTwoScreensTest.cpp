// A window restored onto the second of two screens (the offscreen platform's screen
// configuration: 1024 x 768 at the origin, 1280 x 1024 to its right) is kept inside that screen.
#include "bridge/UITools.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(TwoScreens, WindowRestoredOntoTheSecondScreenStaysThere) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_EQ(screens[1]->availableGeometry(), QRect(1024, 0, 1280, 1024));

    QWidget window;
    window.setMinimumSize(300, 200);
    // Over the second screen's right edge, its top 124 pixels above the bottom.
    window.setGeometry(1800, 900, 600, 400);
    EXPECT_EQ(UITools::DominantScreen(&window), screens[1]);
    UITools::ConstrainToScreen(&window);
    EXPECT_EQ(window.geometry(), QRect(1704, 824, 600, 200));
    EXPECT_TRUE(screens[1]->availableGeometry().contains(window.geometry()));

    // Half on each screen: the first one takes it.
    window.setGeometry(724, 100, 600, 400);
    EXPECT_EQ(UITools::DominantScreen(&window), screens[0]);
    UITools::ConstrainToScreen(&window);
    EXPECT_EQ(window.geometry(), QRect(424, 100, 600, 400));

    // A screen named explicitly wins over the one the window lies on.
    UITools::ConstrainToScreen(&window, screens[1]);
    EXPECT_EQ(window.geometry(), QRect(1024, 100, 600, 400));
}

} // namespace
