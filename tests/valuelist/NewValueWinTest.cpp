// The Add Element sheet: its form, the key check, the type shortcuts and its answers.
#include "PrefsRootTestSupport.h"

#include "framework/ui/SegmentedControl.h"
#include "framework/ui/Services.h"
#include "valuelist/NewValueWin.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a real sheet without a user. The test's Enter helper queues a function that plays the
// user's part and then opens the sheet, which blocks until that function has ended it with Add,
// Return, Cancel or Escape. Modifier keys come from the test's own field, so Ctrl can be held
// without a keyboard.
class NewValueWinTest : public CFLiveObjectsTest {
protected:
    NewValueWinTest() {
        // Read at each call, so a test can press and release Ctrl by changing modifiers while the
        // sheet is up.
        fake->keyboardModifiers = [this] { return modifiers; };
    }

    // Enter, with the user's part played by act while the sheet is up.
    bool Enter(bool noKey, const CFTypePtr& container, std::string& key, std::string& type,
               const std::function<void(NewValueWin&)>& act) {
        // Queued before the sheet opens and run by the sheet's own event loop. The captures are
        // references into this call, so act must run, and end the sheet, before Enter returns.
        QTimer::singleShot(0, [&] { act(win); });
        return win.Enter(&parent, noKey, container, key, type);
    }
    bool AddEnabled() const { return win.okBut()->isEnabled(); }
    void Type(const char* text) {
        // Clears first, then sends real key events, so the sheet sees the text change as it does
        // under a user's typing; an empty text leaves just the cleared field.
        win.nameEdit()->clear();
        QTest::keyClicks(win.nameEdit(), QString::fromUtf8(text));
    }

    framework::ScopedServices fake;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QWidget parent;
    // Declared last and so destroyed first, ahead of parent: a QWidget deletes its children, and
    // this member must not be among them by then.
    NewValueWin win;
};

TEST_F(NewValueWinTest, TheSheetHasItsTitleSizeTextsAndSegments) {
    EXPECT_EQ(win.windowTitle(), "Add Element");
    EXPECT_EQ(win.size(), QSize(581, 137));
    EXPECT_EQ(win.minimumSize(), win.maximumSize()) << "not resizable";
    EXPECT_EQ(win.Label1()->text(), "Key:");
    EXPECT_EQ(win.Label2()->text(), "Type:");
    // The keys of this platform, in the words of its menus; the whole text shows.
    EXPECT_EQ(win.Label7()->text(), "Use Ctrl+1 to Ctrl+7 to change type.");
    // Measured in the label's own font: a text no wider than the label is not cut.
    EXPECT_LE(win.Label7()->fontMetrics().horizontalAdvance(win.Label7()->text()),
              win.Label7()->width());
    EXPECT_EQ(win.okBut()->text(), "Add");
    EXPECT_TRUE(win.okBut()->isDefault());
    EXPECT_EQ(win.cancelBut()->text(), "Cancel");
    EXPECT_EQ(win.nameEdit()->geometry(), QRect(82, 14, 463, 22));
    EXPECT_EQ(win.typeSeg()->geometry(), QRect(82, 47, 462, 24));
    QStringList titles;
    for (int i = 0; i < win.typeSeg()->SegmentCount(); ++i) {
        titles << win.typeSeg()->Segment(i)->text();
    }
    EXPECT_EQ(titles,
              (QStringList{"Dict", "Array", "String", "Number", "Boolean", "Date", "Data"}));
    EXPECT_EQ(win.typeSeg()->SelectedIndex(), -1) << "none selected before Enter";
}

TEST_F(NewValueWinTest, AddStaysDisabledForABlankKeyOrOneInUseAsTypedOrTrimmed) {
    // The second key starts with a blank, which tells apart a check of the text as typed from a
    // check of the trimmed text.
    const auto dict = Dict({{"a", Num(1)}, {" x", Num(2)}});
    std::string key = "a";
    std::string type;
    struct Case {
        const char* typed;
        const char* reason; // "": Add is enabled
    };
    const char* const inUse = "This key is already in use";
    // The typed text is refused if it, or its trimmed form, is a key of the dictionary. " a " is
    // refused because it trims to "a", and " x" because it is there as typed. "x" passes, as the
    // keys in the dictionary are not trimmed, and "A" passes, as case counts.
    const Case cases[] = {{"a", inUse},  {"", "Type a key"}, {"   ", "A key cannot be only blanks"},
                          {"ab", ""},    {"A", ""},          {" a ", inUse},
                          {" x", inUse}, {"x", ""}};
    const bool added = Enter(false, dict, key, type, [&](NewValueWin& sheet) {
        EXPECT_FALSE(AddEnabled()) << "the first key is in use";
        EXPECT_EQ(sheet.reasonTxt()->text(), inUse);
        EXPECT_TRUE(sheet.reasonTxt()->isVisible());
        EXPECT_EQ(sheet.typeSeg()->SelectedIndex(), 2) << "String for no type";
        for (const Case& c : cases) {
            Type(c.typed);
            EXPECT_EQ(AddEnabled(), *c.reason == '\0') << "'" << c.typed << "'";
            EXPECT_EQ(sheet.reasonTxt()->text(), c.reason) << "'" << c.typed << "'";
        }
        // Trimming serves the check only; the key handed back keeps its blanks.
        Type(" new ");
        QTest::keyClick(sheet.nameEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(key, " new ") << "as typed";
    EXPECT_EQ(type, "String");
}

TEST_F(NewValueWinTest, CtrlDigitsChooseTheTypeWithoutTyping) {
    std::string key;
    std::string type = "Dictionary";
    const bool added = Enter(false, Dict({}), key, type, [&](NewValueWin& sheet) {
        EXPECT_EQ(sheet.typeSeg()->SelectedIndex(), 0) << "Dictionary preselects Dict";
        // Both are needed: the field in the fixture answers the sheet's question for the
        // modifiers, while the argument of keyClick marks the key event itself.
        modifiers = Qt::ControlModifier;
        QTest::keyClick(sheet.nameEdit(), Qt::Key_5, Qt::ControlModifier);
        EXPECT_EQ(sheet.typeSeg()->SelectedIndex(), 4) << "Ctrl+1 is the first segment";
        EXPECT_EQ(sheet.nameEdit()->text(), "");
        // Ctrl is still held, so this is refused because there are only seven segments.
        EXPECT_FALSE(sheet.checkKey("8"));
        modifiers = Qt::NoModifier;
        EXPECT_FALSE(sheet.checkKey("5")) << "a plain 5 is typed";
        QTest::keyClicks(sheet.nameEdit(), "k5");
        modifiers = Qt::ControlModifier;
        EXPECT_TRUE(sheet.checkKey("7")) << "also without the focus in the field";
        sheet.okBut()->click();
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(key, "k5");
    EXPECT_EQ(type, "Data");
}

TEST_F(NewValueWinTest, CancelAndEscapeAnswerFalseAndChangeNothing) {
    // The same sheet is entered twice, so the second round also starts from one that was changed
    // and cancelled before.
    for (const bool escape : {false, true}) {
        std::string key = "k";
        std::string type = "Number";
        const bool added = Enter(false, Dict({}), key, type, [&](NewValueWin& sheet) {
            // Changes the type to Boolean and the key to "other", so that there is something a
            // cancel must not hand back.
            sheet.typeSeg()->Segment(4)->click();
            Type("other");
            if (escape) {
                QTest::keyClick(sheet.nameEdit(), Qt::Key_Escape);
            } else {
                sheet.cancelBut()->click();
            }
        });
        EXPECT_FALSE(added);
        EXPECT_EQ(key, "k");
        EXPECT_EQ(type, "Number");
    }
}

TEST_F(NewValueWinTest, ALongKeyPastedIsAddedWhole) {
    // Longer than the 32767 characters a QLineEdit takes by default, so the key arrives whole only
    // if the sheet raised that limit.
    const std::string longKey(40000, 'k');
    QGuiApplication::clipboard()->setText(QString::fromStdString(longKey));
    std::string key;
    std::string type = "String";
    const bool added = Enter(false, Dict({}), key, type, [&](NewValueWin& sheet) {
        sheet.nameEdit()->setFocus();
        QTest::keySequence(sheet.nameEdit(), QKeySequence::Paste);
        sheet.okBut()->click();
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(key.size(), longKey.size()) << "never cut to what a line edit holds by default";
}

TEST_F(NewValueWinTest, AnArrayElementAsksNoKey) {
    std::string key = "unchanged";
    std::string type = "Boolean";
    // An array element has no key, so there is no dictionary to check against and the container
    // may be null.
    const bool added = Enter(true, nullptr, key, type, [&](NewValueWin& sheet) {
        EXPECT_FALSE(sheet.nameEdit()->isEnabled());
        EXPECT_EQ(sheet.nameEdit()->text(), "");
        EXPECT_TRUE(AddEnabled());
        EXPECT_EQ(sheet.reasonTxt()->text(), "");
        sheet.typeSeg()->Segment(1)->click();
        sheet.okBut()->click();
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(key, "unchanged");
    EXPECT_EQ(type, "Array");

    std::string noType;
    // Calls the sheet directly and not through the helper: the sheet throws before it opens, and a
    // queued act would be left to run after its references are gone.
    EXPECT_THROW(win.Enter(&parent, false, Arr({}), key, noType), framework::IllegalCastException)
        << "a dictionary entry needs a dictionary";
}

} // namespace
