// The clipboard: text and raw flavours arrive exactly, and each Put replaces everything.
#include "framework/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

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

TEST(Clipboard, TextIntoWritesTheTextOnceIntoTheRoomAsked) {
    const std::string text = "<plist>Ünïcødé 😀</plist>\n";
    Clipboard::Put(text);
    std::string room;
    int asked = 0;
    const std::size_t length = Clipboard::TextInto([&](std::size_t size) {
        ++asked;
        room.assign(size, '\0');
        return room.data();
    });
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(room, text);
    // No text: no room is asked for.
    Clipboard::Put("");
    EXPECT_EQ(Clipboard::TextInto([&](std::size_t) {
                  ++asked;
                  return room.data();
              }),
              0U);
    EXPECT_EQ(asked, 1);
}

TEST(Clipboard, BadUtf8ReadsAsTheToolkitReadsIt) {
    // Another program's text that is not valid UTF-8 (a stray byte, an encoded surrogate, an
    // overlong form) comes as the toolkit reads it, its bad sequences replaced.
    for (const char* bad : {"a\xFF!", "a\xED\xA0\x80!", "a\xC0\xAF!"}) {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QStringLiteral("text/plain;charset=utf-8"), QByteArray(bad));
        QGuiApplication::clipboard()->setMimeData(mime.release());
        const std::string expected = QString::fromUtf8(bad).toStdString();
        EXPECT_NE(expected, bad);
        EXPECT_EQ(Clipboard::Text(), expected) << bad;
    }
}

TEST(Clipboard, TextPutByAnotherProgramIsRead) {
    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere ✓"));
    EXPECT_EQ(Clipboard::Text(), "from elsewhere ✓");
    EXPECT_EQ(Clipboard::Raw("com.example.key"), std::nullopt);
}

} // namespace
