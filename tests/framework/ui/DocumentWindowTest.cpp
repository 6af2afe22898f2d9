#include "framework/ui/DocumentWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(DocumentWindowTest, AWindowShownAgainHasTheFocusWhereItWasWhenItWasHidden) {
    framework::DocumentWindow other;
    other.show();
    framework::DocumentWindow window;
    auto* const form = new QWidget;
    auto* const field = new QLineEdit(form);
    auto* const list = new QListWidget(form);
    auto* const column = new QVBoxLayout(form);
    column->addWidget(field);
    column->addWidget(list);
    window.setCentralWidget(form);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    window.hide();
    // An activation that arrives after the window was hidden (the focus coming back from a menu
    // that closed over it) makes Qt move the focus on from the control, which it finds hidden.
    QApplication::setActiveWindow(&window);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(list->hasFocus());
}

} // namespace
