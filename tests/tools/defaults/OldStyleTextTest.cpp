// Old-style property-list text as `defaults read` prints it: what the writer prints reads back
// through the codec as the same value (strings stay strings in this form), and dates in each form.
#include "DateText.h"
#include "OldStyleWriter.h"

#include "CFLiveObjects.h"
#include "CFTestSupport.h"

#include <gmock/gmock.h>

namespace {

// Turns old-style text into property-list values, prints values with WriteOldStyle and parses
// dates with ParseDate, comparing each result with a literal. Read is the way in from text and
// fails the running test when the codec rejects the text or detects another format. The round trip
// calls it twice, first on a literal source and then on what the writer made of the value.
class OldStyleTextTest : public CFLiveObjectsTest {};

Owned<CFPropertyListRef> Read(const std::string& text) {
    const Owned<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                             static_cast<CFIndex>(text.size())));
    CFPropertyListFormat format = 0;
    Owned<CFPropertyListRef> value(
        CFPropertyListCreateWithData(nullptr, data.get(), 0, &format, nullptr));
    // EXPECT is used because ASSERT needs a void function; after a failure the caller still gets
    // the null value.
    EXPECT_TRUE(value) << text;
    EXPECT_EQ(format, kCFPropertyListOpenStepFormat) << text;
    return value;
}

TEST_F(OldStyleTextTest, WrittenTextReadsBackTheSameStrings) {
    const std::string source =
        "{ plain = word; spaced = \"two words\"; quote = \"a \\\"b\\\" \\\\ c\"; control = "
        "\"\\U0001\\n\\t\"; empty = \"\"; nested = (x, { \"inner key\" = <0102>; }); }";
    const auto value = Read(source);
    const std::string written = defaults::WriteOldStyle(value.get());
    const auto again = Read(written);
    EXPECT_TRUE(CFEqual(value.get(), again.get())) << written;
    // Equality would hold for any valid quoting and layout, so these two lines pin them: four
    // spaces of indent, and quotes only where the text needs them.
    EXPECT_THAT(written, testing::HasSubstr("    plain = word;\n"));
    EXPECT_THAT(written, testing::HasSubstr("    spaced = \"two words\";\n"));
}

TEST_F(OldStyleTextTest, ScalarsPrintReadably) {
    const double real = 0.1;
    const Owned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberDoubleType, &real));
    EXPECT_EQ(defaults::WriteOldStyle(number.get()), "0.1");
    EXPECT_EQ(defaults::WriteOldStyle(num(-5).get()), "-5");
    // This is 2^64 - 1, which a signed 64-bit number cannot hold; printed through one it would
    // come out as -1.
    const Owned<CFNumberRef> big(_CFNumberCreateWithUInt64(nullptr, 18446744073709551615ULL));
    EXPECT_EQ(defaults::WriteOldStyle(big.get()), "18446744073709551615");
    EXPECT_EQ(defaults::WriteOldStyle(kCFBooleanTrue), "1");
    // Half a second before the reference date of 2001-01-01 must round down to 23:59:59; cutting
    // toward zero would print midnight of the next day.
    const Owned<CFDateRef> date(CFDateCreate(nullptr, -0.5));
    EXPECT_EQ(defaults::WriteOldStyle(date.get()), "\"2000-12-31 23:59:59 +0000\"");
}

TEST_F(OldStyleTextTest, DatesReadInEachForm) {
    // Seconds count from 2001-01-01 00:00:00 UTC, so 01:00:00 at +0100 is 0, and 1970 lies 11323
    // days of 86400 seconds earlier, at -978307200.
    const std::vector<std::pair<const char*, double>> cases = {
        {"2001-01-01 00:00:00 +0000", 0}, {"2001-01-01", 0},
        {"2001-01-01T00:00:01Z", 1},      {"2001-01-01 01:00:00 +0100", 0},
        {"2000-12-31 23:00:00 -0100", 0}, {"1970-01-01 00:00:00 +0000", -978307200},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(defaults::ParseDate(text), std::optional<double>(seconds)) << text;
    }
    // In order: one-digit month and day, 29 February outside a leap year, hour 24, no seconds, a
    // zone without sign, a sign without digits, and a word.
    for (const char* bad : {"2001-1-1", "2001-02-29", "2001-01-01 24:00:00", "2001-01-01 00:00",
                            "2001-01-01 00:00:00 0000", "2001-01-01T00:00:00+", "tomorrow"}) {
        EXPECT_EQ(defaults::ParseDate(bad), std::nullopt) << bad;
    }
}

} // namespace
