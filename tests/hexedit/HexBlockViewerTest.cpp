// The block viewer: the control bound to a MemoryBlock, the scroll bar, page keys, the wheel and
// the events it passes on to its window.
#include "HexTestCanvas.h"

#include "hexedit/HexBlockViewer.h"
#include "hexedit/HexEditCanvas.h"

#include "framework/MemoryBlock.h"
#include "framework/ui/Services.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using hexedit::test::CountingBytes;

using namespace std::string_literals;
using hexedit::HexBlockViewer;

// Plays the window that owns the viewer and logs its events. KeyDown returns false, so the control
// goes on to handle the key itself.
struct RecordingWindow : hexedit::HexBlockViewerOwner {
    bool KeyDown(const std::string& key) override {
        keys.push_back(key);
        return false;
    }
    void Modified() override { ++modified; }
    void MouseOver(std::int64_t offset) override { mouseOver.push_back(offset); }
    void Selected(std::int64_t start, std::int64_t length) override {
        selected.emplace_back(start, length);
    }
    std::vector<std::string> keys;
    int modified = 0;
    std::vector<std::int64_t> mouseOver;
    std::vector<std::pair<std::int64_t, std::int64_t>> selected;
};

// Shows the viewer at a fixed size, binds a writeable 1000-byte buffer and paints once, since
// painting brings the rows and the scroll bar up to date. window is declared before viewer because
// the viewer holds its address and has to be destroyed first.
struct HexBlockViewerTest : testing::Test {
    HexBlockViewerTest() {
        fake->beep = [this] { ++beeps; };
        viewer.resize(400, 200);
        viewer.show();
        viewer.ShowData(buffer, true, false);
        Paint();
    }

    // One paint of the control, as the screen would ask for it.
    void Paint() {
        // Calling DoPaint directly runs the layout at once, without waiting for the event loop to
        // deliver a paint event.
        QImage image(viewer.hexCanvas()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        viewer.hexCanvas()->DoPaint(painter);
    }

    framework::ScopedServices fake;
    int beeps = 0;
    RecordingWindow window;
    HexBlockViewer viewer{nullptr, &window};
    framework::MemoryBlock buffer = framework::MemoryBlock::FromString(CountingBytes(1000));
};

TEST_F(HexBlockViewerTest, StartsStripedInOverwriteModeWithTheCaretAtTheStart) {
    auto* canvas = viewer.hexCanvas();
    EXPECT_TRUE(canvas->DrawsStripes());
    EXPECT_TRUE(canvas->IsOverwriteMode());
    EXPECT_TRUE(canvas->IsWriteable());
    EXPECT_EQ(viewer.Selection(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST_F(HexBlockViewerTest, TypingEditsTheCallersBufferAndReportsModified) {
    auto* canvas = viewer.hexCanvas();
    // The viewer starts in overwrite mode, where typing would not lengthen the buffer.
    canvas->SetOverwriteMode(false);
    QTest::keyClicks(canvas, "7f");
    EXPECT_EQ(buffer.Size(), 1001);
    EXPECT_EQ(buffer.Byte(0), 0x7F);
    // Each digit is an edit of its own: 7 inserts the byte 70, then f completes it to 7F and the
    // caret moves on to offset 1.
    EXPECT_EQ(window.modified, 2);
    EXPECT_EQ(window.keys, (std::vector<std::string>{"7", "f"}));
    ASSERT_FALSE(window.selected.empty());
    EXPECT_EQ(window.selected.back(), std::make_pair(std::int64_t{1}, std::int64_t{0}));
}

TEST_F(HexBlockViewerTest, PageKeysScrollWithoutMovingTheCaret) {
    auto* canvas = viewer.hexCanvas();
    QScrollBar* bar = viewer.vScroll();
    ASSERT_TRUE(bar->isVisibleTo(&viewer));
    const int page = bar->pageStep();
    // A page is one row less than the full view, so one row stays visible across the jump.
    EXPECT_EQ(page, canvas->LinesDisplayed(true) - 1);
    QTest::keyClick(canvas, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0) << "already at the top";
    QTest::keyClick(canvas, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), page);
    EXPECT_EQ(canvas->GetTopLine(), page);
    EXPECT_EQ(viewer.Selection().first, 0);
    EXPECT_EQ(buffer.ToString(), CountingBytes(1000));
    EXPECT_EQ(beeps, 0);
}

TEST_F(HexBlockViewerTest, ScrollBarAndWheelMoveTheView) {
    auto* canvas = viewer.hexCanvas();
    viewer.vScroll()->setValue(7);
    EXPECT_EQ(canvas->GetTopLine(), 7);
    // An angle delta of -120 is one notch of an ordinary wheel, and 7 + 3 rows gives 10.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    EXPECT_EQ(viewer.vScroll()->value(), 10) << "a notch toward the user scrolls down three rows";
    Paint();
    EXPECT_EQ(viewer.vScroll()->value(), canvas->GetTopLine());
}

TEST_F(HexBlockViewerTest, EnlargingWhileScrolledDownPaintsEachRowUnderItsOwnOffset) {
    // Taller, the view holds more rows, so the scroll bar's largest value drops and clamps the top
    // line: one pass must not read the bytes at the old top and label them with the new offsets.
    auto* canvas = viewer.hexCanvas();
    // Only at the very bottom does every later gain in height force the top line upwards.
    viewer.vScroll()->setValue(viewer.vScroll()->maximum());
    Paint();
    for (const int height : {260, 330, 420}) {
        SCOPED_TRACE(height);
        viewer.resize(400, height);
        Paint();
        const hexedit::HexRows& rows = canvas->Rows();
        ASSERT_FALSE(rows.offsets.empty());
        for (std::size_t i = 0; i < rows.offsets.size(); ++i) {
            // The buffer counts upwards and wraps at 256, so the label alone tells which byte the
            // row must start with: offset 300 has to show 2C, as 300 - 256 = 44.
            const int offset = std::stoi(rows.offsets[i], nullptr, 16);
            // Two digits and the terminating zero.
            char first[3];
            std::snprintf(first, sizeof first, "%02X", offset % 256);
            EXPECT_EQ(rows.hex[i].substr(0, 2), first) << "row " << i << " at " << rows.offsets[i];
        }
        EXPECT_EQ(viewer.vScroll()->value(), canvas->GetTopLine());
    }
}

TEST_F(HexBlockViewerTest, ScrollBarHidesWhenAllRowsFit) {
    // The buffer changes size without a word to the viewer; the next paint reads the new size and
    // hides or shows the bar.
    buffer.SetSize(20);
    Paint();
    EXPECT_FALSE(viewer.vScroll()->isVisibleTo(&viewer));
    buffer.SetSize(5000);
    Paint();
    EXPECT_TRUE(viewer.vScroll()->isVisibleTo(&viewer));
}

TEST_F(HexBlockViewerTest, SetSelectionReportsSelectedOnceWithItsArguments) {
    // Reports from the setup are dropped, so the count below covers this one call.
    window.selected.clear();
    // A negative length selects backwards. The window hears the raw pair 10, -4, while Selection()
    // gives the same range in order, starting at 6.
    viewer.SetSelection(10, -4);
    ASSERT_EQ(window.selected.size(), 1U);
    EXPECT_EQ(window.selected[0], std::make_pair(std::int64_t{10}, std::int64_t{-4}));
    EXPECT_EQ(viewer.Selection(), std::make_pair(std::int64_t{6}, std::int64_t{4}));
}

TEST_F(HexBlockViewerTest, ShowDataKeepsTheViewOnRequest) {
    viewer.SetSelection(30, 2);
    // The second argument decides whether the control is writeable, the third whether the
    // selection survives.
    viewer.ShowData(buffer, false, true);
    EXPECT_EQ(viewer.Selection(), std::make_pair(std::int64_t{30}, std::int64_t{2}));
    EXPECT_FALSE(viewer.hexCanvas()->IsWriteable());
    viewer.ShowData(buffer, true, false);
    EXPECT_EQ(viewer.Selection(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST_F(HexBlockViewerTest, LeavingTheControlReportsNoByte) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewer.hexCanvas(), &leave);
    ASSERT_FALSE(window.mouseOver.empty());
    // -1 stands for no byte under the pointer.
    EXPECT_EQ(window.mouseOver.back(), -1);
}

TEST_F(HexBlockViewerTest, FixSelectedUTF16BETextRefusesOddSelections) {
    std::vector<QString> boxes;
    // Collecting the text takes the place of a real message box, which would wait for a click.
    fake->messageBox = [&boxes](const QString& text, QWidget*) { boxes.push_back(text); };
    viewer.SetSelection(0, 3);
    viewer.FixSelectedUTF16BEText();
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0], QStringLiteral("Selection length must be a multiple of 2"));
    EXPECT_EQ(buffer.ToString(), CountingBytes(1000));
    viewer.SetSelection(0, 4);
    viewer.FixSelectedUTF16BEText();
    // The bytes 00 01 02 03 form the units 0001 and 0203; neither is kept, and both become 005F.
    EXPECT_EQ(buffer.StringValue(0, 4), "\x00\x5F\x00\x5F"s);
}

} // namespace
