// Reading recognises the format by itself: binary, XML in any byte order mark or declared
// encoding, and old-style text (what `defaults read` prints), which has its own reader here.

#include "PlistTestValues.h"

#include "CFLiveObjects.h"

#include <gmock/gmock.h>

using namespace plisttest;
using namespace std::string_literals;

namespace {

class OldStyleReader : public CFLiveObjectsTest {};

// The format is checked too, so text that another reader happened to accept fails. These checks
// don't stop the test, so the value returned can be empty and callers must allow for that.
OwnedCF readOldStyle(const std::string& text, CFOptionFlags mutability = 0) {
    const ReadResult read = readPlist(text, mutability);
    EXPECT_TRUE(read.value) << text << ": " << read.description();
    EXPECT_EQ(read.format, kCFPropertyListOpenStepFormat) << text;
    return read.value;
}

TEST_F(OldStyleReader, StringsInEveryQuotingReadAsTheirText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bare.word_1-2/3:4$5+6", "bare.word_1-2/3:4$5+6"},
        {"\"double \\\"quoted\\\"\"", "double \"quoted\""},
        {"'single \\'quoted\\''", "single 'quoted'"},
        {"'a\\\\b'", "a\\b"},
        {"\"tab\\tnew\\nline\"", "tab\tnew\nline"},
        {"\"\\U00e9\\u65e5\"", "\xc3\xa9\xe6\x97\xa5"},
        {"\"\\ud83d\\ude00\"", "\xf0\x9f\x98\x80"},
        {"\"\\101\\102\"", "AB"},
        {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},
        {"\"\"", ""},
        {"\"hello world\"", "hello world"},
        {"  /* comment */ word // trailing\n", "word"},
        {"// first line\n'x' /* after */", "x"},
        {"42", "42"},
    };
    for (const auto& [input, expected] : cases) {
        const OwnedCF value = readOldStyle(input);
        ASSERT_TRUE(value) << input;
        EXPECT_EQ(difference(str(expected).get(), value.get()), "") << input;
    }
}

TEST_F(OldStyleReader, ContainersAndDataRead) {
    // Covers a comma after the last element, empty containers, a space between data bytes, a
    // quoted key next to a bare one, and a comment before the closing brace.
    const OwnedCF value = readOldStyle("{ list = (1, (), {}, <00 FF>,); \"k\" = v; /* c */ }");
    // The s suffix keeps the leading NUL byte; as a plain literal this data would be empty.
    const OwnedCF expected =
        dict("list", array(str("1"), array(), dict(), blob("\x00\xFF"s)), "k", str("v"));
    EXPECT_EQ(difference(expected.get(), value.get()), "");
}

TEST_F(OldStyleReader, WhatDefaultsReadPrintsReadsBack) {
    // The printed form doesn't mark numbers or dates, so `shown = 1` comes back as the string "1"
    // and the date as its quoted text. Only data keeps its type: <cafe> is the two bytes CA FE.
    const std::string printed = "{\n"
                                "    Window = {\n"
                                "        frame = \"0 0 640 480\";\n"
                                "        shown = 1;\n"
                                "    };\n"
                                "    recent = (\n"
                                "        \"/tmp/it's here\",\n"
                                "        <cafe>\n"
                                "    );\n"
                                "    saved = \"2024-05-06 07:08:09 +0000\";\n"
                                "}\n";
    const OwnedCF expected = dict("Window", dict("frame", str("0 0 640 480"), "shown", str("1")),
                                  "recent", array(str("/tmp/it's here"), blob("\xCA\xFE")), "saved",
                                  str("2024-05-06 07:08:09 +0000"));
    EXPECT_EQ(difference(expected.get(), readOldStyle(printed).get()), "");
}

TEST_F(OldStyleReader, HonoursTheMutabilityAsked) {
    const std::string text = "{ k = (s, <01>); }";
    const OwnedCF fixed = readOldStyle(text, kCFPropertyListImmutable);
    const OwnedCF leaves = readOldStyle(text, kCFPropertyListMutableContainersAndLeaves);
    // The array returned is borrowed from the dictionary, so `root` has to outlive its use.
    const auto inner = [](const OwnedCF& root) {
        return static_cast<CFArrayRef>(
            CFDictionaryGetValue(static_cast<CFDictionaryRef>(root.get()), CFSTR("k")));
    };
    EXPECT_FALSE(isMutable(fixed.get()));
    EXPECT_FALSE(isMutable(CFArrayGetValueAtIndex(inner(fixed), 0)));
    EXPECT_TRUE(isMutable(leaves.get()));
    EXPECT_TRUE(isMutable(inner(leaves)));
    EXPECT_TRUE(isMutable(CFArrayGetValueAtIndex(inner(leaves), 0)));
    EXPECT_TRUE(isMutable(CFArrayGetValueAtIndex(inner(leaves), 1)));
}

TEST_F(OldStyleReader, BrokenTextIsRefusedWithItsPlace) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{a = b", "line 1, column 7"},
        {"{a = b}", "line 1, column 7"},
        {"(a b)", "line 1, column 4"},
        {"(a,", "line 1, column 4"},
        {"<0>", "line 1"},
        {"(<0z>)", "line 1, column 4"},
        {"\n'open", "line 2, column 1"},
        {"a b", "line 1, column 3"},
        {"{a b;}", "line 1, column 4"},
        {"\"\\ud800\"", "line 1"},
        {"\"\\udc00\"", "line 1"},
        {"/* open", "line 1"},
        {"   ", "line 1"},
        {"\xff", "line 1, column 1"},
    };
    for (const auto& [text, place] : cases) {
        const ReadResult read = readPlist(text);
        EXPECT_FALSE(read.value) << text;
        EXPECT_THAT(read.description(), testing::HasSubstr("on " + place)) << text;
    }
}

TEST_F(OldStyleReader, NestingIsLimitedAsInTheOtherFormats) {
    // A depth of 2 gives "(())", an array within an array. The two checks below sit on either side
    // of the limit: the full depth is read and one level more is refused.
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '(') +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    EXPECT_TRUE(readPlist(nested(kCFPropertyListMaxDepth)).value);
    const ReadResult deep = readPlist(nested(kCFPropertyListMaxDepth + 1));
    EXPECT_FALSE(deep.value);
    EXPECT_THAT(deep.description(), testing::HasSubstr("nested deeper"));
}

class FormatRecognition : public CFLiveObjectsTest {};

constexpr char kXmlBody[] = "<plist version=\"1.0\"><string>x</string></plist>";

TEST_F(FormatRecognition, EachFormatGoesToItsReader) {
    const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kXmlBody;
    const std::string utf16_xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + kXmlBody;
    struct Case {
        std::string name;
        std::string bytes;
        CFPropertyListFormat format;
    };
    // The value is the string "x" throughout, so just the wrapping and the reported format vary.
    // The UTF-16 text without a mark has to be told by its bytes alone: its "<" is 3C 00.
    // utf16_xml is plain ASCII until utf16() widens it.
    const std::vector<Case> cases = {
        {"binary", writePlist(str("x").get(), kCFPropertyListBinaryFormat_v1_0),
         kCFPropertyListBinaryFormat_v1_0},
        {"xml", xml, kCFPropertyListXMLFormat_v1_0},
        {"bare xml element", "  <string>x</string>", kCFPropertyListXMLFormat_v1_0},
        {"xml after a comment", "<!-- c --><string>x</string>", kCFPropertyListXMLFormat_v1_0},
        {"utf-8 mark", "\xEF\xBB\xBF" + xml, kCFPropertyListXMLFormat_v1_0},
        {"utf-16 little endian mark", utf16(utf16_xml, false, true), kCFPropertyListXMLFormat_v1_0},
        {"utf-16 big endian mark", utf16(utf16_xml, true, true), kCFPropertyListXMLFormat_v1_0},
        {"utf-16 without a mark", utf16(utf16_xml, false, false), kCFPropertyListXMLFormat_v1_0},
        {"old-style word", "x", kCFPropertyListOpenStepFormat},
        {"old-style quoted", " \"x\" ", kCFPropertyListOpenStepFormat},
        {"old-style in utf-16", utf16("\"x\"", true, true), kCFPropertyListOpenStepFormat},
    };
    for (const Case& c : cases) {
        const ReadResult read = readPlist(c.bytes);
        ASSERT_TRUE(read.value) << c.name << ": " << read.description();
        EXPECT_EQ(read.format, c.format) << c.name;
        EXPECT_EQ(difference(str("x").get(), read.value.get()), "") << c.name;
    }
}

TEST_F(FormatRecognition, OldStyleDataIsNotTakenForXml) {
    // Data and XML both open with "<", so what follows must decide. "<dead beef>" even has the
    // shape of a tag with an attribute, yet it is four bytes of data, and "<>" is empty data.
    for (const std::string text : {"<0102>", " <01 02>", "<dead beef>", "<>"}) {
        const ReadResult read = readPlist(text);
        ASSERT_TRUE(read.value) << text << ": " << read.description();
        EXPECT_EQ(read.format, kCFPropertyListOpenStepFormat) << text;
        EXPECT_EQ(CFGetTypeID(read.value.get()), CFDataGetTypeID()) << text;
    }
}

TEST_F(FormatRecognition, XmlInADeclaredSingleByteEncodingReads) {
    // "café ©" in each encoding, and a character that lies elsewhere in each.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"ISO-8859-1", "caf\xE9 \xA9", "caf\xC3\xA9 \xC2\xA9"},
        {"latin1", "caf\xE9", "caf\xC3\xA9"},
        {"windows-1252", "\x80 caf\xE9", "\xE2\x82\xAC caf\xC3\xA9"},
        {"macintosh", "caf\x8E", "caf\xC3\xA9"},
        {"US-ASCII", "cafe", "cafe"},
    };
    for (const auto& [encoding, bytes, utf8] : cases) {
        // Here the encoding name stands in single quotes, which XML allows as well as double ones.
        const std::string document = "<?xml version=\"1.0\" encoding='" + encoding +
                                     "'?>\n<plist version=\"1.0\"><string>" + bytes +
                                     "</string></plist>";
        const ReadResult read = readPlist(document);
        ASSERT_TRUE(read.value) << encoding << ": " << read.description();
        EXPECT_EQ(difference(str(utf8).get(), read.value.get()), "") << encoding;
    }
}

TEST_F(FormatRecognition, TextThatCannotBeDecodedIsRefusedWithTheReason) {
    // In the second row the mark and "<" fill four bytes, which leaves "x" as half of a 16-bit
    // unit. The third puts 00 D8, the little-endian high surrogate D800, before a "<" that can't
    // complete it; its second part has no mark, as that belongs at the start. In the last, nothing
    // declares an encoding, so UTF-8 holds, where E9 needs two continuation bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><string>x</string>", "EBCDIC-US"},
        {"\xFF\xFE<\0x"s, "half a character"},
        {utf16("<string>", false, true) + "\x00\xD8"s + utf16("</string>", false, false),
         "unpaired surrogate"},
        {"<string>caf\xE9</string>", "Invalid UTF-8"},
    };
    for (const auto& [bytes, reason] : cases) {
        const ReadResult read = readPlist(bytes);
        EXPECT_FALSE(read.value) << reason;
        EXPECT_THAT(read.description(), testing::HasSubstr(reason));
    }
}

} // namespace
