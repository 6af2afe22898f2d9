/*
 * Checks how Core Foundation values turn into what a row shows: type name, text, Boolean state and
 * filter match. Tables pair values with expected texts, and scoped guards set the locale or time
 * zone, so a text is made under known settings. ShownValueText, the short form for a row, is held
 * against two other results: the bound that ShownValueTextBound promises for it without making the
 * text, and the shown line of the full text from GetDisplayValue.
 */
#include "CFLiveObjects.h"
#include "../framework/ScopedEnvironment.h"
#include "../framework/ScopedTimeZone.h"

#include "corefoundation/CoreFoundation.h"
#include "framework/ShownLine.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFOwned.h"
#include "valuelist/ValueDisplay.h"
#include "valuelist/ValueFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace CoreFoundation;
using CFTypePtr = std::shared_ptr<CFType>;

// Makes bytes that count up from 1, so the hex text reveals which ones are shown: Data(5) reads
// 01020304 05. The count wraps to 0 at the 256th byte, which matters just for the longest sample.
CFTypePtr Data(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        bytes.push_back(static_cast<char>(i + 1));
    }
    return std::make_shared<CFData>(framework::MemoryBlock::FromString(bytes));
}

class ValueDisplayTest : public CFLiveObjectsTest {
protected:
    // Runs once, before the suite's first test. It formats 1.5 since a fraction's text depends on
    // the locale, as "1.5" and "1,5" below show.
    static void SetUpTestSuite() {
        // The locale's number formatter and the null and Boolean singletons are made on first use.
        (void)NumberText(MakeCFNumber(1.5)->Reference());
    }
    const ValueFilter noFilter;
};

TEST_F(ValueDisplayTest, EveryKindOfValueShowsItsTypeAndTextInEachLocale) {
    const ScopedTimeZone utc("UTC");
    struct Case {
        CFTypePtr value;
        const char* typeName;
        const char* c;
        const char* german;
    };
    // Whole reals print as integers while they fit 64 bits; others keep up to 13 significant
    // digits, so 1e11 + 0.5 becomes 1.000000000005e11. Small values change to an exponent between
    // 0.00011 and 0.00005. Data of 32 bytes is shown in full, but 33 bytes give six groups of
    // four, an ellipsis and the total. A Boolean has an empty text because its state travels in
    // boolValue, and an unknown type has neither a name of its own nor a text.
    const Case cases[] = {
        {MakeCFString("a text"), "String", "a text", "a text"},
        {MakeCFBoolean(true), "Boolean", "", ""},
        {MakeCFNumber(std::int64_t{42}), "Number", "42", "42"},
        {MakeCFNumber(std::int64_t{-7}), "Number", "-7", "-7"},
        {MakeCFNumber(3.0), "Number", "3", "3"},
        {MakeCFNumber(1e15), "Number", "1000000000000000", "1000000000000000"},
        {MakeCFNumber(1.5), "Number", "1.5", "1,5"},
        {MakeCFNumber(-2.5), "Number", "-2.5", "-2,5"},
        {MakeCFNumber(0.00011), "Number", "0.00011", "0,00011"},
        {MakeCFNumber(1e11 + 0.5), "Number", "1.000000000005e11", "1,000000000005e11"},
        {MakeCFNumber(0.00005), "Number", "5e-5", "5e-5"},
        {MakeCFNumber(std::numeric_limits<std::int64_t>::max()), "Number", "9223372036854775807",
         "9223372036854775807"},
        {MakeCFNumber(std::numeric_limits<std::int64_t>::min()), "Number", "-9223372036854775808",
         "-9223372036854775808"},
        // A real 2^63 is whole, but no 64-bit integer holds it.
        {MakeCFNumber(0x1p63), "Number", "9.223372036855e18", "9,223372036855e18"},
        {MakeCFNumber(-0x1p63), "Number", "-9223372036854775808", "-9223372036854775808"},
        {std::make_shared<CFDate>(framework::Date::FromComponents(2024, 3, 5, 14, 30, 0, 0)),
         "Date", "2024-03-05 14:30:00", "2024-03-05 14:30:00"},
        {Data(0), "Data", "<>", "<>"},
        {Data(4), "Data", "<01020304>", "<01020304>"},
        {Data(5), "Data", "<01020304 05>", "<01020304 05>"},
        {Data(32), "Data",
         "<01020304 05060708 090A0B0C 0D0E0F10 11121314 15161718 191A1B1C 1D1E1F20>",
         "<01020304 05060708 090A0B0C 0D0E0F10 11121314 15161718 191A1B1C 1D1E1F20>"},
        {Data(33), "Data",
         "<01020304 05060708 090A0B0C 0D0E0F10 11121314 15161718 \u2026 (33 bytes total)>",
         "<01020304 05060708 090A0B0C 0D0E0F10 11121314 15161718 \u2026 (33 bytes total)>"},
        {std::make_shared<CFNull>(nullptr, false), "-unknown-", "", ""},
    };
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // Lives for one pass of the outer loop, so the same values are formatted afresh under the
        // next locale. Just the decimal separator may differ between the two columns.
        const ScopedEnvironment environment("LC_ALL", locale);
        for (const Case& c : cases) {
            const DisplayValue shown = GetDisplayValue(c.value->Reference(), noFilter);
            EXPECT_EQ(shown.typeName, c.typeName) << c.c;
            // The locale is a C string, so it is wrapped in std::string to compare its characters,
            // not its address.
            EXPECT_EQ(shown.text, std::string(locale) == "C" ? c.c : c.german)
                << c.value->Description() << " in " << locale;
            // A filter built without text matches nothing, not everything.
            EXPECT_FALSE(shown.matches);
        }
    }
    EXPECT_TRUE(GetDisplayValue(MakeCFBoolean(true)->Reference(), noFilter).boolValue);
    EXPECT_FALSE(GetDisplayValue(MakeCFBoolean(false)->Reference(), noFilter).boolValue);
}

// The code points of a UTF-8 text.
std::u32string CodePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the sequence length: below 0xC0 one byte, from 0xC0 two, from 0xE0
        // three, from 0xF0 four.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The mask keeps the payload bits of the lead byte. For the ellipsis, bytes E2 80 A6, the
        // length is 3, the mask 0x0F and the start value 2; two continuation bytes of six bits
        // then give 0x2026.
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second condition stops at the end of the text when a sequence is cut short.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

TEST_F(ValueDisplayTest, ABoundOfAShownTextHoldsItsEveryCharacterInEveryZoneAndLocale) {
    // Takes raw seconds, so it can also make dates that no calendar fields describe, such as NaN
    // or infinity.
    const auto dateAt = [](double seconds) -> CFTypePtr {
        return std::make_shared<CFDate>(seconds);
    };
    // Uses the last second of a year, so that a zone further ahead can carry the date into the
    // next one; for 9999 that means a fifth digit.
    const auto dateOf = [](int year) -> CFTypePtr {
        return std::make_shared<CFDate>(
            framework::Date::FromComponents(year, 12, 31, 23, 59, 59, 0));
    };
    // An integer stored in 8 bits, made directly through Core Foundation. CFNumberCreate hands its
    // reference to the caller, so Owned holds it; being declared before the array, it also
    // outlives the wrapper made from it there.
    const cf::Owned<CFNumberRef> small([] {
        const std::int8_t value = -128;
        return CFNumberCreate(nullptr, kCFNumberSInt8Type, &value);
    }());
    // Samples sit where a text's length jumps: 9 to 10 adds a digit, the 64-bit minimum needs 20
    // characters with its sign, and 33 bytes bring in the ellipsis.
    const CFTypePtr bounded[] = {
        MakeCFNumber(std::int64_t{0}),
        MakeCFNumber(std::int64_t{9}),
        MakeCFNumber(std::int64_t{10}),
        MakeCFNumber(std::int64_t{-10}),
        MakeCFNumber(std::numeric_limits<std::int64_t>::max()),
        MakeCFNumber(std::numeric_limits<std::int64_t>::min()),
        std::make_shared<CFNumber>(small.get(), false),
        dateOf(2024),
        dateOf(1),
        dateOf(9999),
        dateOf(-50),
        dateOf(12345),
        dateAt(0),
        dateAt(-1e12),
        dateAt(1e12),
        dateAt(-1e14),
        Data(0),
        Data(1),
        Data(5),
        Data(32),
        Data(33),
        Data(123456),
    };
    // The two Pacific zones lie at opposite ends, 14 hours ahead of UTC and 11 behind, so one
    // instant can fall on different days and years.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        const ScopedTimeZone timeZone(zone);
        for (const char* locale : {"C", "de_DE.UTF-8"}) {
            const ScopedEnvironment environment("LC_ALL", locale);
            for (const CFTypePtr& value : bounded) {
                const std::string text = ShownValueText(value->Reference());
                const std::optional<ShownTextBound> bound = ShownValueTextBound(value->Reference());
                ASSERT_TRUE(bound) << text;
                const std::u32string points = CodePoints(text);
                // The bound must hold and also be tight. Data(5) shows as "<01020304 05>", 13
                // characters, so 13 to 15 passes; a huge constant would satisfy the first check
                // but not the second.
                EXPECT_LE(points.size(), bound->length) << text << " in " << zone;
                EXPECT_LE(bound->length, points.size() + 2) << text << ": a bound that helps";
                for (const char32_t point : points) {
                    // The list of characters is compared for ASCII alone. The ellipsis is the one
                    // character beyond it that may appear, and then the bound has to announce it.
                    const bool listed =
                        point < 0x80 &&
                        bound->characters.find(static_cast<char>(point)) != std::string_view::npos;
                    EXPECT_TRUE(listed || (bound->ellipsis && point == U'\u2026'))
                        << text << " in " << zone << " and " << locale;
                }
            }
        }
    }
    // Texts that only their making tells.
    for (const CFTypePtr& value : {CFTypePtr(MakeCFString("text")), CFTypePtr(MakeCFNumber(1.5)),
                                   CFTypePtr(MakeCFNumber(3.0)), CFTypePtr(MakeCFBoolean(true)),
                                   dateAt(std::nan("")), dateAt(HUGE_VAL), dateAt(1e300)}) {
        // No bound is given here, and callers must cope with that. A real has none even when
        // whole: 3.0 is refused while the integer 0 above is not. Likewise a date of -1e14 seconds
        // has a bound, but 1e300 has none.
        EXPECT_FALSE(ShownValueTextBound(value->Reference())) << value->Description();
    }
}

TEST_F(ValueDisplayTest, NotANumberAndInfinitiesShowInTheLocalesForm) {
    for (const double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        const std::string text = NumberText(MakeCFNumber(value)->Reference());
        // The wording for these values is left to the locale, so the check is just that no digit
        // appears, as one would after a conversion to an integer.
        EXPECT_EQ(text.find_first_of("0123456789"), std::string::npos)
            << text << ": no digits of a made-up integer";
    }
}

TEST_F(ValueDisplayTest, ArrayLabelsArePaddedToTheDigitsOfTheLastIndex) {
    struct Case {
        std::int64_t count, index;
        const char* label;
    };
    // The width comes from the last index, not the count: 10 elements end at 9 and need one digit,
    // 11 end at 10 and need two. Padding stops at five digits, so with 200000 elements index 0 is
    // "Item 00000" although the last index has six; longer indexes are written in full.
    const Case cases[] = {
        {1, 0, "Item 0"},
        {10, 0, "Item 0"},
        {10, 9, "Item 9"},
        {11, 0, "Item 00"},
        {11, 10, "Item 10"},
        {1001, 0, "Item 0000"},
        {1001, 1000, "Item 1000"},
        {200000, 0, "Item 00000"},
        {200000, 99999, "Item 99999"},
        {200000, 100000, "Item 100000"},
        {200000, 199999, "Item 199999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArrayLabel(c.index, c.count), c.label) << c.count << " elements";
    }
    EXPECT_EQ(ItemCountString(0), "(0 items)");
    EXPECT_EQ(ItemCountString(1), "(1 item)");
    EXPECT_EQ(ItemCountString(2), "(2 items)");
}

TEST_F(ValueDisplayTest, FilterMatchesTextIgnoringCaseBooleansAsWordsAndDataByBytesOrHex) {
    const auto bytes = std::make_shared<CFData>(
        framework::MemoryBlock::FromString(std::string("\x01\x02\x03\x04\x05xABx", 9)));
    struct Case {
        const char* filter;
        CFTypePtr value;
        bool matches;
    };
    // The sample bytes read "01020304 05784142 78" in hex, which is why "04 05" matches across the
    // gap and "0405" does not. "ab" is nowhere in that hex text and matches through the bytes xABx
    // taken as text. Booleans need the whole word, so "ye" fails.
    const Case cases[] = {
        {"EXT", MakeCFString("a text"), true},
        {"", MakeCFString("a text"), false},
        {" text", MakeCFString("a text"), true},
        {"text ", MakeCFString("a text"), false}, // blanks count
        {"yes", MakeCFBoolean(true), true},
        {"TRUE", MakeCFBoolean(true), true},
        {"no", MakeCFBoolean(false), true},
        {"false", MakeCFBoolean(false), true},
        {"yes", MakeCFBoolean(false), false},
        {"ye", MakeCFBoolean(true), false},
        {"1.5", MakeCFNumber(1.5), true},
        {"0102", bytes, true},
        {"04 05", bytes, true},
        {"0405", bytes, false}, // the groups are apart
        {"ab", bytes, true},    // the bytes taken as text
        {"7841", bytes, true},  // ... and their hex text ignoring case
    };
    for (const Case& c : cases) {
        const ValueFilter filter(c.filter);
        EXPECT_EQ(GetDisplayValue(c.value->Reference(), filter).matches, c.matches)
            << '"' << c.filter << "\" on " << c.value->Description();
    }
}

TEST_F(ValueDisplayTest, HexStringGroupsFourBytes) {
    EXPECT_EQ(HexString(""), "");
    // The length is given explicitly because the first byte is zero and would end a C string at
    // once.
    EXPECT_EQ(HexString(std::string("\x00\xff\x10", 3)), "00FF10");
    // Nine bytes make two full groups and one of a single byte, with no blank after the last.
    EXPECT_EQ(HexString("ABCDEFGHI"), "41424344 45464748 49");
}

TEST_F(ValueDisplayTest, ARowShowsOfAStringWhatItShowsOfItsWholeText) {
    // Read from the string's first units only, the shown line is the one of the whole text,
    // wherever a character of two units or an unpaired surrogate falls.
    const auto units = [](const std::u16string& text) -> CFTypePtr {
        return CFType::NewObject(
            CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(text.data()),
                                         static_cast<CFIndex>(text.size())),
            true, kImmutable);
    };
    const auto repeated = [](const std::u16string& piece, std::size_t times) {
        std::u16string text;
        for (std::size_t i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    };
    const std::size_t shown = framework::kShownCharacters;
    // Lengths lie on both sides of the limit. An emoji takes two units, so counting units and
    // counting characters give different ends, and the leading "a" shifts each pair by one unit so
    // that a cut at an even offset would split one.
    const CFTypePtr strings[] = {
        MakeCFString(""),
        MakeCFString("two\nlines"),
        MakeCFString(std::string(shown, 'a')),
        MakeCFString(std::string(shown + 1, 'a')),
        MakeCFString(std::string(100000, 'a')),
        units(repeated(u"\u00E9", shown + 1)),
        units(repeated(u"\U0001F600", shown + 1)),
        units(std::u16string(u"a").append(repeated(u"\U0001F600", shown + 1))),
        units(repeated(u"b", 2 * shown + 1).append(u"\U0001F600")),
        units(repeated(u"\xD800", shown + 5)),
    };
    for (const CFTypePtr& value : strings) {
        const std::string whole = GetDisplayValue(value->Reference(), noFilter).text;
        // The expected text is made the long way, from the full string, so the shortcut of reading
        // just the first units has to give the same line.
        EXPECT_EQ(ShownValueText(value->Reference()), framework::ShownLine(whole))
            << whole.size() << " bytes";
    }
    EXPECT_EQ(ShownValueText(MakeCFNumber(std::int64_t{42})->Reference()), "42");
}

} // namespace
