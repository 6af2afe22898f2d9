#include "framework/TextCase.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(TextCase, FoldsEveryScriptAndKeepsBytesThatAreNoText) {
    struct Case {
        std::string text;
        std::string folded;
    };
    const Case cases[] = {
        {"MiXeD 123", "mixed 123"},
        {"ÀÉÎÕÜ", "àéîõü"},
        {"ΣΑΣ", "σασ"},
        {"ЖУК", "жук"},
        {"Straße", "straße"},
        {"emoji 😀", "emoji 😀"},
        {"bad \xFF\xC0 bytes", "bad \xFF\xC0 bytes"},
        {"A\0B"s, "a\0b"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framework::FoldCase(c.text), c.folded) << c.text;
    }
}

TEST(TextCase, ComparisonIgnoresCaseOnly) {
    EXPECT_TRUE(framework::EqualsIgnoringCase("com.Apple.Finder", "COM.apple.finder"));
    EXPECT_FALSE(framework::EqualsIgnoringCase("abc", "abd"));
    EXPECT_FALSE(framework::EqualsIgnoringCase("abc", "abc "));
    EXPECT_EQ(framework::CompareIgnoringCase("apple", "Banana"), -1);
    EXPECT_EQ(framework::CompareIgnoringCase("Zebra", "apple"), 1);
    EXPECT_EQ(framework::CompareIgnoringCase("ÉTÉ", "été"), 0);
    EXPECT_EQ(framework::CompareIgnoringCase("z", "é"), -1); // code point order
}

} // namespace
