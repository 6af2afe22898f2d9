/*
 * Checks that QuotedExcerpt quotes the first line of a text, turns control characters into spaces
 * and adds an ellipsis when something was left out.
 */
#include "framework/TextExcerpt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextExcerpt, AQuotedFirstLineCutAtWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string excerpt;
    };
    // The limit counts characters, not bytes: "äöüß" cut at 2 keeps four bytes.
    const Case cases[] = {
        {"abc", 40, "\"abc\""},
        {"", 40, "\"\""},
        {"abcdef", 3, "\"abc…\""},
        {"abc", 3, "\"abc\""},
        {"äöüß", 2, "\"äö…\""},
        {"😀😀😀", 1, "\"😀…\""},
        {"first\nsecond", 40, "\"first…\""},
        {"first\r\nsecond", 40, "\"first…\""},
        {"tab\there", 40, "\"tab here\""},
        {"\x1B[31m", 40, "\" [31m\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framework::QuotedExcerpt(c.text, c.max), c.excerpt) << c.text;
    }
    // Without a second argument the limit is 40. The size is in bytes, and the ellipsis takes
    // three in UTF-8.
    EXPECT_EQ(framework::QuotedExcerpt(std::string(100000, 'x')).size(), 40 + 2 + 3)
        << "forty characters, the quotes and the ellipsis";
}

} // namespace
