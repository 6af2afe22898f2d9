/*
 * Checks the conversions behind the hex editor's clipboard and typing: bytes to hex digits and
 * back, the clipboard flavour with its length prefix, and Latin-1 to and from UTF-8. They refuse
 * bad input in different ways. ConvertTextToBinary gives an empty string, just as for empty text,
 * while DecodeHexData and Utf8ToLatin1 return a result that tests false, which keeps a failure
 * apart from empty data.
 */
#include "hexedit/HexEditCanvasStatics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace hexedit::HexEditCanvasStatics;
using namespace std::string_literals;

TEST(HexTextTest, DataToHexGivesTwoUppercaseDigitsPerByte) {
    EXPECT_EQ(DataToHex("\x00\x0F\xA0"s), "000FA0");
    EXPECT_EQ(DataToHex("\x01\xAB\xFF"s), "01ABFF");
    EXPECT_EQ(DataToHex(""), "");
}

struct HexCase {
    std::string text;
    std::string bytes;
};

class ConvertTextToBinaryTest : public testing::TestWithParam<HexCase> {};

TEST_P(ConvertTextToBinaryTest, GivesTheBytesOrNothing) {
    EXPECT_EQ(ConvertTextToBinary(GetParam().text), GetParam().bytes);
}

// White space is dropped before the digits are paired, so A B is the single byte AB. An odd count
// or a foreign character voids the whole text, not just its tail: 0a1 gives nothing rather than
// 0A.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertTextToBinaryTest,
                         testing::Values(HexCase{"", ""}, HexCase{" \t\n", ""},
                                         HexCase{"0a1B", "\x0A\x1B"s},
                                         HexCase{"de ad\tBE\nef", "\xDE\xAD\xBE\xEF"s},
                                         HexCase{"A B", "\xAB"s}, HexCase{"0a1", ""},
                                         HexCase{"ABC", ""}, HexCase{"0g", ""}, HexCase{"0x12", ""},
                                         HexCase{"00", "\x00"s}));

TEST(HexTextTest, PastedTextCountsAsHexOnlyWithDigitsAndWhiteSpace) {
    EXPECT_TRUE(LooksLikeHexText("DE AD BE EF"));
    EXPECT_TRUE(LooksLikeHexText("de\tad\r\n"));
    EXPECT_FALSE(LooksLikeHexText("Hello"));
    EXPECT_FALSE(LooksLikeHexText("0x12"));
    EXPECT_FALSE(LooksLikeHexText("\xE9"));
}

TEST(HexFlavourTest, CarriesALittleEndianLengthThenTheBytes) {
    EXPECT_EQ(EncodeHexData("\x00\xFF\x41"s), "\x03\x00\x00\x00\x00\xFF\x41"s);
    EXPECT_EQ(EncodeHexData(""), std::string(4, '\0'));
    const std::string big(300, 'x');
    // 300 is 12C in hex, stored low byte first as 2C 01 00 00.
    EXPECT_EQ(EncodeHexData(big).substr(0, 4), "\x2C\x01\x00\x00"s);
}

TEST(HexFlavourTest, ReadsBackWhatWasWrittenAndIgnoresTrailingBytes) {
    EXPECT_EQ(DecodeHexData(EncodeHexData("\x00\xFF\x41"s)), "\x00\xFF\x41"s);
    // A length of zero is a valid, empty flavour, not a missing one.
    EXPECT_EQ(DecodeHexData(std::string(4, '\0')), "");
    EXPECT_EQ(DecodeHexData("\x02\x00\x00\x00"
                            "ABCD"s),
              "AB");
}

TEST(HexFlavourTest, MalformedFlavourIsAbsent) {
    EXPECT_FALSE(DecodeHexData(""));
    EXPECT_FALSE(DecodeHexData("\x01\x00\x00"s));
    EXPECT_FALSE(DecodeHexData("\x0A\x00\x00\x00"
                               "ABC"s))
        << "length beyond the data";
    // FF FF FF FF is -1 as a signed 32-bit length, which has to be turned down before it serves as
    // a size.
    EXPECT_FALSE(DecodeHexData("\xFF\xFF\xFF\xFF"
                               "ABC"s))
        << "negative length";
    EXPECT_FALSE(DecodeHexData("\x00\x00\x00\x80"s)) << "most negative length";
}

TEST(Latin1Test, EachCharacterBelowU0100IsOneByte) {
    EXPECT_EQ(Utf8ToLatin1("abc"), "abc");
    EXPECT_EQ(Utf8ToLatin1("\xC3\xA9\xC2\xA0"), "\xE9\xA0"s);
    EXPECT_FALSE(Utf8ToLatin1("\xE2\x82\xAC")) << "the euro sign has no Latin-1 byte";
    EXPECT_FALSE(Utf8ToLatin1("\xC3")) << "truncated sequence";
    EXPECT_EQ(Latin1ToUtf8("\xE9\x00z"s), "\xC3\xA9\x00z"s);
    // All 256 byte values have to survive the trip to UTF-8 and back, zero included.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
}

TEST(Latin1Test, FirstCharacterCodeDecodesUtf8) {
    EXPECT_EQ(FirstCharacterCode(""), 0U);
    EXPECT_EQ(FirstCharacterCode("\x1B"), 27U);
    // Only the first character counts: C3 A9 decodes to E9, and the x behind it is ignored.
    EXPECT_EQ(FirstCharacterCode("\xC3\xA9x"), 0xE9U);
    EXPECT_EQ(FirstCharacterCode("\xE2\x82\xAC"), 0x20ACU);
}

} // namespace
