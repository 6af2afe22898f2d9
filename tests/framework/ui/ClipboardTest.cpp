// The clipboard: text and raw flavours arrive exactly, and each Put replaces everything.
#include "framework/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

using framework::Clipboard;
using namespace std::string_literals;

TEST(Clipboard, TextAndRawFlavoursArriveExactly) {
    const std::string text = "line one\nÜnïcødé 😀\t\x1B end";
    const std::string bytes = "raw\0\xFF\x80 bytes"s;
    Clipboard::Put(text, {{"com.example.flavour", bytes}});
    EXPECT_EQ(Clipboard::Text(), text);
    EXPECT_EQ(Clipboard::Raw("com.example.flavour"), bytes);
    // Other programs read the text through the toolkit's plain-text flavour.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasText());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
}

TEST(Clipboard, EachPutReplacesEveryFlavour) {
    Clipboard::Put("first", {{"com.example.key", "k"}});
    Clipboard::Put("second");
    EXPECT_EQ(Clipboard::Text(), "second");
    EXPECT_EQ(Clipboard::Raw("com.example.key"), std::nullopt);
    Clipboard::Put("", {{"com.example.key", ""}});
    EXPECT_EQ(Clipboard::Text(), "");
    EXPECT_EQ(Clipboard::Raw("com.example.key"), "");
}

TEST(Clipboard, TextPutByAnotherProgramIsRead) {
    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere ✓"));
    EXPECT_EQ(Clipboard::Text(), "from elsewhere ✓");
    EXPECT_EQ(Clipboard::Raw("com.example.key"), std::nullopt);
}

} // namespace
