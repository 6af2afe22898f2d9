// A domain holding a huge value, through its window: the window opens and paints with the value
// shown shortened, the filter still finds a word anywhere in it, an edit in its cell is refused
// with the reason in the window's strip, and Copy, Delete and Paste carry it whole; the domain's
// file is compared after each step.
#include "EditorTestSupport.h"
#include "RefusalStrip.h"
#include "SameText.h"

#include "framework/ShownLine.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/MenuLayer.h"

#include <QTreeView>

namespace {

class DefaultsWinHugeValueTest : public EditorTest {
protected:
    static constexpr const char* kDomain = "com.example.Huge";

    DefaultsWinHugeValueTest() {
        for (std::size_t i = 9; i < huge.size(); i += 13) {
            huge[i] = ' ';
        }
        huge += " needle";
    }
    bool Shortcut(const QKeySequence& keys) {
        return framework::MenuLayer::Instance().HandleShortcut(keys, window);
    }
    void Select(const std::string& key) {
        window->lb()->SetListIndex(RowOf(*window, key));
        window->lb()->setFocus();
    }
    std::string FileValues() const { return Values(FileOf(kDomain)); }

    std::string huge = std::string(1'000'000, 'h');
    DefaultsWin* window = nullptr;
};

TEST_F(DefaultsWinHugeValueTest, TheValueIsShownShortFilteredWholeRefusedInItsCellAndCopiedWhole) {
    const std::string body =
        "<key>huge</key><string>" + huge + "</string><key>small</key><string>one</string>";
    WriteDomainFile(FileOf(kDomain), body);
    const std::string all = FileValues();
    window = Open(User(kDomain));
    ASSERT_NE(window, nullptr);
    window->repaint();
    DefaultsListBox& list = *window->lb();
    ASSERT_EQ(list.ListCount(), 2);
    EXPECT_TRUE(SameText(list.Cell(RowOf(*window, "huge"), 2), framework::ShownLine(huge)));

    // The filter searches the whole value.
    QTest::keyClicks(FilterLine(*window), "NEEDLE");
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.ListCount() == 1; }, 5000));
    FilterLine(*window)->selectAll();
    QTest::keyClick(FilterLine(*window), Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.ListCount() == 2; }, 5000));
    Settle();

    // Space on it: no editor, and the window says why.
    Select("huge");
    QTest::keyClick(list.View(), Qt::Key_Space);
    EXPECT_TRUE(ShowsRefusal(*window, QString::number(huge.size())));
    EXPECT_FALSE(list.CellEditorOpen());
    EXPECT_TRUE(SameText(FileValues(), all));
    EXPECT_EQ(beeps, 1);

    // Copy Value, Copy, Delete and Paste take it whole.
    list.copyToClipboard(false, DefaultsListBox::CopyType::Value);
    EXPECT_TRUE(SameText(framework::Clipboard::Text(), huge));
    Select("huge");
    EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::Key_C)));
    QTest::keyClick(list.View(), Qt::Key_Delete);
    Settle();
    EXPECT_TRUE(SameText(FileValues(), ExpectedValues("<key>small</key><string>one</string>")));
    EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::Key_V)));
    Settle();
    EXPECT_TRUE(SameText(FileValues(), all));
    ASSERT_EQ(list.ListCount(), 2);
    EXPECT_TRUE(SameText(list.Cell(RowOf(*window, "huge"), 2), framework::ShownLine(huge)));
    EXPECT_EQ(beeps, 1);
}

} // namespace
