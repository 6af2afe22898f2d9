/*
 * Checks how text is cut down to a single bounded line, with an ellipsis marking whatever was left
 * out. A table pairs each text with its expected form, and every row is tested three ways: the
 * shown line, the byte length of the prefix it keeps, and showing the result again, which must
 * change nothing.
 */
#include "framework/ShownLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using framework::kShownCharacters;
using framework::ShownLine;

// One character but three bytes in UTF-8, which matters where sizes are subtracted below.
const std::string kEllipsis = "\u2026";

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(ShownLine, ShowsTheFirstLineAndABoundedNumberOfCharactersWithAnEllipsis) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string limit = Repeated("a", kShownCharacters);
    const std::string accents = Repeated("\u00E9", kShownCharacters);
    const std::string emoji = Repeated("\U0001F600", kShownCharacters);
    // The limit counts characters, so two-byte and four-byte ones get the same allowance as ASCII.
    // U+2027 shares its first two bytes with the line separator U+2028, so a break must be
    // recognised by its whole sequence.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Hello, preferences!", "Hello, preferences!"},
        {"blanks and tabs stay", " a\tb ", " a\tb "},
        {"line feed", "first\nsecond", "first" + kEllipsis},
        {"carriage return", "first\r\nsecond", "first" + kEllipsis},
        {"vertical tab", "first\vsecond", "first" + kEllipsis},
        {"form feed", "first\fsecond", "first" + kEllipsis},
        {"next line", "first\u0085second", "first" + kEllipsis},
        {"line separator", "first\u2028second", "first" + kEllipsis},
        {"paragraph separator", "first\u2029second", "first" + kEllipsis},
        {"a line break at the end", "first\n", "first" + kEllipsis},
        {"a line break first", "\nsecond", kEllipsis},
        {"other characters of the same bytes", "\u00C2\u20AC\u2027", "\u00C2\u20AC\u2027"},
        {"exactly the limit", limit, limit},
        {"one more", limit + "b", limit + kEllipsis},
        {"far more", Repeated(limit, 2000), limit + kEllipsis},
        {"a line break after the limit", limit + "b\nc", limit + kEllipsis},
        {"characters, not bytes", accents, accents},
        {"characters of four bytes", emoji + "\U0001F600", emoji + kEllipsis},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownLine(c.text), c.shown) << c.name;
        // The prefix length is in bytes and excludes the added ellipsis: "first\nsecond" is shown
        // in 8 bytes, and 8 - 3 gives 5. Uncut text counts in full.
        EXPECT_EQ(framework::ShownPrefix(c.text),
                  c.shown.ends_with(kEllipsis) && !c.text.ends_with(kEllipsis)
                      ? c.shown.size() - kEllipsis.size()
                      : c.text.size())
            << c.name;
        // What a row shows shows the same when it is shown again.
        EXPECT_EQ(ShownLine(c.shown), c.shown) << c.name;
    }
}

} // namespace
