/*
 * Pins down how keys match, what order they keep, what a missing key does and when entries are
 * shared. Each test builds its own dictionary, so nothing carries over between them. Order is
 * checked through Keys, Values and the index-based Key, and matching through HasKey, Value, Lookup
 * and Remove.
 */
#include "framework/Dictionary.h"

#include "framework/RuntimeException.h"

#include <gtest/gtest.h>

namespace {

using framework::Dictionary;
using framework::Variant;

std::vector<std::string> Texts(const std::vector<Variant>& values) {
    std::vector<std::string> texts;
    for (const Variant& v : values) {
        texts.push_back(v.StringValue());
    }
    return texts;
}

TEST(Dictionary, TextKeysIgnoreCaseAndKeepTheirFirstSpelling) {
    Dictionary d;
    d.SetValue("Name", 1);
    d.SetValue("name", 2); // the same key: the value is replaced
    d.SetValue("NAME2", 3);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_TRUE(d.HasKey("nAmE"));
    EXPECT_EQ(d.Value("NAME"), Variant(2));
    EXPECT_EQ(Texts(d.Keys()), (std::vector<std::string>{"Name", "NAME2"}));
    // É and é are multi-byte in UTF-8, so folding only ASCII letters would miss this match.
    d.SetValue("Éclair", 4);
    EXPECT_TRUE(d.HasKey("éCLAIR"));
}

TEST(Dictionary, OtherKeysCompareByValue) {
    Dictionary d;
    d.SetValue(1, "int");
    d.SetValue(1.0, "same number");
    d.SetValue("1", "text");
    d.SetValue(true, "boolean");
    // Four calls leave three entries: 1 and 1.0 share one, while the text "1" and true each have
    // their own.
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.Value(int64_t{1}), Variant("same number"));
    EXPECT_EQ(d.Value("1"), Variant("text"));
    const auto object = std::make_shared<Dictionary>();
    d.SetValue(object, "object");
    EXPECT_TRUE(d.HasKey(object));
    // Another dictionary, just as empty, is not found: object keys match by identity, not by
    // content.
    EXPECT_FALSE(d.HasKey(std::make_shared<Dictionary>()));
}

TEST(Dictionary, MissingKeys) {
    Dictionary d{{"a", 1}};
    EXPECT_THROW(d.Value("b"), framework::KeyNotFoundException);
    EXPECT_EQ(d.Lookup("b", 5), Variant(5));
    EXPECT_EQ(d.Lookup("A", 5), Variant(1));
    EXPECT_THROW(d.Remove("b"), framework::KeyNotFoundException);
    EXPECT_THROW(d.Key(1), framework::OutOfBoundsException);
    EXPECT_THROW(d.Key(-1), framework::OutOfBoundsException);
    EXPECT_EQ(d.Count(), 1);
}

TEST(Dictionary, RemovalKeepsTheOrderOfTheRest) {
    Dictionary d;
    for (int i = 0; i < 100; ++i) {
        d.SetValue("k" + std::to_string(i), i);
    }
    for (int i = 0; i < 100; i += 2) {
        d.Remove("K" + std::to_string(i));
    }
    ASSERT_EQ(d.Count(), 50);
    EXPECT_EQ(d.Key(0), Variant("k1"));
    // The odd keys remain, so index 49 holds k99 (2 * 49 + 1).
    EXPECT_EQ(d.Key(49), Variant("k99"));
    EXPECT_EQ(d.Values()[1], Variant(3));
    EXPECT_EQ(d.Value("k51"), Variant(51));
    // A removed key that is set again goes to the end, not back to its old place.
    d.SetValue("k0", "back");
    EXPECT_EQ(d.Key(50), Variant("k0"));
    d.RemoveAll();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.Keys().empty());
}

TEST(Dictionary, CloneHasItsOwnEntriesAndVariantsShareTheDictionary) {
    const auto d = std::make_shared<Dictionary>(Dictionary{{"a", 1}});
    const auto copy = d->Clone();
    copy->SetValue("b", 2);
    EXPECT_EQ(d->Count(), 1);
    const Variant held = d;
    d->SetValue("c", 3);
    EXPECT_EQ(held.DictionaryValue()->Count(), 2);
}

} // namespace
