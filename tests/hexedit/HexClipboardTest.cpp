// Copy, Cut and Paste through the system clipboard: the text form, the private flavour and the
// classification of pasted text.
#include "HexTestCanvas.h"

#include "hexedit/HexEditCanvasStatics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace std::string_literals;
using hexedit::HexEditCanvasStatics::kHexDataFlavour;
using hexedit::test::BufferOwner;
using hexedit::test::TestCanvas;

QByteArray Flavour() {
    return QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kHexDataFlavour));
}

void PutText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// Puts raw flavour bytes beside a text. The length is passed explicitly because raw may hold zero
// bytes, and release() hands the object to the clipboard, which then owns it.
void PutFlavour(const std::string& raw, const QString& text) {
    auto mime = std::make_unique<QMimeData>();
    mime->setText(text);
    mime->setData(QString::fromLatin1(kHexDataFlavour),
                  QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

// The clipboard outlives a single test, so it is emptied first. The bytes 00 FF 41 cover a zero, a
// value beyond ASCII and a printable letter.
struct HexClipboardTest : testing::Test {
    HexClipboardTest() {
        QGuiApplication::clipboard()->clear();
        owner.SetBytes("\x00\xFF\x41"s);
        canvas.SetWriteable(true);
    }
    BufferOwner owner;
    TestCanvas canvas{owner};
};

TEST_F(HexClipboardTest, CopyPutsHexTextAndTheFlavour) {
    // Nothing is selected, and copying then takes all the data. The flavour starts with the
    // length, 3, in four little-endian bytes.
    canvas.EditCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("00FF41"));
    EXPECT_EQ(Flavour(), QByteArray("\x03\x00\x00\x00\x00\xFF\x41", 7));
}

TEST_F(HexClipboardTest, CopyFromTheTextColumnPutsTheBytesAsText) {
    canvas.SetFocusOnText(true);
    canvas.SetSelection(1, 2);
    canvas.EditCopy();
    // Each byte becomes the character with the same code, here U+00FF and U+0041; the flavour
    // keeps its usual form.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1("\xFF\x41", 2));
    EXPECT_EQ(Flavour(), QByteArray("\x02\x00\x00\x00\xFF\x41", 6));
}

TEST_F(HexClipboardTest, CopyOfEmptyDataPutsAnEmptyFlavour) {
    owner.SetBytes("");
    canvas.EditCopy();
    EXPECT_EQ(Flavour(), QByteArray(4, '\0'));
    canvas.EditPaste();
    EXPECT_EQ(canvas.beeps, 0) << "an empty flavour is there: nothing to type, no beep";
}

TEST_F(HexClipboardTest, CutCopiesThenDeletes) {
    canvas.SetSelection(0, 2);
    canvas.EditCut();
    EXPECT_EQ(owner.Bytes(), "\x41"s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("00FF"));
    // Unlike copying, cutting without a selection does not fall back to all the data.
    canvas.EditCut();
    EXPECT_EQ(canvas.beeps, 1) << "nothing selected";
    EXPECT_EQ(owner.Bytes(), "\x41"s);
}

TEST_F(HexClipboardTest, CutInOverwriteModeZeroes) {
    canvas.SetOverwriteMode(true);
    canvas.SetSelection(1, 2);
    canvas.EditCut();
    // Overwrite mode keeps the length, so the cut bytes FF and 41 turn to 00 in place.
    EXPECT_EQ(owner.Bytes(), "\x00\x00\x00"s);
}

TEST_F(HexClipboardTest, FlavourPastesItsExactBytesInEitherColumn) {
    // The text beside the flavour must not be used as long as the flavour can be read.
    PutFlavour("\x02\x00\x00\x00\x0A\x00"s, QStringLiteral("ignored"));
    canvas.EditPaste();
    EXPECT_EQ(owner.Bytes(), "\x0A\x00\x00\xFF\x41"s);
    canvas.SetFocusOnText(true);
    canvas.EditPaste();
    EXPECT_EQ(owner.Bytes(), "\x0A\x00\x0A\x00\x00\xFF\x41"s);
}

TEST_F(HexClipboardTest, OneByteFlavourInTheTextColumnIsInsertedNotADeleteKey) {
    canvas.SetFocusOnText(true);
    canvas.SetSelection(3, 0);
    // 08 is the backspace code. Handled as a key it would delete the byte before the caret; here
    // it has to land behind 41 as data.
    PutFlavour("\x01\x00\x00\x00\x08"s, QString());
    canvas.EditPaste();
    EXPECT_EQ(owner.Bytes(), "\x00\xFF\x41\x08"s);
}

TEST_F(HexClipboardTest, HexTextGoesToTheHexColumnOtherTextToTheTextColumn) {
    owner.SetBytes("");
    PutText(QStringLiteral("DE AD BE EF"));
    canvas.EditPaste();
    EXPECT_EQ(owner.Bytes(), "\xDE\xAD\xBE\xEF"s);
    EXPECT_TRUE(canvas.HexIsFocus());
    canvas.SetFocusOnText(true);
    canvas.EditPaste();
    // The literal is split because a hex escape swallows as many hex digits as follow it, and D
    // and E would be taken into the escape for EF.
    EXPECT_EQ(owner.Bytes(), "\xDE\xAD\xBE\xEF"
                             "DE AD BE EF"s);
}

TEST_F(HexClipboardTest, PlainTextMovesTheFocusToTheTextColumn) {
    owner.SetBytes("");
    PutText(QStringLiteral("Hello"));
    canvas.EditPaste();
    EXPECT_EQ(owner.Bytes(), "Hello");
    EXPECT_TRUE(canvas.TextIsFocus());
}

TEST_F(HexClipboardTest, RefusedPastesBeepAndChangeNothing) {
    PutText(QStringLiteral("ABC"));
    // The result tells whether the clipboard held something to paste, not whether it was accepted:
    // both refusals give true, the empty clipboard false.
    EXPECT_TRUE(canvas.EditPaste());
    EXPECT_EQ(canvas.beeps, 1) << "odd number of digits";
    PutText(QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_TRUE(canvas.EditPaste());
    EXPECT_EQ(canvas.beeps, 2) << "a character Latin-1 cannot hold";
    EXPECT_TRUE(canvas.HexIsFocus());
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(canvas.EditPaste());
    EXPECT_EQ(canvas.beeps, 3) << "nothing to paste";
    EXPECT_EQ(owner.Bytes(), "\x00\xFF\x41"s);
    EXPECT_EQ(owner.modified, 0);
}

TEST_F(HexClipboardTest, OneHexCharacterIsTypedAsADigit) {
    PutText(QStringLiteral("A"));
    canvas.EditPaste();
    // A lone digit fills the high half of a new byte, A0, and the caret waits on the low half.
    EXPECT_EQ(owner.Bytes(), "\xA0\x00\xFF\x41"s);
    EXPECT_TRUE(canvas.OnLowNibble());
}

TEST_F(HexClipboardTest, MalformedFlavourCountsAsAbsent) {
    // The flavour claims 10 bytes and brings 3, so the paste falls back to the text. The second
    // one is too short even for its length field and has no text to fall back on.
    PutFlavour("\x0A\x00\x00\x00\x01\x02\x03"s, QStringLiteral("7F"));
    canvas.EditPaste();
    EXPECT_EQ(owner.Bytes(), "\x7F\x00\xFF\x41"s) << "the text was pasted instead";
    PutFlavour("\x01\x00"s, QString());
    EXPECT_FALSE(canvas.EditPaste());
    EXPECT_EQ(owner.Bytes(), "\x7F\x00\xFF\x41"s);
}

TEST_F(HexClipboardTest, ReadOnlyPasteBeeps) {
    canvas.SetWriteable(false);
    PutText(QStringLiteral("00"));
    canvas.EditPaste();
    EXPECT_EQ(canvas.beeps, 1);
    // The attempt also reaches the owner, exactly once.
    EXPECT_EQ(owner.readOnlyAttempts, 1);
    EXPECT_EQ(owner.Bytes(), "\x00\xFF\x41"s);
}

} // namespace
