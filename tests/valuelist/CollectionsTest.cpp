/*
 * Pins down how CSDictionary and CSSet keep spellings that differ only in case apart while Set
 * folds them together. The tests fill small collections with such spellings, then check counts,
 * exact lookups and the order of keys. A group in the test names is the set of spellings that are
 * equal when case is ignored, and several expectations follow what happens to one group as members
 * come and go.
 */
#include "valuelist/CSDictionary.h"
#include "valuelist/Set.h"

#include <gtest/gtest.h>

namespace {

using framework::Variant;

// StringValue also gives numbers as text, so the integer 4 compares as "4" and one helper serves
// both keys and values.
std::vector<std::string> Texts(const std::vector<Variant>& values) {
    std::vector<std::string> texts;
    for (const Variant& value : values) {
        texts.push_back(value.StringValue());
    }
    return texts;
}

TEST(CollectionsTest, CSSetKeepsMembersThatDifferOnlyInCaseApartAndSetDoesNot) {
    CSSet exact{"Row", "row"};
    EXPECT_EQ(exact.Count(), 2);
    EXPECT_FALSE(exact.Contains("ROW"));
    EXPECT_TRUE(exact.Contains("row"));
    // The members are sorted first so that the test does not depend on the order of Items; by byte
    // value "Row" comes before "row".
    auto items = Texts(exact.Items());
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"Row", "row"}));
    exact.Add("row");
    EXPECT_EQ(exact.Count(), 2) << "adding a member again changes nothing";

    Set folded{"Row", "row"};
    EXPECT_EQ(folded.Count(), 1);
    EXPECT_TRUE(folded.Contains("ROW"));
}

TEST(CollectionsTest, RemovingFromAGroupKeepsTheOtherSpellingUntilTheGroupIsEmpty) {
    auto dictionary = std::make_shared<CSDictionary>();
    dictionary->SetValue("Row", true);
    dictionary->SetValue("row", true);
    dictionary->Remove("row");
    EXPECT_TRUE(dictionary->HasKey("Row"));
    EXPECT_FALSE(dictionary->HasKey("row"));
    dictionary->Remove("Row");
    EXPECT_FALSE(dictionary->HasKey("ROW"));
    // The qualified call runs the base class's own HasKey, which would still find a group left
    // behind with no spellings in it.
    EXPECT_FALSE(dictionary->framework::Dictionary::HasKey("ROW")) << "the empty group is gone";
    EXPECT_EQ(dictionary->Count(), 0);
    dictionary->Remove("absent");
    CSSet set{"a"};
    set.Remove("A");
    EXPECT_EQ(set.Count(), 1) << "removing a non-member raises nothing and changes nothing";
}

TEST(CollectionsTest, LookupAndValueFindOnlyTheExactKey) {
    CSDictionary dictionary;
    dictionary.SetValue("A", 1);
    EXPECT_EQ(dictionary.Lookup("a", 5).Int64Value(), 5);
    EXPECT_EQ(dictionary.Lookup("A", 5).Int64Value(), 1);
    EXPECT_THROW(dictionary.Value("a"), framework::KeyNotFoundException);
    EXPECT_THROW(dictionary.Value("b"), framework::KeyNotFoundException);
}

TEST(CollectionsTest, KeysListTheLastAddedOfAGroupFirstAndKeyFollowsKeys) {
    CSDictionary dictionary;
    dictionary.SetValue("K", 1);
    dictionary.SetValue("k", 2);
    // Setting K again replaces its value without moving it: k, added after K, is still listed
    // before it, and the values read 2, then 3.
    dictionary.SetValue("K", 3);
    dictionary.SetValue("other", 4);
    EXPECT_EQ(dictionary.Count(), 3);
    EXPECT_EQ(Texts(dictionary.Keys()), (std::vector<std::string>{"other", "k", "K"}));
    EXPECT_EQ(Texts(dictionary.Values()), (std::vector<std::string>{"4", "2", "3"}));
    const std::vector<Variant> keys = dictionary.Keys();
    for (std::int64_t i = 0; i < dictionary.Count(); ++i) {
        EXPECT_EQ(dictionary.Key(i).StringValue(), keys[static_cast<std::size_t>(i)].StringValue());
    }
    // With three keys the valid indexes are 0 to 2; one step outside at either end gives nil and
    // does not throw.
    EXPECT_TRUE(dictionary.Key(-1).IsNil());
    EXPECT_TRUE(dictionary.Key(3).IsNil());
}

TEST(CollectionsTest, ConstructorsTakePairsAndDictionaries) {
    CSDictionary fromPairs(
        {framework::MakePair("a", 1), framework::MakePair("A", 2), framework::MakePair("a", 3)});
    EXPECT_EQ(fromPairs.Count(), 2);
    EXPECT_EQ(fromPairs.Value("a").Int64Value(), 3) << "a later pair replaces the value";
    EXPECT_THROW(CSDictionary({framework::MakePair("x", 1), nullptr}),
                 framework::NilObjectException);

    auto exact = std::make_shared<CSDictionary>();
    exact->SetValue("Row", 1);
    exact->SetValue("row", 2);
    EXPECT_EQ(CSSet(exact).Count(), 2) << "a CSDictionary gives its exact keys";
    EXPECT_EQ(Set(exact).Count(), 1);
    // The null pointer is given its full type so that the constructor taking a dictionary is the
    // one under test.
    EXPECT_THROW(CSSet(std::shared_ptr<const framework::Dictionary>()),
                 framework::NilObjectException);
}

} // namespace
