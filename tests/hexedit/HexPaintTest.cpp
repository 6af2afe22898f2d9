// Pixel probes on an offscreen rendering of the control: stripes, the selection's fill and the
// caret's two phases.
#include "hexedit/HexBlockViewer.h"
#include "hexedit/HexEditCanvas.h"

#include "framework/MemoryBlock.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

using hexedit::HexBlockViewer;
using hexedit::HexEditCanvas;

// Probes compare exact colours, so they have to hit pixels that no glyph covers.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kStripe = qRgb(237, 243, 254);
const QRgb kSelection = qRgb(192, 255, 128);

// Members are built in this order and destroyed in reverse: the buffer outlives the viewer that
// shows it, and the canvas pointer is fetched from a finished viewer. The constructor renders once
// before it reads the row length, so that the value comes from a layout at the current size.
struct HexPaintTest : testing::Test {
    HexPaintTest() {
        viewer.resize(500, 200);
        viewer.show();
        viewer.ShowData(buffer, true, false);
        canvas->SetOverwriteMode(false);
        Render();
        bpl = canvas->BytesPerLine();
    }

    // Calls DoPaint directly, so no event loop is needed. RGB32 pixels read back with full alpha,
    // as qRgb builds them, and can be compared as plain numbers.
    QImage Render() {
        QImage image(canvas->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        canvas->DoPaint(painter);
        return image;
    }

    framework::MemoryBlock buffer = framework::MemoryBlock::FromString(std::string(100, 'A'));
    HexBlockViewer viewer;
    HexEditCanvas* canvas = viewer.hexCanvas();
    std::int64_t bpl = 0;
};

// Stripes follow the screen row, even rows being tinted, and continue below the data down to the
// bottom edge.
TEST_F(HexPaintTest, EveryOtherScreenRowIsStriped) {
    const QImage image = Render();
    const int h = canvas->Geometry().rowHeight;
    const int x = image.width() - 3; // the right margin holds no text
    EXPECT_EQ(image.pixel(x, 1), kStripe);
    EXPECT_EQ(image.pixel(x, h + 1), kWhite);
    EXPECT_EQ(image.pixel(x, 2 * h + 1), kStripe);
    // Index of the row that contains the bottom pixel line; its parity decides the expected
    // colour.
    const int lastRow = (image.height() - 1) / h;
    EXPECT_GT(lastRow * bpl, 100) << "the last screen row holds no data";
    EXPECT_EQ(image.pixel(x, image.height() - 1), lastRow % 2 == 0 ? kStripe : kWhite);
}

TEST_F(HexPaintTest, TheFocusedColumnsSelectionIsFilled) {
    buffer.SetByte(bpl + 2, ' '); // a cell without a glyph in the text column
    // Selects columns 1 to 3 of row 1, an unstriped row, so that unselected pixels there are
    // white.
    canvas->SetSelection(bpl + 1, 3);
    const QImage image = Render();
    const auto& geo = canvas->Geometry();
    const int y = geo.rowHeight + 1; // row 1, above the glyphs
    // The blank between the second and third selected bytes of the hex column.
    const int hexX = static_cast<int>(geo.HexLeftSide() + (1 * 3 + 2) * geo.cell + geo.cell / 2);
    EXPECT_EQ(image.pixel(hexX, y), kSelection);
    // Column 4 is the first one behind the selection; cell 4 * 3 + 2 is the blank after its two
    // digits.
    const int after = static_cast<int>(geo.HexLeftSide() + (4 * 3 + 2) * geo.cell + geo.cell / 2);
    EXPECT_EQ(image.pixel(after, y), kWhite) << "the byte after the selection";
    // The text column only gets an outline.
    const int textX = static_cast<int>(geo.TextLeftSide() + 2.5 * geo.cell);
    const int middle = geo.rowHeight + geo.rowHeight / 2;
    EXPECT_EQ(image.pixel(textX, middle), kWhite);
    // Moving the focus swaps the roles: the fill goes to the text column and leaves the hex
    // column.
    canvas->SetFocusOnText(true);
    const QImage textFocused = Render();
    EXPECT_EQ(textFocused.pixel(textX, middle), kSelection);
    EXPECT_NE(textFocused.pixel(hexX, y), kSelection);
}

TEST_F(HexPaintTest, TheCaretBlinks) {
    canvas->SetSelection(bpl + 1, 0);
    const auto& geo = canvas->Geometry();
    const QImage on = Render();
    // A bar just left of byte 1 of row 1.
    const int x = static_cast<int>(geo.HexLeftSide() + 3 * geo.cell) - 1;
    const int y = geo.rowHeight + geo.rowHeight / 2;
    const QRgb text = canvas->Metrics().Colors().text.rgb();
    EXPECT_TRUE(canvas->InsertionOn());
    EXPECT_EQ(on.pixel(x, y), text);
    // Each call flips the phase, but an image already rendered stays as it was, so every phase
    // needs its own Render.
    canvas->BlinkInsertion();
    const QImage off = Render();
    EXPECT_FALSE(canvas->InsertionOn());
    EXPECT_EQ(off.pixel(x, y), kWhite);
    canvas->BlinkInsertion();
    EXPECT_EQ(Render().pixel(x, y), text);
}

TEST_F(HexPaintTest, OverwriteModeShowsAnUnderline) {
    // The fixture turned overwrite mode off, which gives the vertical bar.
    canvas->SetOverwriteMode(true);
    canvas->SetSelection(bpl + 1, 0);
    const QImage image = Render();
    const auto& geo = canvas->Geometry();
    const int x = static_cast<int>(geo.HexLeftSide() + 3 * geo.cell) + 1;
    // The last pixel line of row 1, where the underline runs beneath the byte.
    const int y = 2 * geo.rowHeight - 1;
    EXPECT_EQ(image.pixel(x, y), canvas->Metrics().Colors().text.rgb());
}

TEST_F(HexPaintTest, ControlCharactersShowAsDots) {
    buffer.SetByte(0, 0x01);
    buffer.SetByte(1, 0x0A);
    buffer.SetByte(2, 0x7F);
    // The bytes were changed behind the canvas's back; Rows() holds the new text only after
    // another rendering.
    Render();
    EXPECT_EQ(canvas->Rows().text[0].substr(0, 4), "...A");
}

} // namespace
