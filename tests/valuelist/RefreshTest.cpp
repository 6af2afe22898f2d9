// Refresh: after a change, only the rows of the entries it changed are made again, and the list
// ends as a rebuild would leave it (rows, order, expansion, selection), whatever the sort and the
// filter.
#include "ValueListTestSupport.h"

#include "corefoundation/CoreFoundation.h"

#include <QAbstractItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace CoreFoundation;
using Lines = std::vector<std::string>;

// What a user sees: every row with "+" for an expanded folder, and the selected rows.
Lines Look(const DefaultsListBox& list) {
    return ShownRows(list, true);
}

void Expand(DefaultsListBox& list, const std::string& keyPath) {
    list.SetExpanded(RowOfKeyPath(list, keyPath), true);
}

void Select(DefaultsListBox& list, std::initializer_list<const char*> keyPaths) {
    list.SetListIndex(-1);
    for (const char* keyPath : keyPaths) {
        list.SetSelected(RowOfKeyPath(list, keyPath), true);
    }
}

template <class Container>
std::shared_ptr<Container> Value(const DefaultsListBox& list, const std::string& keyPath) {
    return framework::Cast<Container>(list.RowInfoAt(RowOfKeyPath(list, keyPath))->Value());
}

class RefreshTest : public ValueListTest {
protected:
    // The domain emptied and forgotten, for another case.
    void Forget() {
        list.reset();
        const auto system = DomainStore::System();
        system->RemoveAll(id.FullID(), id.IsHost());
        ASSERT_TRUE(system->SyncForApp(id.FullID(), id.IsHost()));
        _CFPreferencesResetForTests();
    }
    PrefsRoot& Root() { return *list->RootDict(); }
};

TEST_F(RefreshTest, EndsAsARebuildInsteadWouldAfterEveryKindOfChange) {
    struct Case {
        const char* name;
        std::string filter;
        // The sort column and its direction.
        int column;
        int direction;
        std::function<void(DefaultsListBox&)> before;
        std::function<void(DefaultsListBox&)> change;
    };
    const auto seed = [this] {
        Seed(id, {{"alpha", Str("one")},
                  {"Beta", Num(2)},
                  {"beta", Str("two")},
                  {"gamma", Dict({{"x", Str("inner")}, {"y", Dict({{"deep", Num(7)}})}})},
                  {"list", Arr({Str("a"), Str("b"), Dict({{"k", Str("v")}})})},
                  {"zeta", Str("last")}});
    };
    const auto root = [](DefaultsListBox& list) -> PrefsRoot& { return *list.RootDict(); };
    const Case cases[] = {
        {"a value changes in place", "", 0, 1, [](DefaultsListBox& l) { Select(l, {"alpha"}); },
         [&](DefaultsListBox& l) { root(l).SetCFValue(Str("alpha"), Str("uno")); }},
        {"a value moves when sorted by value", "", 2, 1,
         [](DefaultsListBox& l) { Select(l, {"alpha"}); },
         [&](DefaultsListBox& l) { root(l).SetCFValue(Str("alpha"), Str("zzz")); }},
        {"a value changes its type", "", 1, -1, [](DefaultsListBox& l) { Select(l, {"zeta"}); },
         [&](DefaultsListBox& l) {
             root(l).SetCFValue(Str("zeta"), Dict({{"now", Num(1)}}));
         }},
        {"a renamed key moves", "", 0, 1, [](DefaultsListBox& l) { Select(l, {"alpha"}); },
         [&](DefaultsListBox& l) { root(l).Rename(l.RootDict(), "alpha", "delta", "alpha"); }},
        {"an added key, sorted downwards", "", 0, -1, [](DefaultsListBox&) {},
         [&](DefaultsListBox& l) { root(l).SetCFValue(Str("BETA"), Str("new")); }},
        {"the selected entry goes: the next row is selected", "", 0, 1,
         [](DefaultsListBox& l) { Select(l, {"beta"}); },
         [&](DefaultsListBox& l) { root(l).Remove(Str("beta")); }},
        {"a nested change keeps what is expanded and selected inside", "", 0, 1,
         [](DefaultsListBox& l) {
             Expand(l, "gamma");
             Expand(l, "gamma\ty");
             Select(l, {"gamma\ty\tdeep", "zeta"});
         },
         [&](DefaultsListBox& l) {
             root(l).SetValue(Value<CFMutableDictionary>(l, "gamma"), "x", Str("changed"), "gamma");
         }},
        {"an element inserted first in an open array", "", 0, 1,
         [](DefaultsListBox& l) {
             Expand(l, "list");
             Expand(l, "list\t2");
             Select(l, {"list\t1"});
         },
         [&](DefaultsListBox& l) {
             root(l).InsertElement(Value<CFMutableArray>(l, "list"), 0, Str("first"), "list");
         }},
        {"under a filter an entry comes to match", "o", 0, 1, [](DefaultsListBox&) {},
         [&](DefaultsListBox& l) { root(l).SetCFValue(Str("zeta"), Str("now o")); }},
        {"under a filter an entry stops matching", "o", 0, 1,
         [](DefaultsListBox& l) { Select(l, {"alpha"}); },
         [&](DefaultsListBox& l) { root(l).SetCFValue(Str("alpha"), Str("none")); }},
        {"several entries in one go", "", 1, 1, [](DefaultsListBox& l) { Select(l, {"Beta"}); },
         [&](DefaultsListBox& l) {
             root(l).Remove(Str("Beta"));
             root(l).SetCFValue(Str("aardvark"), Num(1));
             root(l).SetCFValue(Str("gamma"), Str("flat now"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        // Two lists alike; the change goes to the first, which refreshes; the second reads the
        // domain again and rebuilds.
        OpenList();
        DefaultsListBox twin;
        twin.resize(list->size());
        twin.SetBundleID(id);
        for (DefaultsListBox* each : {list.get(), &twin}) {
            each->SetSortedColumn(c.column);
            each->SetColumnSortDirection(c.column, c.direction);
            each->Rebuild(c.filter);
            Settle();
            c.before(*each);
        }
        ASSERT_EQ(Look(*list), Look(twin));
        c.change(*list);
        EXPECT_TRUE(list->Refresh(c.filter)) << "made only the changed entries' rows again";
        twin.RootDict()->Reload();
        twin.Rebuild(c.filter);
        Settle();
        EXPECT_EQ(Look(*list), Look(twin));
        Forget();
    }
}

TEST_F(RefreshTest, AChangeTouchesTheRowsOfItsEntryOnly) {
    Open({{"a", Str("1")}, {"b", Str("2")}, {"c", Dict({{"in", Str("x")}})}, {"d", Str("4")}});
    Expand(*list, "c");
    Settle();
    const QAbstractItemModel* const model = list->View()->model();
    int resets = 0;
    int layouts = 0;
    int inserted = 0;
    int removed = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    const framework::ListboxRow* const a = &list->Row(RowOf("a"));
    const framework::ListboxRow* const inner = &list->Row(RowOf("c\tin"));
    const std::int64_t rowsChanged = Owner().rowsChanged;

    // A value changed in place: no row comes or goes.
    Root().SetCFValue(Str("b"), Str("two"));
    EXPECT_TRUE(list->Refresh(""));
    EXPECT_EQ(list->Cell(RowOf("b"), 2), "two");
    EXPECT_EQ(inserted + removed + resets + layouts, 0);
    // An entry added: one row inserted, none other made again.
    Root().SetCFValue(Str("bb"), Str("new"));
    EXPECT_TRUE(list->Refresh(""));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(resets + layouts, 0) << "no rebuild, no sort";
    EXPECT_FALSE(list->SortRestorePending());
    EXPECT_EQ(&list->Row(RowOf("a")), a);
    EXPECT_EQ(&list->Row(RowOf("c\tin")), inner);
    EXPECT_EQ(Owner().rowsChanged, rowsChanged + 2);
    EXPECT_EQ(Rows(), (Lines{"a String 1", "b String two", "bb String new",
                             "c Dictionary (1 item) +", "  in String x", "d String 4"}));

    // A domain read again, or another filter: every row is made again.
    Root().Reload();
    EXPECT_FALSE(list->Refresh(""));
    EXPECT_FALSE(list->Refresh("x"));
    EXPECT_GE(resets, 2);
}

// A filter keystroke keeps the top level's order and its values' widths from the rebuild before:
// after changes made in the window and outside, every rebuild shows and sizes what a list opened
// afresh on the domain would.
TEST_F(RefreshTest, RebuildsAfterChangesShowAndSizeWhatAFreshListWould) {
    const std::string wide(60, 'W');
    Open({{"alpha", Str("one")}, {"beta", Str(wide)}, {"gamma", Num(3)}, {"delta", Str("d")}});
    const auto fresh = [this](const std::string& filter) {
        DefaultsListBox twin;
        twin.resize(list->size());
        twin.SetBundleID(id);
        twin.Rebuild(filter);
        Settle();
        return std::make_pair(Look(twin), twin.WidthExpression(2));
    };
    const auto shown = [this](const std::string& filter) {
        list->Rebuild(filter);
        Settle();
        return std::make_pair(Look(*list), list->WidthExpression(2));
    };
    for (const char* filter : {"a", "", "a"}) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(shown(filter), fresh(filter));
    }
    // Changed in the window, each change shown by a refresh.
    Root().SetCFValue(Str("beta"), Str("b"));
    Root().SetCFValue(Str("aa"), Str(std::string(80, 'M')));
    Root().Remove(Str("gamma"));
    EXPECT_TRUE(list->Refresh("a"));
    for (const char* filter : {"", "a", "m"}) {
        SCOPED_TRACE(std::string("after the window's changes: ") + filter);
        EXPECT_EQ(shown(filter), fresh(filter));
    }
    // Changed outside, then read again.
    const auto system = DomainStore::System();
    const auto write = [&](const char* key, const CFTypePtr& value) {
        system->SetValueForApp(key, id.FullID(), id.IsHost(),
                               std::dynamic_pointer_cast<CFPropertyList>(value));
    };
    write("aa", Str("short"));
    write("Zulu", Str(wide + wide));
    ASSERT_TRUE(system->SyncForApp(id.FullID(), id.IsHost()));
    Root().Reload();
    for (const char* filter : {"", "u", ""}) {
        SCOPED_TRACE(std::string("after outside changes: ") + filter);
        EXPECT_EQ(shown(filter), fresh(filter));
    }
}

} // namespace
