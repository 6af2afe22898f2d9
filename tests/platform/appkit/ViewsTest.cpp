// Views and windows of the stand-in: views made by their init own their widgets until placed,
// superviews retain their subviews, the views of existing widgets and windows go with them, and
// a window makes a view first responder only when it can take the focus.
#include "ObjCTestSupport.h"
#include "platform/appkit/AppKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using appkit::NSRect;
using objc::Id;

// Drives views and windows by sending messages by selector name, then checks the effect on the Qt
// widgets behind them. ViewOf, WindowOf and WidgetOf lead from one side to the other, and retain
// counts, live object counts and QPointers show who keeps what alive. The AppKit classes are
// registered once for the suite, after the base class has set up, while each test gets a fresh
// top-level widget that must go before the base class tears down.
class ViewsTest : public ObjCTest {
protected:
    // This hides the base class's static function of the same name, so the base version has to be
    // called by hand. LookUpClass can find "NSView" only after the registration.
    static void SetUpTestSuite() {
        ObjCTest::SetUpTestSuite();
        appkit::RegisterAppKit();
    }
    // Members are destroyed only after TearDown, so the widget is reset here; otherwise its view
    // and window objects would still be live while the base class tears down.
    void TearDown() override {
        window.reset();
        ObjCTest::TearDown();
    }
    // alloc and init return an object with one retain, which Owned takes over and releases.
    static objc::Owned MakeView(const char* className, NSRect frame) {
        return objc::Owned(objc::Send<Id(NSRect)>(
            objc::Send<Id()>(objc::LookUpClass(className), "alloc"), "initWithFrame:", frame));
    }
    static NSRect Frame(Id view) { return objc::Send<NSRect()>(view, "frame"); }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(ViewsTest, PlacedViewsLiveInTheirSuperviewsWidget) {
    const Id host = appkit::ViewOf(window.get());
    // Asking twice gives the same object: a widget has one view, not a new one for each call.
    EXPECT_EQ(appkit::ViewOf(window.get()), host);
    EXPECT_EQ(appkit::WidgetOf(host), window.get());

    // A QPointer turns null when its widget is deleted, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QWidget> child;
    {
        const objc::Owned view = MakeView("NSView", {5, 6, 70, 20});
        child = appkit::WidgetOf(view.get());
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->geometry(), QRect(5, 6, 70, 20));
        EXPECT_EQ(objc::Send<Id()>(view.get(), "window"), nullptr); // not placed yet
        objc::Send<void(Id)>(host, "addSubview:", view.get());
        EXPECT_EQ(child->parentWidget(), window.get());
        EXPECT_EQ(objc::Send<Id()>(view.get(), "superview"), host);
        EXPECT_EQ(objc::Send<Id()>(view.get(), "window"), appkit::WindowOf(window.get()));
        // One retain is held by the local Owned and one by the superview. At the end of the block
        // only the superview's is left.
        EXPECT_EQ(RetainCount(view.get()), 2u);
        objc::Send<void(NSRect)>(view.get(), "setFrame:", NSRect{1, 2, 30, 40});
        EXPECT_EQ(Frame(view.get()).width, 30);
    }
    ASSERT_NE(child, nullptr) << "the superview keeps it";

    // Removed, the view owns its widget again and deletes it when it goes.
    const Id view = appkit::ViewOf(child);
    // Removal drops the superview's retain, which is the last one by now. This extra retain keeps
    // the view usable for the checks, and the release below then destroys it together with its
    // widget.
    objc::Send<Id()>(view, "retain");
    objc::Send<void()>(view, "removeFromSuperview");
    EXPECT_EQ(child->parentWidget(), nullptr);
    EXPECT_EQ(objc::Send<Id()>(view, "superview"), nullptr);
    objc::Send<void()>(view, "release");
    EXPECT_EQ(child, nullptr);
}

TEST_F(ViewsTest, ViewsFollowTheirSuperviewsSizeByTheirMask) {
    window->resize(200, 100);
    window->show();
    const objc::Owned fixed = MakeView("NSView", {10, 10, 50, 20});
    const objc::Owned sizable = MakeView("NSControl", {10, 10, 50, 20});
    // The superview grows by 100 x 30. The flexible width takes all 100, from 50 to 150, and the
    // flexible margin takes all 30, moving y from 10 to 40; the height stays at 20.
    objc::Send<void(unsigned long)>(
        sizable.get(), "setAutoresizingMask:", appkit::kViewWidthSizable | appkit::kViewMinYMargin);
    // Hidden before it is placed: adding a view to a visible window shows it, and must not undo
    // this.
    objc::Send<void(objc::Bool)>(fixed.get(), "setHidden:", objc::kYes);
    for (Id view : {fixed.get(), sizable.get()}) {
        objc::Send<void(Id)>(appkit::ViewOf(window.get()), "addSubview:", view);
    }
    EXPECT_TRUE(appkit::WidgetOf(fixed.get())->isHidden());
    EXPECT_TRUE(appkit::WidgetOf(sizable.get())->isVisible());
    window->resize(300, 130);
    EXPECT_EQ(appkit::WidgetOf(fixed.get())->geometry(), QRect(10, 10, 50, 20));
    EXPECT_EQ(appkit::WidgetOf(sizable.get())->geometry(), QRect(10, 40, 150, 20));
}

TEST_F(ViewsTest, ViewsAndWindowsOfWidgetsGoWithTheirWidgets) {
    // Counted before the first ViewOf or WindowOf, as objects are made on demand. The three new
    // ones are the views of inner and of the top-level widget and the one window they share.
    // Deleting inner takes only its own view; deleting the top-level widget takes the other two.
    const std::int64_t live = objc::LiveObjectCount();
    auto* const inner = new QWidget(window.get());
    const Id view = appkit::ViewOf(inner);
    const Id nativeWindow = appkit::WindowOf(inner);
    EXPECT_EQ(appkit::WindowOf(window.get()), nativeWindow);
    EXPECT_EQ(objc::Send<Id()>(nativeWindow, "contentView"), appkit::ViewOf(window.get()));
    EXPECT_EQ(objc::Send<Id()>(view, "window"), nativeWindow);
    EXPECT_EQ(objc::LiveObjectCount(), live + 3);
    delete inner;
    EXPECT_EQ(objc::LiveObjectCount(), live + 2);
    window.reset();
    EXPECT_EQ(objc::LiveObjectCount(), live);
    EXPECT_EQ(appkit::ViewOf(nullptr), nullptr);
    EXPECT_EQ(appkit::WindowOf(nullptr), nullptr);
}

TEST_F(ViewsTest, WindowMakesOnlyItsFocusableViewsFirstResponder) {
    auto* const edit = new QLineEdit(window.get());
    auto* const plain = new QWidget(window.get());
    auto* const disabled = new QLineEdit(window.get());
    disabled->setEnabled(false);
    // A second top-level widget: foreign could take the focus, but it belongs to another window
    // and has to be refused for that reason alone.
    QWidget elsewhere;
    auto* const foreign = new QLineEdit(&elsewhere);
    window->show();
    window->activateWindow();
    // QApplication::focusWidget() reports a widget only while its window is active, so the test
    // cannot go on before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const Id nativeWindow = appkit::WindowOf(window.get());
    const auto make = [&](Id responder) {
        return objc::Send<objc::Bool(Id)>(nativeWindow, "makeFirstResponder:", responder);
    };
    EXPECT_EQ(make(appkit::ViewOf(edit)), objc::kYes);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(objc::Send<Id()>(nativeWindow, "firstResponder"), appkit::ViewOf(edit));
    // A plain QWidget accepts no focus by default. This and the following refusals must leave the
    // focus where it was, on edit.
    EXPECT_EQ(make(appkit::ViewOf(plain)), objc::kNo);
    EXPECT_EQ(make(appkit::ViewOf(disabled)), objc::kNo);
    EXPECT_EQ(make(appkit::ViewOf(foreign)), objc::kNo);
    EXPECT_EQ(make(nativeWindow), objc::kNo);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // Null is a valid request: it clears the focus, and the window itself then answers as first
    // responder.
    EXPECT_EQ(make(nullptr), objc::kYes);
    EXPECT_EQ(window->focusWidget(), nullptr);
    EXPECT_EQ(objc::Send<Id()>(nativeWindow, "firstResponder"), nativeWindow);
}

TEST_F(ViewsTest, RepresentedFilenameGivesTheWindowItsTitle) {
    const Id nativeWindow = appkit::WindowOf(window.get());
    const auto send = [&](const char* selector, const char* text) {
        const CFStringRef string = MakeString(text);
        objc::Send<void(CFStringRef)>(nativeWindow, selector, string);
        CFRelease(string);
    };
    const auto read = [&](const char* selector) {
        // The getter's string may be autoreleased, so a pool surrounds the call. Text builds its
        // result before the pool is drained, since the return value is made before locals are
        // destroyed.
        objc::AutoreleasePool pool;
        return Text(objc::Send<CFStringRef()>(nativeWindow, selector));
    };
    send("setTitle:", "Plain");
    EXPECT_EQ(read("title"), "Plain");
    // The title becomes the last path component only, while the full path stays readable from the
    // window and from Qt's windowFilePath.
    send("setTitleWithRepresentedFilename:", "/Users/me/Library/Preferences/com.example.plist");
    EXPECT_EQ(read("title"), "com.example.plist");
    EXPECT_EQ(read("representedFilename"), "/Users/me/Library/Preferences/com.example.plist");
    EXPECT_EQ(window->windowFilePath(), "/Users/me/Library/Preferences/com.example.plist");
}

} // namespace
