/*
 * Checks case folding of UTF-8 text and the comparison and search built on the same rule. The
 * first two tests use fixed answers; the last two derive the expected answer from FoldCase itself,
 * so the faster routines are held to the plain definition.
 */
#include "framework/TextCase.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace std::string_literals;

TEST(TextCase, FoldsEveryScriptAndKeepsBytesThatAreNoText) {
    struct Case {
        std::string text;
        std::string folded;
    };
    // Folding maps character to character: "ß" stays and does not become "ss", and a closing "Σ"
    // becomes "σ", not the final form "ς". Bytes that are not valid UTF-8 pass unchanged, and an
    // embedded zero byte does not end the text.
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

// The comparison takes shortcuts over ASCII; it must order every pair as their folded forms do.
TEST(TextCase, ComparisonOrdersAsTheFoldedForms) {
    // The pair "a_b" and "aB" shows which case counts: "_" is 0x5F, below "b" (0x62) but above "B"
    // (0x42), so folding to lower case puts "a_b" first.
    const std::pair<std::string, std::string> pairs[] = {
        {"", ""},
        {"", "a"},
        {"abc", "ABC"},
        {"abc", "abcd"},
        {"ABCD", "abc"},
        {"a_b", "aB"},
        {"Item 9", "item 10"},
        {"key.É", "KEY.é"},
        {"key.É", "key.f"},
        {"keyé", "KEYz"},
        {"x\xFF", "X\xFE"},
        {"x\xFF"
         "a",
         "X\xFF"},
        {"ä", "A"},
        {"a\0b"s, "A\0c"s},
        {"ΣΑΣ", "σασα"},
        {"~", "\x7F"},
    };
    // std::string::compare promises only the sign of its result, whereas CompareIgnoringCase gives
    // exactly -1, 0 or 1.
    const auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    for (const auto& [a, b] : pairs) {
        const int expected = sign(framework::FoldCase(a).compare(framework::FoldCase(b)));
        EXPECT_EQ(framework::CompareIgnoringCase(a, b), expected) << a << " | " << b;
        // Swapping the arguments must flip the sign, which catches a shortcut that looks at one
        // side only.
        EXPECT_EQ(framework::CompareIgnoringCase(b, a), -expected) << b << " | " << a;
    }
}

// The search takes shortcuts over ASCII; it must find what a search of the folded text finds.
TEST(TextCase, SearchFindsWhatTheFoldedTextHolds) {
    // "@" and "`" differ by 0x20, as the two cases of a letter do, yet are not letters; a shortcut
    // that merely flips that bit would confuse them.
    const std::pair<std::string, std::string> cases[] = {
        {"Value Number 12", "number 12"},
        {"value", "VALUE"},
        {"abc", ""},
        {"", "a"},
        {"ab", "abc"},
        {"aAb", "ab"},
        {"Straße", "STRASSE"},
        {"Straße", "ße"},
        {"x\u212Ay", "xky"},
        {"ÉTÉ 2024", "été"},
        {"été", "E"},
        {"[Z]", "[z]"},
        {"@`", "@"},
        {"tab\there", "\th"},
    };
    for (const auto& [text, part] : cases) {
        const bool expected =
            framework::FoldCase(text).find(framework::FoldCase(part)) != std::string::npos;
        // ContainsFolded expects the searched part already folded; only the text may be in mixed
        // case.
        EXPECT_EQ(framework::ContainsFolded(text, framework::FoldCase(part)), expected)
            << text << " | " << part;
    }
}

} // namespace
