/*
 * Drives the menu layer through real windows, focus changes and key presses to pin down who
 * answers a command and when its item is enabled. Tests bind handlers and enablers to a control, a
 * window or the application, then call Perform or Refresh or send a shortcut, and read counters
 * and the state of the items. Focus decides which control is asked, so it has to be settled before
 * the call under test. The fixture names are aliases of MenuTest, so all the tests start from the
 * same bar.
 */
#include "MenuFixture.h"

#include "framework/ui/DocumentWindow.h"
#include "framework/ui/WindowRegistry.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace vmtest {
namespace {

using framework::MenuLayer;
using framework::WindowKind;
using framework::WindowRegistry;

// A document window with two focusable controls.
struct TestWindow {
    // The raw pointers need no delete: the layout gives both controls to body, and
    // setCentralWidget gives body to the window.
    TestWindow() {
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        control = new QWidget;
        control->setFocusPolicy(Qt::StrongFocus);
        other = new QWidget;
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(control);
        layout->addWidget(other);
        window.setCentralWidget(body);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // QApplication's focus widget belongs to the active window, so the focus is given only
        // once the activation has arrived.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        control->setFocus();
    }
    framework::DocumentWindow window;
    QWidget* control = nullptr;
    QWidget* other = nullptr;
};

using MenuDispatchTest = MenuTest;

TEST_F(MenuDispatchTest, CommandGoesToFocusedControlThenWindowThenApplication) {
    TestWindow w;
    std::vector<std::string> calls;
    // The handlers capture these flags by reference, so flipping one changes the answer of a
    // handler that is already bound.
    bool controlHandles = true;
    bool windowHandles = true;
    auto& menus = MenuLayer::Instance();
    menus.BindControl(w.control, "FileSync", [&] {
        calls.push_back("control");
        return controlHandles;
    });
    menus.BindWindow(&w.window, "FileSync", [&] {
        calls.push_back("window");
        return windowHandles;
    });
    app.AddMenuHandler("FileSync", [&] {
        calls.push_back("app");
        return true;
    });

    EXPECT_TRUE(menus.Perform("FileSync"));
    EXPECT_EQ(calls, (std::vector<std::string>{"control"}));

    calls.clear();
    // A handler that returns false has been asked but has not taken the command, so the search
    // goes on to the window.
    controlHandles = false;
    EXPECT_TRUE(menus.Perform("FileSync"));
    EXPECT_EQ(calls, (std::vector<std::string>{"control", "window"}));

    calls.clear();
    windowHandles = false;
    EXPECT_TRUE(menus.Perform("FileSync"));
    EXPECT_EQ(calls, (std::vector<std::string>{"control", "window", "app"}));

    // A control without the focus is not asked.
    calls.clear();
    // Both flags are still false here. The newly focused control has no handler, so the window is
    // asked first, declines, and the application answers.
    w.other->setFocus();
    EXPECT_TRUE(menus.Perform("FileSync"));
    EXPECT_EQ(calls, (std::vector<std::string>{"window", "app"}));
}

// Sync and Paste are both created switched on, yet Refresh leaves them disabled while no handler
// can be reached. Perform reports the same state by returning false.
TEST_F(MenuDispatchTest, CommandWithoutReachableHandlerIsDisabledAndDoesNothing) {
    TestWindow w;
    auto& menus = MenuLayer::Instance();
    menus.Refresh(&w.window);
    EXPECT_FALSE(Enabled("FileSync"));
    EXPECT_FALSE(Enabled("EditPaste"));
    EXPECT_FALSE(menus.Perform("FileSync"));

    int runs = 0;
    // The expression counts the run and is true from the first one on, so the handler always takes
    // the command. Other tests here use the same form.
    menus.BindControl(w.other, "EditPaste", [&] { return ++runs > 0; });
    menus.Refresh(&w.window);
    EXPECT_FALSE(Enabled("EditPaste")) << "the handler's control does not have the focus";
    w.other->setFocus();
    menus.Refresh(&w.window);
    EXPECT_TRUE(Enabled("EditPaste"));
    // The title of the menu follows its items: one enabled item is enough to enable Edit.
    EXPECT_TRUE(Enabled("EditMenu"));
}

// The control is deleted while it has the focus and a handler bound to it. The second Refresh must
// neither find that handler nor touch the dead widget.
TEST_F(MenuDispatchTest, HandlersGoAwayWithTheirControl) {
    TestWindow w;
    auto* doomed = new QWidget(w.window.centralWidget());
    doomed->setFocusPolicy(Qt::StrongFocus);
    doomed->show();
    doomed->setFocus();
    MenuLayer::Instance().BindControl(doomed, "EditPaste", [] { return true; });
    MenuLayer::Instance().Refresh(&w.window);
    EXPECT_TRUE(Enabled("EditPaste"));
    delete doomed;
    MenuLayer::Instance().Refresh(&w.window);
    EXPECT_FALSE(Enabled("EditPaste"));
}

using EnablingPassTest = MenuTest;

// Copy is created with its last argument false, Paste with true. In the first pass the enabler
// switches Copy on, and Paste comes on through its handler alone. In the second pass the enabler
// leaves Copy alone, so it stays off, and switches Paste off, which works only because enablers
// run after the automatic enabling.
TEST_F(EnablingPassTest, ItemWithAutoEnabledOffNeedsAnEnablerInEveryPass) {
    TestWindow w;
    auto& menus = MenuLayer::Instance();
    menus.BindControl(w.control, "EditCopy", [] { return true; });
    menus.BindControl(w.control, "EditPaste", [] { return true; });
    bool hasSelection = true;
    menus.BindControlEnabler(w.control, [&] {
        if (hasSelection) {
            framework::FindMenuItem("EditCopy")->Enable();
        } else {
            framework::FindMenuItem("EditPaste")->SetEnabled(false);
        }
    });

    menus.Refresh(&w.window);
    EXPECT_TRUE(Enabled("EditCopy"));
    EXPECT_FALSE(Enabled("EditCut")) << "off and no handler enables it";
    EXPECT_TRUE(Enabled("EditPaste"));

    // The next pass starts from disabled again: nothing carries over.
    hasSelection = false;
    menus.Refresh(&w.window);
    EXPECT_FALSE(Enabled("EditCopy"));
    EXPECT_FALSE(Enabled("EditPaste")) << "the control's enabler has the last word";
}

// One Refresh runs all three levels. Unlike a command, which stops at the first handler that takes
// it, an enabling pass goes on to the window and the application after the control.
TEST_F(EnablingPassTest, EnablersRunControlThenWindowThenApplication) {
    TestWindow w;
    std::vector<std::string> order;
    auto& menus = MenuLayer::Instance();
    menus.BindControlEnabler(w.control, [&] { order.push_back("control"); });
    menus.BindWindowEnabler(&w.window, [&] { order.push_back("window"); });
    app.enableHook = [&] { order.push_back("app"); };
    menus.Refresh(&w.window);
    EXPECT_EQ(order, (std::vector<std::string>{"control", "window", "app"}));
}

// A null window is a valid argument: the pass then has no control or window to ask but still
// reaches the application, exactly once.
TEST_F(EnablingPassTest, ApplicationEnablerRunsWithNoWindowAtAll) {
    MenuLayer::Instance().Refresh(nullptr);
    EXPECT_EQ(app.enablingPasses, 1);
}

using ShortcutTest = MenuTest;

// No Refresh is called before the key press. Copy starts switched off, so the press itself has to
// lead to an enabling pass before the item is judged.
TEST_F(ShortcutTest, ShortcutOfEnabledItemRunsItsHandlerOnce) {
    TestWindow w;
    int copies = 0;
    auto& menus = MenuLayer::Instance();
    menus.BindControl(w.control, "EditCopy", [&] { return ++copies > 0; });
    menus.BindControlEnabler(w.control, [] { framework::FindMenuItem("EditCopy")->Enable(); });

    QTest::keyClick(w.control, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);
}

// Differs from the test before only in the missing enabler: a reachable handler is not enough for
// an item created switched off.
TEST_F(ShortcutTest, ShortcutOfDisabledItemDoesNothing) {
    TestWindow w;
    int copies = 0;
    MenuLayer::Instance().BindControl(w.control, "EditCopy", [&] { return ++copies > 0; });
    // Bound but never enabled: AutoEnabled is off for Copy.
    QTest::keyClick(w.control, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 0);
}

TEST_F(ShortcutTest, MenuShortcutWinsOverAWidgetShortcutOfTheSameKeys) {
    TestWindow w;
    int syncs = 0;
    int stolen = 0;
    MenuLayer::Instance().BindWindow(&w.window, "FileSync", [&] { return ++syncs > 0; });
    // The action competes for the keys of Sync inside the same window. The two counters tell who
    // got the single press: the menu's must be 1, the action's 0.
    auto* action = new QAction(&w.window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    w.window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++stolen; });
    QTest::keyClick(w.control, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(stolen, 0);
}

TEST_F(ShortcutTest, ShortcutReachesFocusedControlOfModalDialog) {
    TestWindow w;
    QDialog dialog(&w.window);
    // The dialog is put in the registry by hand, with its kind, before it runs.
    WindowRegistry::Instance().Add(&dialog, WindowKind::Modal);
    auto* field = new QWidget(&dialog);
    field->setFocusPolicy(Qt::StrongFocus);
    int selects = 0;
    int appSyncs = 0;
    auto& menus = MenuLayer::Instance();
    menus.BindControl(field, "EditSelectAll", [&] { return ++selects > 0; });
    app.AddMenuHandler("FileSync", [&] { return ++appSyncs > 0; });

    // exec blocks in its own event loop, so the key presses are queued beforehand and run inside
    // it. The accept at the end is what lets exec return.
    QTimer::singleShot(0, &dialog, [&] {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(appSyncs, 0) << "application commands wait while a modal dialog is up";
}

TEST_F(ShortcutTest, MenuClosedWithEscapeLeavesCommandsWithTheFocusedControl) {
    TestWindow w;
    int copies = 0;
    auto& menus = MenuLayer::Instance();
    menus.BindControl(w.control, "EditCopy", [&] { return ++copies > 0; });
    menus.BindControlEnabler(w.control, [] { framework::FindMenuItem("EditCopy")->Enable(); });
    QMenuBar* const bar = w.window.menuBar();
    // File is appended first in MakeTestBar, so Edit is the title at index 1.
    QAction* const editTitle = bar->actions().at(1);

    // Opened with the mouse and closed with Escape: the bar keeps the keyboard for navigation.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(editTitle).center());
    QWidget* const menu = QApplication::activePopupWidget();
    // The next line sends a key to this widget, so the test must stop here if no menu opened.
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    // This is the situation under test, not its result: the focus sits on the bar, which has no
    // handler of its own, while the control bound to Copy has lost it.
    ASSERT_EQ(QApplication::focusWidget(), bar);

    MenuLayer::Instance().Refresh(&w.window);
    EXPECT_TRUE(Enabled("EditCopy")) << "a menu opened from the bar now is the control's";
    // The key is sent to the bar on purpose. The command must still run the control's handler, and
    // the focus must return to the control.
    QTest::keyClick(bar, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(QApplication::focusWidget(), w.control) << "the keys after it go to the control";
}

// Nothing is bound here, so the enabled items come from the field's own state. With "hello"
// unselected Copy is off and Select All is on. After the shortcut has selected the text, Copy and
// Cut come on although both are created switched off.
TEST_F(ShortcutTest, TextFieldAnswersEditCommandsByItself) {
    TestWindow w;
    auto* field = new QLineEdit(w.window.centralWidget());
    field->show();
    field->setText("hello");
    field->setFocus();
    MenuLayer::Instance().Refresh(&w.window);
    EXPECT_FALSE(Enabled("EditCopy"));
    EXPECT_TRUE(Enabled("EditSelectAll"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "hello");
    // Item states are worked out in a pass, so the new selection shows only after another Refresh.
    MenuLayer::Instance().Refresh(&w.window);
    EXPECT_TRUE(Enabled("EditCopy"));
    EXPECT_TRUE(Enabled("EditCut"));
}

} // namespace
} // namespace vmtest
