// Window helpers: the geometry that keeps a restored window on a screen, the screen a window
// mostly lies on, and a window's represented file.
#include "bridge/UITools.h"
#include "framework/RuntimeException.h"
#include "platform/appkit/AppKit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks the window helpers in two layers. The geometry tests feed plain rectangles to the
// functions that fit a window into an area and pick the screen it mostly covers, so they need no
// real screen. The widget tests then apply the same rules to a live window on the primary screen
// and check that the window's title and path follow its file. Nil arguments must throw.
struct ConstrainCase {
    const char* what;
    QRect window;
    QSize minimum;
    QRect expected;
};

// The area's right edge is 1000, its bottom 800.
const QRect kArea(0, 25, 1000, 775);

TEST(ConstrainToScreenGeometry, MovesThenShrinksIntoTheArea) {
    // A window keeps 30 pixels above its top for the title bar, so the highest top is 25 + 30 =
    // 55. Sideways it is moved first and narrowed only if still too wide: 900 + 300 passes the
    // edge by 200, so x becomes 700. Downwards it is shortened where it stands: from 100 only 800
    // - 100 = 700 remain of 900. An omitted minimum is Qt's default QSize, -1 by -1.
    const ConstrainCase cases[] = {
        {"title bar above the area", {100, 40, 300, 200}, {}, {100, 55, 300, 200}},
        {"title bar just inside", {100, 55, 300, 200}, {}, {100, 55, 300, 200}},
        {"top below the area", {100, 900, 300, 200}, {}, {100, 55, 300, 200}},
        {"wider than the area", {-50, 100, 1200, 200}, {}, {0, 100, 1000, 200}},
        {"over the right edge", {900, 100, 300, 200}, {}, {700, 100, 300, 200}},
        {"over the left edge", {-100, 100, 300, 200}, {}, {0, 100, 300, 200}},
        {"right edge on the area's", {700, 100, 300, 200}, {}, {700, 100, 300, 200}},
        {"taller than the space below", {100, 100, 300, 900}, {}, {100, 100, 300, 700}},
        {"bottom on the area's", {100, 600, 300, 200}, {}, {100, 600, 300, 200}},
        {"shortened, down to its minimum", {100, 690, 300, 200}, {0, 110}, {100, 690, 300, 110}},
    };
    for (const ConstrainCase& c : cases) {
        EXPECT_EQ(UITools::ConstrainedToArea(c.window, kArea, c.minimum), c.expected) << c.what;
    }
}

TEST(ConstrainToScreenGeometry, NeverShrinksBelowTheMinimumSize) {
    // With a minimum height of 100 and 10 or 0 pixels left, the top moves up to 800 - 100 = 700.
    // Without a minimum, at least one pixel of height remains. A minimum of 760 would put the top
    // at 40, above the limit of 55, so the top stays at 55 and the bottom passes the area's edge.
    const ConstrainCase cases[] = {
        // The top at or near the bottom: moved up, its bottom on the area's.
        {"top at the bottom", {100, 800, 300, 200}, {0, 100}, {100, 700, 300, 100}},
        {"top near the bottom", {100, 790, 300, 200}, {0, 100}, {100, 700, 300, 100}},
        {"no minimum, top at the bottom", {100, 800, 300, 200}, {}, {100, 799, 300, 1}},
        {"no minimum, top near the bottom", {100, 790, 300, 200}, {}, {100, 790, 300, 10}},
        // Never with the title bar above the area: an area too short keeps the minimum.
        {"area shorter than the minimum", {100, 700, 300, 800}, {0, 760}, {100, 55, 300, 760}},
        {"area narrower than the minimum", {-10, 100, 1200, 200}, {1100, 0}, {0, 100, 1100, 200}},
    };
    for (const ConstrainCase& c : cases) {
        EXPECT_EQ(UITools::ConstrainedToArea(c.window, kArea, c.minimum), c.expected) << c.what;
    }
}

TEST(DominantScreenGeometry, LargestSharedAreaWinsAndTiesGoToTheFirst) {
    const std::vector<QRect> areas = {{0, 0, 1000, 800}, {1000, 0, 1000, 800}};
    struct Case {
        const char* what;
        QRect window;
        int expected;
    };
    // The window from 900 to 1150 shares 100 pixels of width with the first screen and 150 with
    // the second. A gap must count as no overlap: for the window at -500 the second screen gives
    // -1400 by -400, whose product is positive and would win.
    const Case cases[] = {
        {"mostly on the second", {1600, 100, 400, 300}, 1},
        {"a little more on the second", {900, 100, 250, 300}, 1},
        {"half on each", {800, 100, 400, 300}, 0},
        {"on no screen", {-500, -500, 100, 100}, 0},
        {"diagonally off the second", {2100, 900, 100, 100}, 0},
        {"empty window on the second", {1500, 100, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UITools::DominantScreenIndex(c.window, areas), c.expected) << c.what;
    }
    // Without screens the answer is still 0, so it is not a valid index into an empty list.
    EXPECT_EQ(UITools::DominantScreenIndex({0, 0, 10, 10}, {}), 0);
}

TEST(WindowHelpers, ConstrainToScreenKeepsARestoredWindowOnItsScreen) {
    QWidget window;
    window.setMinimumSize(200, 150);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Sticks out 300 pixels to the right and 280 below. The edges are computed from position plus
    // size, because QRect's right() and bottom() lie one pixel short of them.
    const QRect restored(area.x() + area.width() - 100, area.y() + area.height() - 20, 400, 300);
    window.setGeometry(restored);
    UITools::ConstrainToScreen(&window);
    EXPECT_EQ(window.geometry(), UITools::ConstrainedToArea(restored, area, {200, 150}));
    EXPECT_TRUE(area.contains(window.geometry()));
    EXPECT_EQ(UITools::DominantScreen(&window), QGuiApplication::primaryScreen());

    EXPECT_THROW(UITools::ConstrainToScreen(nullptr), framework::NilObjectException);
    EXPECT_THROW(UITools::DominantScreen(nullptr), framework::NilObjectException);
}

TEST(WindowHelpers, DocumentFileNamesTheWindowAfterItsFile) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Before"));
    // Owned by the window, which deletes it as its child.
    auto* const inner = new QWidget(&window);
    UITools::DocumentFile(&window, framework::FolderItem("/Users/me/Library/Preferences/a.plist"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("a.plist"));
    EXPECT_EQ(window.windowFilePath(), QStringLiteral("/Users/me/Library/Preferences/a.plist"));

    // A widget inside the window stands for the window.
    UITools::DocumentFile(inner, framework::FolderItem("/tmp/b c.plist"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("b c.plist"));
    EXPECT_EQ(window.windowFilePath(), QStringLiteral("/tmp/b c.plist"));

    EXPECT_THROW(UITools::DocumentFile(&window, std::nullopt), framework::NilObjectException);
    EXPECT_THROW(UITools::DocumentFile(nullptr, framework::FolderItem("/tmp/x")),
                 framework::NilObjectException);
}

} // namespace
