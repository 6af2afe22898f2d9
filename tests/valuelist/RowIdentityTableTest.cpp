/*
 * Checks membership lookups in a table built from a set of identities, where each identity is a
 * list of keys and a lookup passes its leading keys as the parent and its last key separately. One
 * test pairs hand-picked hits with near misses, while the other uses thousands of entries in which
 * hits and misses alternate.
 */
#include "valuelist/RowIdentityTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RowIdentityTableTest, HoldsExactlyTheParentAndKeyOfEachIdentity) {
    // The identity {""} is found as an empty parent with an empty key, whereas {} has no last key
    // and so matches no lookup.
    const RowIdentitySet identities{
        {"a"}, {"a", "b"}, {"arr", "0", "k"}, {"Case"}, {"a\tb"}, {"\xC3\xBCmlaut"}, {""}, {}};
    const RowIdentityTable table(identities);
    struct Case {
        RowIdentity parent;
        const char* key;
        bool held;
    };
    // Holding {"arr", "0", "k"} does not imply its prefix {"arr", "0"}, so that lookup must miss.
    const Case cases[] = {
        {{}, "a", true},     {{"a"}, "b", true},       {{"arr", "0"}, "k", true},
        {{}, "Case", true},  {{}, "a\tb", true},       {{}, "\xC3\xBCmlaut", true},
        {{}, "", true},      {{}, "case", false},      {{}, "b", false},
        {{"a"}, "a", false}, {{"arr"}, "0", false},    {{"arr", "1"}, "k", false},
        {{"b"}, "b", false}, {{"a", "b"}, "c", false}, {{}, "A", false},
        {{}, "a\t", false},
    };
    for (const Case& c : cases) {
        std::string path;
        for (const std::string& key : c.parent) {
            path += key + "/";
        }
        EXPECT_EQ(table.Contains(c.parent, c.key), c.held) << path << c.key;
    }
    EXPECT_FALSE(RowIdentityTable().Contains({}, "a"));
    EXPECT_TRUE(RowIdentityTable().Empty());
}

TEST(RowIdentityTableTest, FindsEveryOneOfManyAndNoneOfTheOthers) {
    RowIdentitySet identities;
    for (int i = 0; i < 5000; i += 2) {
        identities.insert({"key " + std::to_string(i)});
        // For i = 8 this stores {"key 8", "1"} beside {"key 8"}.
        identities.insert({"key " + std::to_string(i), std::to_string(i % 7)});
    }
    const RowIdentityTable table(identities);
    for (int i = 0; i < 5000; ++i) {
        const std::string key = "key " + std::to_string(i);
        EXPECT_EQ(table.Contains({}, key), i % 2 == 0) << key;
        EXPECT_EQ(table.Contains({key}, std::to_string(i % 7)), i % 2 == 0) << key;
        // Stored child keys run from 0 to 6 and these from 7 to 13, so they miss even under a held
        // parent.
        EXPECT_FALSE(table.Contains({key}, std::to_string(i % 7 + 7))) << key;
    }
}

} // namespace
