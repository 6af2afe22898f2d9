/*
 * Drives the About window through its menu command and checks its contents, its single-instance
 * lifetime and the mouse behaviour of its link. The tests get the window from one helper, which
 * performs the command and then asks for the current window, so they cover the route from the menu
 * as well as the window. Closing and deleting are separate steps: a closed window stops being
 * current at once, and its object is gone after DeleteClosedWindows. The link test replays a table
 * of mouse steps under a light and a dark palette, comparing the link's look after each step and
 * the signals and opened addresses after each sequence.
 */
#include "AppFixture.h"
#include "app/AboutWin.h"
#include "app/ShowURLText.h"
#include "framework/ui/DocumentWindow.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

using framework::MenuLayer;
using framework::WindowRegistry;

class AboutWinTest : public AppFixture {
protected:
    // A test that stops at a failed ASSERT can leave its window open, so it is closed here, before
    // the base fixture is torn down.
    ~AboutWinTest() override {
        if (AboutWin* const open = AboutWin::Current()) {
            open->close();
        }
        DeleteClosedWindows();
    }

    // The reference is good until the window is closed and DeleteClosedWindows runs; a test that
    // outlives that point holds a QPointer instead.
    AboutWin& ChooseAbout() {
        EXPECT_TRUE(MenuLayer::Instance().Perform("AppAbout"));
        AboutWin* const open = AboutWin::Current();
        EXPECT_NE(open, nullptr);
        return *open;
    }
};

TEST_F(AboutWinTest, ShowsTheProductItsVersionToolChainAndLink) {
    AboutWin& about = ChooseAbout();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.windowTitle(), "About Vellumark");
    EXPECT_EQ(about.size(), QSize(280, 168));
    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "fixed size";
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(WindowRegistry::Instance().Kind(&about), framework::WindowKind::Document);

    EXPECT_EQ(about.versTxt()->text(), "Version 1.4.2 (64 bit)");
    EXPECT_TRUE(about.builtTxt()->text().startsWith("Built with "));
    // QT_VERSION_STR is joined to the literal at compile time, so the text must name the Qt that
    // this test was built against.
    EXPECT_TRUE(about.builtTxt()->text().endsWith(" and Qt " QT_VERSION_STR));
    EXPECT_EQ(about.StaticText1()->text().count('\n'), 2) << "two lines";

    ShowURLText& link = *about.ShowURLText1();
    EXPECT_EQ(link.text(), "https://vellumark.com/Vellumark");
    EXPECT_EQ(link.URL(), App::kWebPage);
    EXPECT_EQ(link.toolTip(), App::kWebPage);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link.TextColor(), ShowURLText::ColorReady());
    EXPECT_FALSE(link.Underlined());
    EXPECT_EQ(link.geometry(), QRect(20, 139, 240, 20));
}

TEST_F(AboutWinTest, OneWindowBroughtToTheFrontAndANewOneAfterClosing) {
    AboutWin& first = ChooseAbout();
    framework::DocumentWindow other;
    other.show();
    // The other window must really be in front first, or finding the About window there later
    // would prove nothing.
    ASSERT_EQ(WindowRegistry::Instance().Window(0), &other);

    EXPECT_EQ(&ChooseAbout(), &first);
    EXPECT_EQ(WindowRegistry::Instance().Window(0), &first);

    // The pointer and the version text are taken before closing, because the first window is
    // destroyed further down.
    const QPointer<AboutWin> closed(&first);
    const QString version = first.versTxt()->text();
    first.close();
    EXPECT_EQ(AboutWin::Current(), nullptr);
    EXPECT_FALSE(WindowRegistry::Instance().Contains(&first)) << "no longer listed";
    AboutWin& second = ChooseAbout();
    // Deletion waits until the second window exists, so the checks below also show that destroying
    // the old one leaves the new one intact.
    DeleteClosedWindows();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(second.versTxt()->text(), version);
}

TEST_F(AboutWinTest, CtrlWClosesIt) {
    const QPointer<AboutWin> about(&ChooseAbout());
    about->activateWindow();
    QTest::keyClick(about.data(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(AboutWin::Current(), nullptr);
    DeleteClosedWindows();
    EXPECT_TRUE(about.isNull());
}

// Mouse sequences on the link, in the light and the dark appearance.
enum class Act { Hover, Press, Drag, Release };
enum class Where { Inside, Outside, LeftEdge, TopEdge };

// One mouse action and the look expected right after it. Steps build on each other: a Release
// means something only through the Press before it.
struct Step {
    Act act;
    Where where;
    bool active;    // the link's colour afterwards: active, or ready
    bool underline; // afterwards
};

// The signals emitted and the addresses opened are counted apart, so a signal that opens nothing,
// or an opening without a signal, fails the test.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    int actions;
    int opens;
};

// A press on an edge underlines the link but does not arm it: in "press on the left edge" the
// later drag inside keeps the ready colour and the release there counts 0. A press inside stays
// armed while dragged out, so coming back turns the link active again and the release counts 1.
const std::vector<Sequence>& Sequences() {
    static const std::vector<Sequence> sequences = {
        {"press and release inside",
         {{Act::Hover, Where::Inside, false, true},
          {Act::Press, Where::Inside, true, true},
          {Act::Release, Where::Inside, false, true},
          {Act::Hover, Where::Outside, false, false}},
         1,
         1},
        {"press inside, drag out, release outside",
         {{Act::Hover, Where::Inside, false, true},
          {Act::Press, Where::Inside, true, true},
          {Act::Drag, Where::Outside, false, false},
          {Act::Release, Where::Outside, false, false}},
         0,
         0},
        {"out and back in",
         {{Act::Hover, Where::Inside, false, true},
          {Act::Press, Where::Inside, true, true},
          {Act::Drag, Where::Outside, false, false},
          {Act::Drag, Where::Inside, true, true},
          {Act::Release, Where::Inside, false, true}},
         1,
         1},
        {"press on the left edge",
         {{Act::Hover, Where::LeftEdge, false, true},
          {Act::Press, Where::LeftEdge, false, true},
          {Act::Drag, Where::Inside, false, true},
          {Act::Release, Where::Inside, false, true}},
         0,
         0},
        {"press on the top edge",
         {{Act::Hover, Where::TopEdge, false, true},
          {Act::Press, Where::TopEdge, false, true},
          {Act::Release, Where::TopEdge, false, true}},
         0,
         0},
    };
    return sequences;
}

class LinkMouseTest : public AboutWinTest, public ::testing::WithParamInterface<bool> {
protected:
    // The current palette is saved before it is replaced, since it belongs to the whole
    // application and would otherwise leak into later tests.
    LinkMouseTest() : saved_(QApplication::palette()) {
        const bool dark = GetParam();
        QApplication::setPalette(dark ? QPalette(QColor(30, 30, 30)) : QPalette(Qt::white));
    }
    ~LinkMouseTest() override { QApplication::setPalette(saved_); }

    // The point in the About window's own coordinates.
    static QPoint At(const ShowURLText& link, Where where) {
        const int w = link.width();
        const int h = link.height();
        // For the 240 by 20 link these are (120, 10), (120, -12), (0, 10) and (120, 0); the
        // outside point lies 12 pixels above the link.
        const QPoint local = where == Where::Inside     ? QPoint(w / 2, h / 2)
                             : where == Where::Outside  ? QPoint(w / 2, -12)
                             : where == Where::LeftEdge ? QPoint(0, h / 2)
                                                        : QPoint(w / 2, 0);
        return link.mapTo(link.window(), local);
    }

private:
    QPalette saved_;
};

TEST_P(LinkMouseTest, ColoursUnderlineAndOpening) {
    const QColor ready = GetParam() ? QColor(65, 156, 255) : QColor(0, 0, 192);
    const QColor active = GetParam() ? QColor(255, 71, 59) : QColor(192, 0, 0);
    EXPECT_EQ(ShowURLText::ColorReady(), ready);
    EXPECT_EQ(ShowURLText::ColorActive(), active);

    for (const Sequence& sequence : Sequences()) {
        SCOPED_TRACE(sequence.name);
        // Each sequence gets a window of its own, so no hover or pressed state carries over from
        // the one before.
        AboutWin& about = ChooseAbout();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        // Events go to the native window rather than to the link, so Qt itself works out which
        // widget the pointer enters, leaves or presses.
        QWindow* const window = about.windowHandle();
        ShowURLText& link = *about.ShowURLText1();
        QSignalSpy actions(&link, &ShowURLText::Action);
        urls.clear();
        // Parks the pointer in the window's corner, off the link, so that the first Hover is a
        // real entry.
        QTest::mouseMove(window, QPoint(4, 4));
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE(i);
            const QPoint at = At(link, step.where);
            switch (step.act) {
            // Both are plain moves; what makes one a drag is the button still held from an earlier
            // Press.
            case Act::Hover:
            case Act::Drag:
                QTest::mouseMove(window, at);
                break;
            case Act::Press:
                QTest::mousePress(window, Qt::LeftButton, {}, at);
                break;
            case Act::Release:
                QTest::mouseRelease(window, Qt::LeftButton, {}, at);
                break;
            }
            EXPECT_EQ(link.TextColor(), step.active ? active : ready);
            EXPECT_EQ(link.Underlined(), step.underline);
        }
        EXPECT_EQ(actions.count(), sequence.actions);
        // Builds a list of that many copies of the page address: empty for 0, one entry for 1.
        const QStringList opened(sequence.opens, QString::fromUtf8(App::kWebPage));
        EXPECT_EQ(urls, opened);
        about.close();
        DeleteClosedWindows();
    }
}

// The parameter is the dark flag, so false runs as "Light" and true as "Dark".
INSTANTIATE_TEST_SUITE_P(Appearances, LinkMouseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
