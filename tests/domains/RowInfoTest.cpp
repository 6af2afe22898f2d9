/*
 * Checks rows that find a value in a loaded domain by the chain of keys from its root. The fixture
 * seeds one nested domain through the real store and loads it, and a helper builds each test row
 * key by key from the root row. The tests compare the joined paths and the values found, then look
 * values up again after containers were changed or the root was let go. Others rebuild rows from
 * path text, rename keys and tell a key that holds a tab from a path of two keys.
 */
#include "PrefsRootTestSupport.h"
#include "domains/RowInfo.h"

#include <gtest/gtest.h>

namespace {

using CoreFoundation::CFMutableArray;
using CoreFoundation::CFMutableDictionary;
using framework::Variant;

// A domain with every kind of nesting:
//   K: [a, b, c, {x: 1, y: [10, 20]}]
//   D: {inner: {leaf: v}}
//   S: text
class RowInfoTest : public PrefsRootTest {
protected:
    RowInfoTest() {
        Seed(id, {{"K", Arr({Str("a"), Str("b"), Str("c"),
                             Dict({{"x", Num(1)}, {"y", Arr({Num(10), Num(20)})}})})},
                  {"D", Dict({{"inner", Dict({{"leaf", Str("v")}})}})},
                  {"S", Str("text")}});
        root = Load(id);
    }
    // The fixture's own reference to the root goes first, so that it no longer holds the loaded
    // values when the base teardown runs.
    void TearDown() override {
        root.reset();
        PrefsRootTest::TearDown();
    }

    // A row reached by the value list's own steps from the root row.
    RowInfo Row(std::initializer_list<Variant> keys) const {
        // Each key turns the row so far into its child, so an empty list of keys gives the root
        // row itself.
        RowInfo row(root);
        for (const Variant& key : keys) {
            row = RowInfo(row, key);
        }
        return row;
    }

    const PrefsID id{"com.example.Rows", PrefsID::Location::User, ""};
    std::shared_ptr<PrefsRoot> root;
};

TEST_F(RowInfoTest, KeyPathsAndValuesOfEveryLevel) {
    struct Case {
        RowInfo row;
        std::string keyPath, rootKey, topKey, containerKeyPath;
        bool isRootItem;
        CFTypePtr value;
    };
    // In the deepest case K[3] is the dictionary, its y is [10, 20] and index 1 there is 20. The
    // container path is the key path without its last key, so it is empty for an item directly
    // under the root. The root row does not count as a root item.
    const Case cases[] = {
        {Row({}), "", "", "", "", false, root},
        {Row({"K"}), "K", "K", "K", "", true, root->CFValue(Str("K"), 0)},
        {Row({"K", std::int64_t{3}}), "K\t3", "K", "3", "K", false,
         Dict({{"x", Num(1)}, {"y", Arr({Num(10), Num(20)})}})},
        {Row({"K", std::int64_t{3}, "y", std::int64_t{1}}), "K\t3\ty\t1", "K", "1", "K\t3\ty",
         false, Num(20)},
        {Row({"D", "inner", "leaf"}), "D\tinner\tleaf", "D", "leaf", "D\tinner", false, Str("v")},
        {Row({"S"}), "S", "S", "S", "", true, Str("text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyPath);
        EXPECT_EQ(c.row.KeyPath(), c.keyPath);
        EXPECT_EQ(c.row.RootKey(), c.rootKey);
        EXPECT_EQ(c.row.TopKey(), c.topKey);
        EXPECT_EQ(c.row.ContainerKeyPath(), c.containerKeyPath);
        EXPECT_EQ(c.row.IsRootItem(), c.isRootItem);
        EXPECT_TRUE(c.row.Value()->Equals(c.value));
    }
    EXPECT_TRUE(Row({}).Key().IsNil());
    // The index was given as a 64-bit integer and still equals a Variant made from a plain int.
    EXPECT_EQ(Row({"K", std::int64_t{3}}).Key(), Variant(3));
    // The new key takes the place of the row's last key. For a root item nothing stands before it,
    // so no tab is added in front.
    EXPECT_EQ(Row({"K"}).ContainerPathPlus("L"), "L");
    EXPECT_EQ(Row({"K", std::int64_t{3}, "x"}).ContainerPathPlus("y"), "K\t3\ty");
}

TEST_F(RowInfoTest, ValuesAreTheVeryObjectsOfTheLoadedDomain) {
    const RowInfo list = Row({"K"});
    EXPECT_TRUE(CoreFoundation::IsSameReference(Row({}).Value(), root));
    EXPECT_TRUE(CoreFoundation::IsSameReference(list.Container(), root));
    const auto array = std::dynamic_pointer_cast<CFMutableArray>(list.Value());
    ASSERT_TRUE(array) << "mutable wrappers, so the value list can change them in place";
    // The array came from a row, and the change is made through the root. A row built afterwards
    // reads the new text, so both work on one object and not on copies.
    root->SetValue(array, 0, Str("A"), "K");
    EXPECT_TRUE(Row({"K", std::int64_t{0}}).Value()->Equals(Str("A")));
    EXPECT_TRUE(std::dynamic_pointer_cast<CFMutableDictionary>(Row({"D", "inner"}).Value()));
}

TEST_F(RowInfoTest, WalksAfterTheContainerChanged) {
    // Both rows are built before the changes below, so what they answer later shows that the value
    // is looked up at each call.
    const RowInfo third = Row({"K", std::int64_t{2}});
    const RowInfo deep = Row({"D", "inner", "leaf"});
    const auto array = std::dynamic_pointer_cast<CFMutableArray>(Row({"K"}).Value());
    // Without "a" the array is [b, c, {x, y}], so index 2 now holds the dictionary.
    root->RemoveArrayItem(array, 0, "K");
    EXPECT_TRUE(std::dynamic_pointer_cast<CFMutableDictionary>(third.Value()))
        << "the row sees what moved to its index";
    // Now [c, {x, y}] is left, and index 2 lies past the end.
    root->RemoveArrayItem(array, 0, "K");
    EXPECT_THROW(third.Value(), framework::OutOfBoundsException);

    // A missing last key answers null, but a missing container on the way to it throws.
    root->RemoveDictItem(root, "D", "D");
    EXPECT_FALSE(Row({"D"}).Value());
    EXPECT_THROW(deep.Value(), framework::NilObjectException);
    EXPECT_THROW(Row({"S", "below a string"}).Value(), framework::IllegalCastException);
}

TEST_F(RowInfoTest, RowsOfADomainThatIsGone) {
    const RowInfo rootRow = Row({});
    const RowInfo top = Row({"S"});
    // The rows do not keep the domain alive. After this the root row answers null and a deeper row
    // throws, while the key path needs no root.
    root.reset();
    EXPECT_FALSE(rootRow.Value());
    EXPECT_THROW(top.Value(), framework::NilObjectException);
    EXPECT_EQ(top.KeyPath(), "S");
}

TEST_F(RowInfoTest, FromKeyPathRebuildsExistingRows) {
    const RowInfo rows[] = {Row({"K"}), Row({"K", std::int64_t{3}}),
                            Row({"K", std::int64_t{3}, "y", std::int64_t{1}}),
                            Row({"D", "inner", "leaf"}), Row({"S"})};
    for (const RowInfo& row : rows) {
        SCOPED_TRACE(row.KeyPath());
        const auto rebuilt = RowInfo::FromKeyPath(row.KeyPath(), root);
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(rebuilt->KeyPath(), row.KeyPath());
        EXPECT_EQ(rebuilt->Key(), row.Key());
        // The rebuilt row must lead to the same object, not merely to an equal one.
        EXPECT_TRUE(CoreFoundation::IsSameReference(rebuilt->Value(), row.Value()));
    }
}

TEST_F(RowInfoTest, FromKeyPathOfPathsThatLeadNowhere) {
    // When a step before the last key finds nothing, no row is made. An array index past the end
    // counts as nothing found, while a negative one throws.
    EXPECT_FALSE(RowInfo::FromKeyPath("absent\tx", root));
    EXPECT_FALSE(RowInfo::FromKeyPath("K\t9\tx", root));
    EXPECT_FALSE(RowInfo::FromKeyPath("S\tx\ty", root)) << "through a value that is no container";
    EXPECT_THROW(RowInfo::FromKeyPath("K\t-1\tx", root), framework::OutOfBoundsException);
    // Only the last key is missing here, so a row is made and its value is null.
    const auto missingLast = RowInfo::FromKeyPath("D\tinner\tabsent", root);
    ASSERT_TRUE(missingLast);
    EXPECT_FALSE(missingLast->Value());
}

TEST_F(RowInfoTest, RenameChangesTheLastKeyOnlyWhenItMatchesIgnoringCase) {
    RowInfo row = Row({"D", "inner"});
    RowInfo child(row, "leaf");
    // "INNER" matches "inner", and the new text replaces the key as it is given.
    row.Rename("INNER", "renamed");
    EXPECT_EQ(row.KeyPath(), "D\trenamed");
    row.Rename("other", "ignored");
    EXPECT_EQ(row.KeyPath(), "D\trenamed");
    EXPECT_EQ(child.KeyPath(), "D\tinner\tleaf") << "a child keeps its own copy of the chain";
    RowInfo renamedChild(row, "leaf");
    renamedChild.Rename("leaf", "x");
    EXPECT_EQ(row.KeyPath(), "D\trenamed");
    RowInfo rootRow(root);
    // The root row has no last key that could be renamed.
    EXPECT_THROW(rootRow.Rename("", "x"), framework::OutOfBoundsException);
}

TEST_F(RowInfoTest, KeyTextsKeepAKeyWithATabApartFromAPath) {
    const RowInfo tabKey = Row({"a\tb"});
    const RowInfo path = Row({"a", "b"});
    EXPECT_EQ(tabKey.KeyPath(), path.KeyPath()) << "the joined path cannot tell them apart";
    EXPECT_EQ(tabKey.KeyTexts(), (std::vector<std::string>{"a\tb"}));
    EXPECT_EQ(path.KeyTexts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Row({"K", std::int64_t{3}}).KeyTexts(), (std::vector<std::string>{"K", "3"}));
    EXPECT_TRUE(RowInfo(root).KeyTexts().empty());
}

} // namespace
