// Old-style property-list text: what the reader accepts and refuses, and that what the writer
// prints reads back as the same value (strings stay strings in this form).
#include "DateText.h"
#include "OldStyleReader.h"
#include "OldStyleWriter.h"

#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <gmock/gmock.h>

namespace {

class OldStyleTextTest : public CFLiveObjectsTest {};

Owned<CFPropertyListRef> Read(const std::string& text) {
    defaults::OldStyleResult result = defaults::ReadOldStyle(text);
    EXPECT_TRUE(result.value) << text << ": " << result.error;
    return std::move(result.value);
}

TEST_F(OldStyleTextTest, StringsInEveryQuotingReadAsTheirText) {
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
        {"  /* comment */ word // trailing\n", "word"},
    };
    for (const auto& [input, expected] : cases) {
        const auto value = Read(input);
        ASSERT_EQ(CFGetTypeID(value.get()), CFStringGetTypeID()) << input;
        EXPECT_EQ(text(static_cast<CFStringRef>(value.get())), expected) << input;
    }
}

TEST_F(OldStyleTextTest, ContainersAndDataRead) {
    const auto value = Read("{ list = (1, (), {}, <00 FF>,); \"k\" = v; }");
    const auto dict = static_cast<CFDictionaryRef>(value.get());
    ASSERT_EQ(CFDictionaryGetCount(dict), 2);
    const auto list = static_cast<CFArrayRef>(CFDictionaryGetValue(dict, str("list").get()));
    ASSERT_EQ(CFArrayGetCount(list), 4);
    const auto data = static_cast<CFDataRef>(CFArrayGetValueAtIndex(list, 3));
    ASSERT_EQ(CFDataGetLength(data), 2);
    EXPECT_EQ(CFDataGetBytePtr(data)[1], 0xFF);
}

TEST_F(OldStyleTextTest, BrokenTextIsRefusedWithItsPlace) {
    for (const std::string text :
         {"", "{a = b", "{a = b}", "(a b)", "(a,", "<0>", "<zz>", "'open", "a b", "{a b;}",
          "\"\\ud800\"", "\"\\udc00\"", "/* open", "\xff"}) {
        const defaults::OldStyleResult result = defaults::ReadOldStyle(text);
        EXPECT_FALSE(result.value) << text;
        EXPECT_THAT(result.error, testing::HasSubstr("at character")) << text;
    }
}

TEST_F(OldStyleTextTest, DeepNestingIsRefused) {
    const std::string deep = std::string(600, '(') + std::string(600, ')');
    EXPECT_FALSE(defaults::ReadOldStyle(deep).value);
}

TEST_F(OldStyleTextTest, WrittenTextReadsBackTheSameStrings) {
    const std::string source =
        "{ plain = word; spaced = \"two words\"; quote = \"a \\\"b\\\" \\\\ c\"; control = "
        "\"\\U0001\\n\\t\"; empty = \"\"; nested = (x, { \"inner key\" = <0102>; }); }";
    const auto value = Read(source);
    const std::string written = defaults::WriteOldStyle(value.get());
    const auto again = Read(written);
    EXPECT_TRUE(CFEqual(value.get(), again.get())) << written;
    EXPECT_THAT(written, testing::HasSubstr("    plain = word;\n"));
    EXPECT_THAT(written, testing::HasSubstr("    spaced = \"two words\";\n"));
}

TEST_F(OldStyleTextTest, ScalarsPrintReadably) {
    const double real = 0.1;
    const Owned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberDoubleType, &real));
    EXPECT_EQ(defaults::WriteOldStyle(number.get()), "0.1");
    EXPECT_EQ(defaults::WriteOldStyle(num(-5).get()), "-5");
    const Owned<CFNumberRef> big(_CFNumberCreateWithUInt64(nullptr, 18446744073709551615ULL));
    EXPECT_EQ(defaults::WriteOldStyle(big.get()), "18446744073709551615");
    EXPECT_EQ(defaults::WriteOldStyle(kCFBooleanTrue), "1");
    const Owned<CFDateRef> date(CFDateCreate(nullptr, -0.5));
    EXPECT_EQ(defaults::WriteOldStyle(date.get()), "\"2000-12-31 23:59:59 +0000\"");
}

TEST_F(OldStyleTextTest, DatesReadInEachForm) {
    const std::vector<std::pair<const char*, double>> cases = {
        {"2001-01-01 00:00:00 +0000", 0}, {"2001-01-01", 0},
        {"2001-01-01T00:00:01Z", 1},      {"2001-01-01 01:00:00 +0100", 0},
        {"2000-12-31 23:00:00 -0100", 0}, {"1970-01-01 00:00:00 +0000", -978307200},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(defaults::ParseDate(text), std::optional<double>(seconds)) << text;
    }
    for (const char* bad : {"2001-1-1", "2001-02-29", "2001-01-01 24:00:00", "2001-01-01 00:00",
                            "2001-01-01 00:00:00 0000", "2001-01-01T00:00:00+", "tomorrow"}) {
        EXPECT_EQ(defaults::ParseDate(bad), std::nullopt) << bad;
    }
}

} // namespace
