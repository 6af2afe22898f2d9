/*
 * Drives a menu bar view through the document window that owns it and compares the resulting Qt
 * menus with the menu model. Tests change the model through the fixture's `bar`, or open menus and
 * trigger actions on the Qt side, then read the outcome from the QMenu and QAction objects. Menus
 * are looked up by model item name, while actions are taken by position, so the expected indexes
 * depend on the fixture's item order.
 */
#include "MenuFixture.h"

#include "framework/ui/DocumentWindow.h"
#include "framework/ui/MenuBarView.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

namespace vmtest {
namespace {

using framework::MenuBarView;
using framework::MenuLayer;

using MenuBarViewTest = MenuTest;

// Flattens a menu into one string per action, with "-" for a separator, so order, captions and
// grouping are checked in one comparison.
QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

TEST_F(MenuBarViewTest, DocumentWindowShowsTheModelWithShortcutsBesideCaptions) {
    framework::DocumentWindow window;
    auto* view = qobject_cast<MenuBarView*>(window.menuBar());
    ASSERT_NE(view, nullptr);
    QStringList titles;
    for (const QAction* action : view->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit"}));
    const QMenu* edit = view->MenuFor("EditMenu");
    ASSERT_NE(edit, nullptr);
    // QMenu draws the text after a tab in its shortcut column, so the keys are displayed although
    // no QAction shortcut is set.
    EXPECT_EQ(Texts(edit), (QStringList{"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "-",
                                        "Select &All\tCtrl+A"}));
    for (const QAction* action : edit->actions()) {
        EXPECT_TRUE(action->shortcut().isEmpty()) << "the menu layer handles the keys itself";
    }
}

TEST_F(MenuBarViewTest, OpeningAMenuRunsTheEnablingPassAndChoosingDispatches) {
    framework::DocumentWindow window;
    window.show();
    int pastes = 0;
    // The handler counts the call and returns true: the first paste gives 1 > 0.
    MenuLayer::Instance().BindWindow(&window, "EditPaste", [&] { return ++pastes > 0; });
    auto* view = qobject_cast<MenuBarView*>(window.menuBar());
    QMenu* edit = view->MenuFor("EditMenu");
    // Read before the popup because only growth is checked, so opening may run more than one pass.
    const int passesBefore = app.enablingPasses;
    edit->popup(QPoint(0, 0));
    EXPECT_GT(app.enablingPasses, passesBefore);
    QAction* paste = edit->actions().at(2);
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_FALSE(edit->actions().at(0)->isEnabled()) << "Cut: AutoEnabled off";
    edit->hide();
    // trigger() does nothing on a disabled action, so the count of 1 also shows that Paste stayed
    // enabled after hiding.
    paste->trigger();
    EXPECT_EQ(pastes, 1);
}

TEST_F(MenuBarViewTest, AltPressedWhileAMenuIsOpenKeepsItOpenForTheCommandsThatReadIt) {
    framework::DocumentWindow window;
    window.show();
    QMenu* edit = qobject_cast<MenuBarView*>(window.menuBar())->MenuFor("EditMenu");
    edit->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    QTest::keyPress(edit, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(edit->isVisible());
    QTest::keyRelease(edit, Qt::Key_Alt);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible()) << "other keys as before";
}

TEST_F(MenuBarViewTest, ViewFollowsStructureAndStateChanges) {
    framework::DocumentWindow window;
    auto* view = qobject_cast<MenuBarView*>(window.menuBar());
    QMenu* file = view->MenuFor("FileMenu");
    auto recent = framework::MakeMenuItem("FileOpenRecent", "Open Recent");
    // Inserted while still childless, so the later Append has to turn a plain entry into a
    // submenu.
    bar->Find("FileMenu")->Insert(0, recent);
    recent->Append(framework::MakeMenuItem("", "com.example.one"));
    EXPECT_EQ(view->MenuFor("FileMenu"), file) << "an open menu keeps its QMenu";
    QMenu* sub = view->MenuFor("FileOpenRecent");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Texts(sub), (QStringList{"com.example.one"}));
    bar->Find("FileSync")->SetChecked(true);
    // The insertion at 0 moved FileSync to index 1. This pointer is reused below, so state changes
    // must update the same QAction, not replace it.
    const QAction* sync = file->actions().at(1);
    EXPECT_TRUE(sync->isChecked());
    EXPECT_TRUE(sync->icon().isNull());
    // The diamond takes the check mark's place: an icon drawn in the caption's colour.
    bar->Find("FileSync")->SetMark(framework::MenuMark::Diamond);
    EXPECT_FALSE(sync->isCheckable());
    ASSERT_FALSE(sync->icon().isNull());
    const QImage diamond = sync->icon().pixmap(QSize(16, 16)).toImage();
    const QColor text = QApplication::palette("QMenu").color(QPalette::Text);
    // rgb() ignores alpha, so this compares colour alone; the corner check covers transparency.
    EXPECT_EQ(diamond.pixelColor(8, 8).rgb(), text.rgb()) << "filled in the middle";
    EXPECT_EQ(diamond.pixelColor(0, 0).alpha(), 0) << "nothing in the corners";
    // Unchecking also clears the diamond, not just a check mark.
    bar->Find("FileSync")->SetChecked(false);
    EXPECT_TRUE(sync->icon().isNull());
    EXPECT_FALSE(sync->isChecked());
    recent->RemoveAll();
    EXPECT_EQ(view->MenuFor("FileOpenRecent"), nullptr) << "no children: a plain item";
    // RemoveAll drops the children but leaves the entry itself beside FileSync, hence 2.
    EXPECT_EQ(file->actions().size(), 2);
}

} // namespace
} // namespace vmtest
