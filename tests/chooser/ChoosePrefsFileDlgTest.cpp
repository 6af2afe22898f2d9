// The dialog that picks one of a bundle identifier's preference files: every way of leaving it
// and what each answers, OK's enabling, the rows and the prompt.
#include "chooser/ChoosePrefsFileDlg.h"
#include "domains/PrefsID.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Location = PrefsID::Location;

// Drives the modal dialog from inside its own event loop and checks what each way of leaving it
// returns. The fixture queues a user action, opens the dialog and blocks until it closes; the
// action works through references to the dialog's widgets, which are valid only during that time.
// An action that leaves the dialog open is a valid outcome, recorded in a flag before the dialog
// is closed.
struct Dialog {
    QDialog& window;
    QTreeWidget& list;
    QPushButton& ok;
    QPushButton& cancel;
    QLabel& prompt;

    void Select(int row) { list.setCurrentItem(list.topLevelItem(row)); }
    QPoint RowCenter(int row) const { return list.visualItemRect(list.topLevelItem(row)).center(); }
    // Near the bottom of the viewport, below the two rows once the fixture has made the window 400
    // pixels high.
    QPoint EmptySpace() const { return QPoint(10, list.viewport()->height() - 5); }
    // Mouse events go to the viewport, whose coordinates the two point helpers use.
    void DoubleClick(QPoint at) { QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at); }
};

class ChoosePrefsFileDlgTest : public ::testing::Test {
protected:
    // Runs Choose over the two entries; act plays the user inside the modal loop. When act leaves
    // the dialog open, it is closed afterwards with Escape and stillOpen records it.
    std::shared_ptr<const PrefsID> Choose(const std::function<void(Dialog&)>& act) {
        stillOpen = false;
        // Queued before Choose blocks, so it runs once the modal loop is turning. A failed ASSERT
        // in here leaves only this lambda, not the test.
        QTimer::singleShot(0, [&] {
            auto* const window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            window->resize(674, 400);
            Dialog dialog{*window, *window->findChild<QTreeWidget*>("theList"),
                          *window->findChild<QPushButton*>("okBut"),
                          *window->findChild<QPushButton*>("cancelBut"),
                          *window->findChild<QLabel*>("promptTxt")};
            act(dialog);
            // Without this Escape, Choose would never return after an action that does not close
            // the dialog. The pointer is compared with the active window first, and used only if
            // they match.
            if (window == QApplication::activeModalWidget() && window->isVisible()) {
                stillOpen = true;
                QTest::keyClick(&dialog.list, Qt::Key_Escape);
            }
        });
        return ChoosePrefsFileDlg::Choose(ids);
    }

    // Both share one bundle identifier and differ in location and folder. Their order is the order
    // of the rows, so a row number is also an index into this list.
    const ChoosePrefsFileDlg::PrefsIDs ids = {
        std::make_shared<PrefsID>("com.example.Two", Location::Host, "/host/Preferences"),
        std::make_shared<PrefsID>("com.example.Two", Location::User, "/user/Preferences"),
    };
    bool stillOpen = false;
};

TEST_F(ChoosePrefsFileDlgTest, EachWayOfLeavingAnswersItsChoice) {
    struct Case {
        const char* what;
        std::function<void(Dialog&)> act;
        int answer; // index into ids, -1 for nil
        bool leftOpen = false;
    };
    // A double click acts on the selection, not on the place clicked: on empty space it accepts
    // row 0 if that is selected, and otherwise leaves the dialog open. Return follows the same
    // rule. Cancel and Escape answer nil even with a row selected.
    const Case cases[] = {
        {"select and OK", [](Dialog& d) { d.Select(1), d.ok.click(); }, 1},
        {"select and Return",
         [](Dialog& d) {
             d.Select(0);
             QTest::keyClick(&d.list, Qt::Key_Return);
         },
         0},
        {"double click on a row", [](Dialog& d) { d.DoubleClick(d.RowCenter(1)); }, 1},
        {"double click on empty space, nothing selected",
         [](Dialog& d) { d.DoubleClick(d.EmptySpace()); }, -1, true},
        {"double click on empty space, a row selected",
         [](Dialog& d) {
             d.Select(0);
             d.DoubleClick(d.EmptySpace());
         },
         0},
        {"Return with nothing selected",
         [](Dialog& d) { QTest::keyClick(&d.list, Qt::Key_Return); }, -1, true},
        {"select and Cancel", [](Dialog& d) { d.Select(1), d.cancel.click(); }, -1},
        {"select and Escape",
         [](Dialog& d) {
             d.Select(1);
             QTest::keyClick(&d.list, Qt::Key_Escape);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = Choose(c.act);
        // Shared pointers compare by address, so the answer must be the very object passed in, not
        // an equal copy.
        EXPECT_EQ(answer, c.answer < 0 ? nullptr : ids[static_cast<std::size_t>(c.answer)]);
        EXPECT_EQ(stillOpen, c.leftOpen);
        // Choose must also have destroyed its dialog by the time it returns, so none may be left
        // among the top-level widgets.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<ChoosePrefsFileDlg*>(window), nullptr) << "gone once answered";
        }
    }
}

TEST_F(ChoosePrefsFileDlgTest, ShowsEachFileInOrderAndEnablesOKOnlyWithASelection) {
    Choose([](Dialog& d) {
        EXPECT_EQ(d.window.windowTitle(), "Choose Prefs File");
        EXPECT_EQ(d.prompt.text(),
                  "There is more than one preferences file for the bundle ID com.example.Two");
        // Guards the row lookups below, which would give null for a missing row. Leaving the
        // action here is harmless to the loop, since the fixture still closes the dialog.
        ASSERT_EQ(d.list.topLevelItemCount(), 2);
        EXPECT_EQ(d.list.headerItem()->text(0), "Type");
        EXPECT_EQ(d.list.headerItem()->text(1), "Path");
        EXPECT_EQ(d.list.topLevelItem(0)->text(0), "Host");
        EXPECT_EQ(d.list.topLevelItem(0)->text(1), "/host/Preferences");
        EXPECT_EQ(d.list.topLevelItem(1)->text(0), "User");
        EXPECT_EQ(d.list.topLevelItem(1)->text(1), "/user/Preferences");
        // Points are the program's pixels, as in the chooser's list beneath it.
        EXPECT_EQ(QFontInfo(d.list.font()).pixelSize(), 12);
        EXPECT_TRUE(d.list.selectedItems().isEmpty());
        EXPECT_FALSE(d.ok.isEnabled());
        d.Select(0);
        EXPECT_TRUE(d.ok.isEnabled());
        // Clears the selection but leaves the current item in place, so OK has to follow the
        // selection and not the current row.
        d.list.clearSelection();
        EXPECT_FALSE(d.ok.isEnabled());
    });
    // Nothing in the action closes the dialog, so selecting and deselecting a row must have left
    // it open.
    EXPECT_TRUE(stillOpen);
}

} // namespace
