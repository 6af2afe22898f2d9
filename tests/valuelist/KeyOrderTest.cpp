/*
 * Checks the order KeyOrder gives to CFString keys: by case-folded text first, then by exact text
 * between keys that fold alike. Both tests go through Ordered, which makes CFStrings of the texts,
 * hands their pointers to KeyOrder and turns the places it answers back into texts. One test
 * compares with orders written by hand, the other with a std::sort of random keys under the same
 * rule.
 */
#include "CFLiveObjects.h"

#include "framework/TextCase.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/KeyOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

class KeyOrderTest : public CFLiveObjectsTest {
protected:
    // The keys in the order KeyOrder gives them.
    static std::vector<std::string> Ordered(const std::vector<std::string>& texts) {
        // Must outlive the KeyOrder call, as keys holds bare pointers. Growing this vector moves
        // the owners, not the strings, so pointers taken earlier stay good.
        std::vector<cf::Owned<CFStringRef>> owned;
        std::vector<const void*> keys;
        for (const std::string& text : texts) {
            owned.emplace_back(
                CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
            keys.push_back(owned.back().get());
        }
        std::vector<std::string> ordered;
        for (const std::uint32_t place : KeyOrder(keys)) {
            ordered.push_back(texts[place]);
        }
        return ordered;
    }
};

TEST_F(KeyOrderTest, KeysStandByTheirTextIgnoringCaseThenExactly) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::vector<std::string> ordered;
    };
    const Case cases[] = {
        {"letters ignoring case", {"b", "C", "a"}, {"a", "b", "C"}},
        {"equal ignoring case: exactly", {"b", "B", "a"}, {"a", "B", "b"}},
        {"a key before its longer self", {"ab", "a", "abc"}, {"a", "ab", "abc"}},
        {"alike in their first 16 bytes",
         {"com.example.some.Zeta", "com.example.some.alpha", "com.example.some.Alpha"},
         {"com.example.some.Alpha", "com.example.some.alpha", "com.example.some.Zeta"}},
        {"beyond ASCII, folded",
         {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "zz", "ea"},
         {"ea", "zz", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}},
        {"the empty key first", {"x", "", "X"}, {"", "X", "x"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ordered(c.keys), c.ordered) << c.name;
    }
}

TEST_F(KeyOrderTest, ManyKeysStandAsASortByFoldedTextThenExactTextPutsThem) {
    std::mt19937 random(4021);
    const std::string letters = "aAbBzZ.-_\xC3\xA9";
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
        std::string key = i % 3 == 0 ? "com.example.shared.prefix." : "";
        const int length = std::uniform_int_distribution<int>(0, 6)(random);
        for (int j = 0; j < length; ++j) {
            // The last letter takes two bytes, so letters holds 11 and the highest index drawn is
            // 9, its lead byte. Index 10, the trailing byte, is never drawn alone, which would
            // make invalid UTF-8.
            const auto at =
                std::uniform_int_distribution<std::size_t>(0, letters.size() - 2)(random);
            key += letters[at] == '\xC3' ? std::string("\xC3\xA9") : std::string(1, letters[at]);
        }
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    std::vector<std::string> expected = keys;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const std::string x = framework::FoldCase(a);
        const std::string y = framework::FoldCase(b);
        // "B" and "b" fold alike, so their bytes decide: 0x42 before 0x62.
        return x != y ? x < y : a < b;
    });
    EXPECT_EQ(Ordered(keys), expected);
}

} // namespace
