// Reading back number and date texts, and making keys unique.
#include "CFLiveObjects.h"
#include "../framework/ScopedEnvironment.h"
#include "../framework/ScopedTimeZone.h"

#include "corefoundation/CoreFoundation.h"
#include "framework/TextTrim.h"
#include "valuelist/TypedValueText.h"
#include "valuelist/UniqueKey.h"
#include "valuelist/ValueDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace CoreFoundation;

// Texts are read back through ParseNumberText and ParseDateText and compared with what the list
// shows for the same value, so display and input are held to one format. Number cases set LC_ALL
// first and then ask CurrentNumberSeparators, which passes the separators of that locale to the
// parser. Date cases run in a fixed time zone because one of them depends on a clock change. The
// refusal functions are run beside the parsers and have to agree with them on each text. UniqueKey
// is tested apart, against a set of keys already taken.
class ValueTextTest : public CFLiveObjectsTest {
protected:
    // A number is formatted once before the first test, so whatever NumberText sets up on first
    // use exists before any test body runs.
    static void SetUpTestSuite() { (void)NumberText(MakeCFNumber(1.5)->Reference()); }
};

// A refused text is checked for refusal only; the flag and value in its row are fillers. An
// accepted one must also be classified as integer or real and give exactly the expected double.
TEST_F(ValueTextTest, NumbersReadBackOnlyInTheFormTheListShowsThemInTheLocale) {
    struct Case {
        const char* locale;
        const char* text;
        bool accepted;
        bool integer;
        double value;
    };
    // Grouping is what separates many of these rows. In de_DE the point groups, so "1.500" is the
    // integer 1500, while "12,34" in en_US is refused because only two digits follow the comma.
    // 9223372036854775808 is one above the largest 64-bit integer and so is accepted as a real,
    // and 1e400 is beyond a double and refused.
    const Case cases[] = {
        {"C", "42", true, true, 42},
        {"C", " -7 ", true, true, -7},
        {"C", "+3", true, true, 3},
        {"C", "2.5", true, false, 2.5},
        {"C", "1e30", true, false, 1e30},
        {"C", "5e-5", true, false, 5e-5},
        {"C", ".5", true, false, 0.5},
        {"C", "1,234", false, false, 0}, // the C locale shows no grouping
        {"en_US.UTF-8", "1,234", true, true, 1234},
        {"en_US.UTF-8", "1,234.5", true, false, 1234.5},
        {"en_US.UTF-8", "12,34", false, false, 0},
        {"en_US.UTF-8", "1,5", false, false, 0},
        {"de_DE.UTF-8", "12.345,5", true, false, 12345.5},
        {"de_DE.UTF-8", "1,5", true, false, 1.5},
        {"de_DE.UTF-8", "1.5", false, false, 0}, // no group of three: not one and a half
        {"de_DE.UTF-8", "1.500", true, true, 1500},
        {"de_DE.UTF-8", "1,000000000005e11", true, false, 1.000000000005e11},
        {"fr_FR.UTF-8", "1 234,5", true, false, 1234.5},
        {"C", "9223372036854775807", true, true, 9223372036854775807.0},
        {"C", "-9223372036854775808", true, true, -9223372036854775808.0},
        {"C", "9223372036854775808", true, false, 9223372036854775808.0},
        {"C", "", false, false, 0},
        {"C", "-", false, false, 0},
        {"C", "12abc", false, false, 0},
        {"C", "abc", false, false, 0},
        {"C", "1e", false, false, 0},
        {"C", "1e400", false, false, 0},
        {"C", "0x10", false, false, 0},
        {"C", "1 2", false, false, 0},
    };
    for (const Case& c : cases) {
        // This has to come before CurrentNumberSeparators is called, or the text would be read
        // with the separators of another locale.
        const ScopedEnvironment environment("LC_ALL", c.locale);
        const auto number = ParseNumberText(c.text, CurrentNumberSeparators());
        ASSERT_EQ(number.has_value(), c.accepted) << c.text << " in " << c.locale;
        if (number) {
            EXPECT_EQ(number->integer, c.integer) << c.text << " in " << c.locale;
            EXPECT_EQ(number->realValue, c.value) << c.text << " in " << c.locale;
        }
    }
    // The table compares doubles, and a double rounds this number up to 9223372036854775808. The
    // integer member is therefore checked on its own, where a lost low digit would show.
    const auto max = ParseNumberText("9223372036854775807", {});
    EXPECT_EQ(max->integerValue, std::numeric_limits<std::int64_t>::max()) << "all 64 bits";
    // NaN is unequal even to itself, so a comparison of values could not pass here.
    EXPECT_TRUE(std::isnan(ParseNumberText("NaN", {})->realValue));
    EXPECT_EQ(ParseNumberText("-\u221E", {})->realValue, -HUGE_VAL);
}

// Texts are compared, not numbers: a text showing fewer digits than the number holds still passes,
// provided that reading and showing it again changes nothing.
TEST_F(ValueTextTest, EveryNumberTextTheListShowsReadsBackToTheSameText) {
    // The smallest 64-bit integer is included because it has no positive counterpart: reading its
    // digits first and negating afterwards would overflow.
    const std::shared_ptr<CFNumber> numbers[] = {
        MakeCFNumber(std::int64_t{0}),
        MakeCFNumber(std::int64_t{-12345678901}),
        MakeCFNumber(1.5),
        MakeCFNumber(-2.25),
        MakeCFNumber(1234567.125),
        MakeCFNumber(0.00011),
        MakeCFNumber(0.00005),
        MakeCFNumber(1e11 + 0.5),
        MakeCFNumber(-3.5e-7),
        MakeCFNumber(6.02214076e23),
        MakeCFNumber(HUGE_VAL),
        MakeCFNumber(std::numeric_limits<std::int64_t>::min()),
    };
    for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        const ScopedEnvironment environment("LC_ALL", locale);
        for (const auto& number : numbers) {
            const std::string shown = NumberText(number->Reference());
            const auto read = ParseNumberText(shown, CurrentNumberSeparators());
            ASSERT_TRUE(read) << shown << " in " << locale;
            // The integer flag decides which member is used, so that a whole number is shown again
            // as an integer and not by way of a double.
            const auto again =
                read->integer ? MakeCFNumber(read->integerValue) : MakeCFNumber(read->realValue);
            EXPECT_EQ(NumberText(again->Reference()), shown) << locale;
        }
    }
}

// The form is fixed down to the seconds, but blanks around it are allowed and the year may have
// more than four digits. The calendar is checked too: 29 February is accepted in 2024 and refused
// in 2023. Berlin clocks went from 02:00 to 03:00 on 2024-03-31, so 02:30 did not exist there.
TEST_F(ValueTextTest, DatesReadBackOnlyInTheFormTheListShows) {
    const ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"2024-03-05 14:30:00", true},
        {" 2024-03-05 14:30:00 ", true},
        {"0001-01-01 00:00:00", true},
        {"12345-06-07 08:09:10", true},
        {"2024-02-29 12:00:00", true},
        {"2023-02-29 12:00:00", false},
        {"2024-13-01 00:00:00", false},
        {"2024-03-05 24:00:00", false},
        {"2024-03-05 14:30", false},
        {"2024-03-05", false},
        {"2024-03-05T14:30:00", false},
        {"2024-03-05 14:30:00Z", false},
        {"24-03-05 14:30:00", false},
        {"yesterday", false},
        {"", false},
        {"2024-03-31 02:30:00", false}, // skipped by the clock
    };
    for (const Case& c : cases) {
        const auto date = ParseDateText(c.text);
        EXPECT_EQ(date.has_value(), c.accepted) << c.text;
        if (date) {
            EXPECT_EQ(date->SQLDateTime(), std::string(framework::Trim(c.text)));
        }
    }
    // Month, day, hour, minute and second have one digit each, so this passes only if the shown
    // text has the zero padding that the parser expects.
    const auto shown = framework::Variant(framework::Date(2024, 7, 1, 9, 5, 7)).StringValue();
    EXPECT_EQ(ParseDateText(shown)->SQLDateTime(), shown);
}

TEST_F(ValueTextTest, ARefusedNumberOrDateSaysWhyAndNamesTheText) {
    const ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        const char* locale;
        bool number;
        const char* text;
        const char* reason; // "" for a text that reads
    };
    // The same kind of mistake gets two messages: "1.5" in de_DE is told the decimal separator,
    // "1,5" in the C locale is not. 1e309 is well formed but above the largest double, about
    // 1.8e308, so it is called out of range. A text with a line break is quoted up to the break,
    // followed by an ellipsis.
    const Case cases[] = {
        {"C", true, "42", ""},
        {"C", true, "abc", "Not a number: \"abc\""},
        {"C", true, "", "Not a number: \"\""},
        {"C", true, "1e309", "Out of range for a number: \"1e309\""},
        {"C", true, "-1e309", "Out of range for a number: \"-1e309\""},
        {"de_DE.UTF-8", true, "1.5", "Not a number here: \"1.5\" (the decimal separator is \",\")"},
        {"de_DE.UTF-8", true, "1,5", ""},
        {"C", true, "1,5", "Not a number: \"1,5\""},
        {"C", true, "12\nabc", "Not a number: \"12…\""},
        {"C", false, "2024-02-29 12:00:00", ""},
        {"C", false, "2024-02-30 12:00:00", "No such date: \"2024-02-30 12:00:00\""},
        {"C", false, "2024-03-05 24:00:00", "No such date: \"2024-03-05 24:00:00\""},
        {"C", false, "tomorrow", "Not a date: \"tomorrow\" (write YYYY-MM-DD HH:MM:SS)"},
        {"C", false, "2024-03-31 02:30:00",
         "No such local time: \"2024-03-31 02:30:00\" (the clock skips it here)"},
    };
    for (const Case& c : cases) {
        const ScopedEnvironment environment("LC_ALL", c.locale);
        const std::string reason = c.number ? NumberTextRefusal(c.text, CurrentNumberSeparators())
                                            : DateTextRefusal(c.text);
        EXPECT_EQ(reason, c.reason) << c.text << " in " << c.locale;
        const bool reads = c.number ? ParseNumberText(c.text, CurrentNumberSeparators()).has_value()
                                    : ParseDateText(c.text).has_value();
        EXPECT_EQ(reads, reason.empty()) << "a reason exactly for what is refused: " << c.text;
    }
}

// A free key is returned as it is, even with blanks around it, but a key of blanks alone counts as
// empty. A taken key that ends in " - " and a plain positive integer counts on from there: "x - 7"
// gives "x - 8". Any other ending, such as 07, 0 or -3, gets a new " - 2". 9007199254740993 does
// not fit a double exactly, so counting has to be done in integers, and the largest 64-bit integer
// cannot be raised and gets " - 2" as well.
TEST_F(ValueTextTest, UniqueKeysCountUpWithIntegersAndAlwaysEnd) {
    struct Case {
        std::set<std::string> taken;
        const char* wanted;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "", "New item"},
        {{}, "  ", "New item"},
        {{}, " a ", " a "},
        {{"New item"}, "", "New item - 2"},
        {{"New item", "New item - 2"}, "", "New item - 3"},
        {{"x - 7"}, "x - 7", "x - 8"},
        {{"x - 07"}, "x - 07", "x - 07 - 2"},
        {{"x - 0"}, "x - 0", "x - 0 - 2"},
        {{"x - word"}, "x - word", "x - word - 2"},
        {{"x - -3"}, "x - -3", "x - -3 - 2"},
        {{"x - 9007199254740993"}, "x - 9007199254740993", "x - 9007199254740994"},
        {{"x - 123456789012345678901234567890"},
         "x - 123456789012345678901234567890",
         "x - 123456789012345678901234567890 - 2"},
        {{"x - 9223372036854775807"}, "x - 9223372036854775807", "x - 9223372036854775807 - 2"},
        {{"Key"}, "key", "key"},
        {{"a - 1 - 2"}, "a - 1 - 2", "a - 1 - 3"},
    };
    for (const Case& c : cases) {
        // The predicate is asked about one candidate after another. With "New item" and "New item
        // - 2" taken, an empty wish passes over both and ends at "New item - 3".
        EXPECT_EQ(
            UniqueKey([&](const std::string& key) { return c.taken.count(key) > 0; }, c.wanted),
            c.expected)
            << c.wanted;
    }
}

} // namespace
