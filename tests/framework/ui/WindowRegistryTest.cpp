/*
 * Follows top-level widgets through the shared WindowRegistry: adding, showing or activating a
 * window puts it at index 0, hiding it leaves it in place, and destroying it takes it out. The
 * registry is one instance for the whole process, so the tests compare with a count taken at the
 * start or look at the front entries. The activation tests need an event loop and a platform that
 * really activates windows.
 */
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using framework::WindowKind;
using framework::WindowRegistry;

TEST(WindowRegistryTest, KeepsEveryWindowFrontToBackHiddenOnesIncluded) {
    auto& registry = WindowRegistry::Instance();
    const int before = registry.WindowCount();
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    auto dialog = std::make_unique<QDialog>();
    registry.Add(first.get(), WindowKind::Document);
    registry.Add(second.get(), WindowKind::ModelessDialog);
    registry.Add(dialog.get(), WindowKind::Modal);
    EXPECT_EQ(registry.WindowCount(), before + 3);
    EXPECT_EQ(registry.Window(0), dialog.get());
    EXPECT_EQ(registry.Window(1), second.get());
    EXPECT_EQ(registry.Window(2), first.get());
    EXPECT_EQ(registry.Kind(second.get()), WindowKind::ModelessDialog);
    EXPECT_EQ(registry.Kind(dialog.get()), WindowKind::Modal);
    EXPECT_EQ(registry.FrontVisibleWindow(), nullptr) << "none shown yet";

    // Showing brings a window to the front; hiding keeps it in the list.
    first->show();
    EXPECT_EQ(registry.Window(0), first.get());
    EXPECT_EQ(registry.FrontVisibleWindow(), first.get());
    first->hide();
    EXPECT_EQ(registry.Window(0), first.get());
    EXPECT_EQ(registry.FrontVisibleWindow(), nullptr);

    // Destroying the widget is enough to drop its entry; Remove() is not called for it.
    second.reset();
    EXPECT_EQ(registry.WindowCount(), before + 2);
    EXPECT_EQ(registry.Window(1), dialog.get());
    // With before + 2 entries the last index is before + 1, so this one is just past the end and
    // gives null.
    EXPECT_EQ(registry.Window(before + 2), nullptr);
    registry.Remove(dialog.get());
    EXPECT_FALSE(registry.Contains(dialog.get()));
}

TEST(WindowRegistryTest, ActivationBringsWindowToTheFront) {
    auto& registry = WindowRegistry::Instance();
    QWidget back;
    QWidget front;
    registry.Add(&back, WindowKind::Document);
    registry.Add(&front, WindowKind::Document);
    back.show();
    front.show();
    EXPECT_EQ(registry.Window(0), &front);
    // Activation arrives through the event loop, so the order is checked after the wait.
    back.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&back));
    EXPECT_EQ(registry.Window(0), &back);
}

TEST(WindowRegistryTest, AnActivationThatReachesAHiddenWindowLeavesItBehind) {
    auto& registry = WindowRegistry::Instance();
    QWidget hidden;
    QWidget shown;
    registry.Add(&hidden, WindowKind::Document);
    registry.Add(&shown, WindowKind::Document);
    hidden.show();
    shown.show();
    hidden.hide();
    ASSERT_EQ(registry.Window(0), &shown);
    // sendEvent delivers at once, which imitates an activation that comes late, when the window is
    // already hidden.
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(&hidden, &activation);
    EXPECT_EQ(registry.Window(0), &shown);
    EXPECT_EQ(registry.FrontVisibleWindow(), &shown);
}

TEST(WindowRegistryTest, ClosedModalDialogGivesTheActivationBackToTheWindowBehindIt) {
    // Without a window manager nothing else activates the window again, and every key typed
    // afterwards would go nowhere.
    auto& registry = WindowRegistry::Instance();
    QWidget window;
    registry.Add(&window, WindowKind::Document);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QDialog dialog(&window);
    registry.Add(&dialog, WindowKind::Modal);
    // exec() blocks, so the closing is queued beforehand and runs inside its nested event loop.
    // The dialog is accepted once it is active; otherwise the window might never have lost the
    // activation and the last check would prove nothing.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
}

} // namespace
