// The data window: HexWin::Edit driven from inside its modal loop.
#include "hexedit/HexBlockViewer.h"
#include "hexedit/HexEditCanvas.h"
#include "hexedit/HexWin.h"

#include "framework/MemoryBlock.h"
#include "framework/ui/MenuBar.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace std::string_literals;
using hexedit::HexWin;

// The Edit menu as the application's menu bar has it.
std::unique_ptr<framework::MenuBar> MakeEditBar() {
    using framework::MakeMenuItem;
    auto bar = std::make_unique<framework::MenuBar>();
    auto edit = MakeMenuItem("EditMenu", "&Edit");
    bar->Append(edit);
    edit->Append(MakeMenuItem("EditCut", "Cu&t", "Cmd+X", false));
    edit->Append(MakeMenuItem("EditCopy", "&Copy", "Cmd+C", false));
    edit->Append(MakeMenuItem("EditPaste", "&Paste", "Cmd+V", true));
    edit->Append(MakeMenuItem("EditClear", "Clear", "", true));
    edit->Append(MakeMenuItem("EditSelectAll", "Select &All", "Cmd+A", true));
    return bar;
}

// The constructor hands bar to MenuLayer, a process-wide singleton, and the destructor body puts
// nullptr there before the members go, so that MenuLayer never holds a dead menu bar between
// tests. bar already exists when the constructor body runs, as members are initialised first. One
// buffer serves the whole test: a second RunEdit in the same test opens on whatever the first one
// left in it.
struct HexWinTest : testing::Test {
    HexWinTest() {
        fake->beep = [this] { ++beeps; };
        framework::MenuLayer::Instance().Install(bar.get());
    }
    ~HexWinTest() override { framework::MenuLayer::Instance().Install(nullptr); }

    // Runs Edit with the script running inside its modal loop; a window still open after the
    // script is closed so that a failing script cannot hang the test.
    bool RunEdit(const std::string& name, const std::function<void(HexWin&)>& script) {
        // Edit blocks until its window closes, so the script is queued first and runs when the
        // modal loop takes its first events. Capturing by reference works because name, script and
        // this outlive that loop.
        QTimer::singleShot(0, [&] {
            // Edit gives out no pointer to its window, so it is found as the active modal widget.
            // A failed ASSERT leaves only this lambda, not RunEdit.
            auto* win = qobject_cast<HexWin*>(QApplication::activeModalWidget());
            ASSERT_NE(win, nullptr);
            // The title is copied while the window is there, since the tests compare it after Edit
            // has returned.
            title = win->windowTitle();
            script(*win);
            if (win->isVisible()) {
                ADD_FAILURE() << "the window is still open";
                win->close();
            }
        });
        return HexWin::Edit(buffer, name);
    }

    static QWidget* Canvas(HexWin& win) { return win.hexView()->hexCanvas(); }

    framework::ScopedServices fake;
    int beeps = 0;
    std::unique_ptr<framework::MenuBar> bar = MakeEditBar();
    framework::MemoryBlock buffer = framework::MemoryBlock::FromString("\x01\x02\x03\x04"s);
    QString title;
};

TEST_F(HexWinTest, SaveAnswersTrueWithTheTitleAndTheBufferEditedInPlace) {
    const bool saved = RunEdit("Colour", [](HexWin& win) {
        // The caret starts before the first byte. A inserts a new byte A0 and B fills in its low
        // digit, so two keys add one byte, AB, and the buffer grows from four bytes to five.
        QTest::keyClicks(Canvas(win), "AB");
        win.saveBut()->click();
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(title, QStringLiteral("Data for: Colour"));
    EXPECT_EQ(buffer.ToString(), "\xAB\x01\x02\x03\x04"s) << "typing starts in insert mode";
}

TEST_F(HexWinTest, CancelAnswersFalseButTheEditsStayInTheBuffer) {
    const bool saved = RunEdit("", [](HexWin& win) {
        // Delete takes out the byte after the caret, here 01. Edits go straight into the caller's
        // buffer, so Cancel changes only the answer; a caller that wants the old bytes back has to
        // keep its own copy.
        QTest::keyClick(Canvas(win), Qt::Key_Delete);
        win.cancelBut()->click();
    });
    EXPECT_FALSE(saved);
    // An empty name still leaves the prefix with its trailing space.
    EXPECT_EQ(title, QStringLiteral("Data for: "));
    EXPECT_EQ(buffer.ToString(), "\x02\x03\x04"s);
}

TEST_F(HexWinTest, EscapeCancelsReturnAndEnterSaveFromEitherColumn) {
    EXPECT_FALSE(RunEdit("k", [](HexWin& win) { QTest::keyClick(Canvas(win), Qt::Key_Escape); }));
    EXPECT_TRUE(RunEdit("k", [](HexWin& win) { QTest::keyClick(Canvas(win), Qt::Key_Return); }));
    EXPECT_TRUE(RunEdit("k", [](HexWin& win) {
        // Tab first moves to the text column, where a typed character would become a byte.
        // Key_Enter is the keypad key, separate from Key_Return, and both have to save.
        QTest::keyClick(Canvas(win), Qt::Key_Tab);
        EXPECT_TRUE(win.hexView()->hexCanvas()->TextIsFocus());
        QTest::keyClick(Canvas(win), Qt::Key_Enter);
    }));
    EXPECT_EQ(buffer.ToString(), "\x01\x02\x03\x04"s) << "none of these keys reaches the buffer";
    EXPECT_EQ(beeps, 0);
}

TEST_F(HexWinTest, CommandKeysThatTypeControlCharactersNeitherSaveNorCancel) {
    // X11 and Wayland give Ctrl+M the text of Return and Ctrl+[ the text of Esc.
    const bool saved = RunEdit("k", [](HexWin& win) {
        // Each event is built by hand to carry both the Ctrl modifier and the control character as
        // its text. A handler that looked at the text alone would take "\r" for Return and save,
        // or "\x1b" for Esc and cancel.
        for (const auto& [key, text] :
             {std::pair{Qt::Key_M, "\r"}, std::pair{Qt::Key_J, "\n"},
              std::pair{Qt::Key_BracketLeft, "\x1b"}, std::pair{Qt::Key_C, "\x03"}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString::fromLatin1(text));
            QApplication::sendEvent(Canvas(win), &press);
            // Adding 0 turns the char into an int, so a failure prints 13 or 27 instead of a raw
            // control character.
            EXPECT_TRUE(win.isVisible()) << text[0] + 0;
        }
        // Typing afterwards shows that the four presses left the bytes and the caret alone: AB
        // lands at the very front and nothing else is added.
        QTest::keyClicks(Canvas(win), "AB");
        win.saveBut()->click();
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(buffer.ToString(), "\xAB\x01\x02\x03\x04"s);
}

TEST_F(HexWinTest, CloseButtonAnswersFalseAndSaveWithoutEditsTrue) {
    // Closing without a button counts as a cancel. Save answers true even when nothing was typed,
    // so the answer says which way the window was left, not whether the bytes changed.
    EXPECT_FALSE(RunEdit("k", [](HexWin& win) { win.close(); }));
    EXPECT_TRUE(RunEdit("k", [](HexWin& win) { win.saveBut()->click(); }));
}

TEST_F(HexWinTest, TabSwitchesColumnsAndKeepsTheFocus) {
    RunEdit("k", [](HexWin& win) {
        auto* canvas = win.hexView()->hexCanvas();
        // The canvas has the focus as soon as the window opens, with no click needed. Qt would
        // ordinarily use Tab to move on to the next widget; here the canvas has to keep the key
        // for switching columns.
        EXPECT_EQ(win.focusWidget(), canvas);
        QTest::keyClick(canvas, Qt::Key_Tab);
        EXPECT_TRUE(canvas->TextIsFocus());
        // In the text column one key makes a whole byte: z is inserted at the front as 7A, with no
        // second digit to wait for.
        QTest::keyClicks(canvas, "z");
        QTest::keyClick(canvas, Qt::Key_Tab);
        EXPECT_TRUE(canvas->HexIsFocus());
        EXPECT_EQ(win.focusWidget(), canvas);
        win.saveBut()->click();
    });
    EXPECT_EQ(buffer.ToString(), "z\x01\x02\x03\x04"s);
}

TEST_F(HexWinTest, TheSwitchChoosesOverwriteOrInsert) {
    RunEdit("k", [](HexWin& win) {
        // The segments are told apart only by their position among the child buttons: 0 is
        // overwrite and 1 is insert. Reordering them in the control would swap the two here.
        auto* overwrite = win.SegmentedControl1()->findChildren<QToolButton*>().at(0);
        auto* insert = win.SegmentedControl1()->findChildren<QToolButton*>().at(1);
        EXPECT_TRUE(insert->isChecked());
        overwrite->click();
        // In overwrite mode F replaces 01 with F0 and the length stays at four. The later E, typed
        // in insert mode, adds a byte E0 and makes it five.
        QTest::keyClicks(Canvas(win), "F");
        insert->click();
        QTest::keyClick(Canvas(win), Qt::Key_Right);
        QTest::keyClicks(Canvas(win), "E");
        win.saveBut()->click();
    });
    // Right after a high digit only ends the pending digit: E goes in right after F0.
    EXPECT_EQ(buffer.ToString(), "\xF0\xE0\x02\x03\x04"s);
}

TEST_F(HexWinTest, EditShortcutsReachTheControlInTheModalWindow) {
    // The clipboard is shared with everything else in the session, so it is emptied first; the
    // text read below can then come only from this copy.
    QApplication::clipboard()->clear();
    RunEdit("k", [](HexWin& win) {
        auto* canvas = win.hexView()->hexCanvas();
        // The menu bar spells these shortcuts with Cmd, and they are pressed here with Qt's Ctrl
        // modifier.
        QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(canvas->SelectionLength(), 4);
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        // From the hex column the copy is text, two digits a byte, so four bytes give eight
        // characters.
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("01020304"));
        // The cut takes the length from four to zero, and the two pastes bring it to four and then
        // eight.
        QTest::keyClick(canvas, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(canvas->SelectionLength(), 0);
        QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
        win.saveBut()->click();
    });
    EXPECT_EQ(buffer.ToString(), "\x01\x02\x03\x04\x01\x02\x03\x04"s);
}

TEST_F(HexWinTest, MenuEnablingFollowsTheControl) {
    RunEdit("k", [this](HexWin& win) {
        auto& menus = framework::MenuLayer::Instance();
        // Enabled states are worked out by Refresh, so it is called again after the selection
        // changes and before the items are read. With nothing selected, Copy, Cut and Clear are
        // off, while Paste and Select All stay on.
        menus.Refresh(&win);
        EXPECT_FALSE(bar->Find("EditCopy")->Enabled());
        EXPECT_FALSE(bar->Find("EditCut")->Enabled());
        EXPECT_FALSE(bar->Find("EditClear")->Enabled());
        EXPECT_TRUE(bar->Find("EditPaste")->Enabled());
        EXPECT_TRUE(bar->Find("EditSelectAll")->Enabled());
        // This selects the bytes 02 and 03, at offsets 1 and 2; Clear then leaves 01 04.
        win.hexView()->SetSelection(1, 2);
        menus.Refresh(&win);
        EXPECT_TRUE(bar->Find("EditCopy")->Enabled());
        EXPECT_TRUE(bar->Find("EditClear")->Enabled());
        EXPECT_TRUE(menus.Perform("EditClear"));
        win.saveBut()->click();
    });
    EXPECT_EQ(buffer.ToString(), "\x01\x04"s);
}

TEST_F(HexWinTest, ResizingKeepsButtonsAtTheCornerAndTheViewerFollows) {
    RunEdit("k", [](HexWin& win) {
        // QRect::right() is the last column inside the rectangle, so the gap is one more than the
        // visible space. That does no harm, as it is only compared with a gap measured the same
        // way.
        const int rightGap = win.width() - win.saveBut()->geometry().right();
        const int bottomGap = win.height() - win.saveBut()->geometry().bottom();
        const QPoint switchAt = win.SegmentedControl1()->pos();
        const QSize view = win.hexView()->size();
        // The geometry is read straight after the call with no turn of the event loop, so the new
        // layout has to be in place by the time resize returns.
        win.resize(win.width() + 100, win.height() + 50);
        EXPECT_EQ(win.width() - win.saveBut()->geometry().right(), rightGap);
        EXPECT_EQ(win.height() - win.saveBut()->geometry().bottom(), bottomGap);
        EXPECT_EQ(win.SegmentedControl1()->pos(), switchAt);
        EXPECT_EQ(win.hexView()->size(), view + QSize(100, 50));
        // At this size hardly any room is left for the viewer. Painting still has to finish, and a
        // line has to hold at least one byte however narrow the canvas gets. The image's pixels
        // are not examined.
        win.resize(64, 64);
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter painter(&image);
        win.hexView()->hexCanvas()->DoPaint(painter);
        EXPECT_GE(win.hexView()->hexCanvas()->BytesPerLine(), 1);
        win.saveBut()->click();
    });
}

} // namespace
