// Refresh: after a change, only the rows of the entries it changed are made again, and the list
// ends as a rebuild would leave it (rows, order, expansion, selection), whatever the sort, the
// filter and the expansion; an expansion, by the program or by hand, also leaves the rows a
// rebuild shows.
#include "ExpandByHand.h"
#include "ValueListTestSupport.h"

#include "corefoundation/CoreFoundation.h"
#include "framework/ui/Clipboard.h"
#include "platform/cf/CoreFoundation.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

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

// Expands the row at keyPath as a click on its disclosure triangle does.
void ExpandByHand(DefaultsListBox& list, const std::string& keyPath) {
    ::ExpandByHand(list, RowOfKeyPath(list, keyPath));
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
    // A second list on the same domain and of the same size, which rebuilds where the first
    // refreshes.
    std::unique_ptr<DefaultsListBox> Twin() const {
        auto twin = std::make_unique<DefaultsListBox>();
        twin->resize(list->size());
        twin->SetBundleID(id);
        return twin;
    }
    // Builds the rows under the filter, then presses the headers in order (a column pressed
    // twice sorts it downwards).
    static void BuildAndSort(DefaultsListBox& each, const std::string& filter,
                             const std::vector<int>& headers) {
        each.Rebuild(filter);
        Settle();
        for (const int column : headers) {
            each.PressHeader(column);
            Settle();
        }
    }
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
        // More rows come than stay, each compared with the staying rows' texts.
        {"many entries come among few, sorted by value downwards", "", 2, -1,
         [](DefaultsListBox&) {},
         [&](DefaultsListBox& l) {
             for (int i = 0; i < 24; ++i) {
                 root(l).SetCFValue(Str("new" + std::to_string(i)),
                                    i % 3 == 0 ? Num(i) : Str(i % 2 == 0 ? "flat" : "Zeta"));
             }
         }},
        {"many entries come among few, sorted by key, alike but for case", "", 0, 1,
         [](DefaultsListBox&) {},
         [&](DefaultsListBox& l) {
             for (const char* key : {"ALPHA", "alpha2", "BETA", "b", "Gamma0", "zz", "Zeta1", "aa",
                                     "AA", "aA", "mid", "MID", "zeta0"}) {
                 root(l).SetCFValue(Str(key), Str(key));
             }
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

TEST_F(RefreshTest, AChangeOrAnExpansionShowsWhatARebuildShowsWhateverTheSortFilterAndExpansion) {
    struct Case {
        const char* name;
        std::string filter;
        // Header presses in order, after the rows are built: a column pressed twice sorts it
        // downwards.
        std::vector<int> headers;
        // Rows expanded by hand on both lists, then rows collapsed.
        std::vector<std::string> expandByHand;
        std::vector<std::string> collapse;
        // Made to the domain through the list that refreshes; none: the expansion is the step.
        std::function<void(PrefsRoot&, DefaultsListBox&)> change;
    };
    const auto changeGammaC = [](PrefsRoot& root, DefaultsListBox& l) {
        root.SetValue(Value<CFMutableDictionary>(l, "gamma"), "c", Str("mmn"), "gamma");
    };
    const Case cases[] = {
        {"a nested value changes, sorted by value", "", {2}, {"gamma"}, {}, changeGammaC},
        {"a nested value changes, sorted by key downwards",
         "",
         {0, 0},
         {"gamma"},
         {},
         changeGammaC},
        {"an element of an array sorted by value changes",
         "",
         {2},
         {"list"},
         {},
         [](PrefsRoot& root, DefaultsListBox& l) {
             root.SetValue(Value<CFMutableArray>(l, "list"), 2, Str("mmn"), "list");
         }},
        {"a nested value changes under a filter, sorted by value", "m", {2}, {}, {}, changeGammaC},
        {"a container expanded by hand, sorted by value", "", {2}, {"gamma"}, {}, nullptr},
        {"an array expanded by hand, sorted by value downwards", "", {2, 2}, {"list"}, {}, nullptr},
        {"sorted by value, then by type: rows of one type stand in key order",
         "",
         {2, 1},
         {"gamma"},
         {},
         changeGammaC},
        {"under a filter, paths to matches collapsed by hand open again at a change elsewhere",
         "m",
         {},
         {},
         {"gamma", "list"},
         [](PrefsRoot& root, DefaultsListBox&) { root.SetCFValue(Str("alpha"), Str("new")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(id, {{"alpha", Str("yyy")},
                  {"beta", Str("bbb")},
                  {"gamma", Dict({{"a", Str("zzz m")}, {"b", Str("aaa m")}, {"c", Str("mmm")}})},
                  {"list", Arr({Str("zzz m"), Str("aaa m"), Str("mmm")})}});
        OpenList();
        const std::unique_ptr<DefaultsListBox> twin = Twin();
        for (DefaultsListBox* each : {list.get(), twin.get()}) {
            BuildAndSort(*each, c.filter, c.headers);
            for (const std::string& keyPath : c.expandByHand) {
                ASSERT_NO_FATAL_FAILURE(ExpandByHand(*each, keyPath));
            }
            for (const std::string& keyPath : c.collapse) {
                each->SetExpanded(RowOfKeyPath(*each, keyPath), false);
            }
        }
        if (c.change) {
            c.change(Root(), *list);
            EXPECT_TRUE(list->Refresh(c.filter));
            twin->RootDict()->Reload();
        }
        twin->Rebuild(c.filter);
        Settle();
        EXPECT_EQ(Look(*list), Look(*twin));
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
    // Where the view stands on rows that stay: its current row and a place it keeps. A row made
    // again would take both away.
    QTreeView* const view = list->View();
    view->selectionModel()->setCurrentIndex(model->index(0, 0, model->index(2, 0)),
                                            QItemSelectionModel::NoUpdate);
    ASSERT_EQ(view->currentIndex().data().toString(), "in");
    const QPersistentModelIndex a(model->index(0, 0));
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
    EXPECT_EQ(view->currentIndex().data().toString(), "in");
    EXPECT_EQ(view->currentIndex().parent().data().toString(), "c");
    EXPECT_EQ(a.data().toString(), "a");
    EXPECT_EQ(Owner().rowsChanged, rowsChanged + 2);
    EXPECT_EQ(Rows(), (Lines{"a String 1", "b String two", "bb String new",
                             "c Dictionary (1 item) +", "  in String x", "d String 4"}));

    // A domain read again, or another filter: every row is made again.
    Root().Reload();
    EXPECT_FALSE(list->Refresh(""));
    EXPECT_FALSE(list->Refresh("x"));
    EXPECT_GE(resets, 2);
}

// The domain's entries by their chains of keys (a dictionary key as text, an array index as a
// number), in the order of their key paths.
struct DomainEntry {
    std::vector<framework::Variant> keys;
    std::string keyPath;
};

void CollectEntries(CFTypeRef container, std::vector<framework::Variant>& keys,
                    std::vector<DomainEntry>& entries) {
    const auto add = [&](framework::Variant key, CFTypeRef value) {
        keys.push_back(std::move(key));
        const bool isContainer = CFGetTypeID(value) == CFDictionaryGetTypeID() ||
                                 CFGetTypeID(value) == CFArrayGetTypeID();
        std::string keyPath;
        for (const framework::Variant& each : keys) {
            keyPath += (keyPath.empty() ? "" : "\t") + each.StringValue();
        }
        entries.push_back({keys, std::move(keyPath)});
        if (isContainer) {
            CollectEntries(value, keys, entries);
        }
        keys.pop_back();
    };
    if (CFGetTypeID(container) == CFDictionaryGetTypeID()) {
        const auto dictionary = static_cast<CFDictionaryRef>(container);
        const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dictionary));
        std::vector<const void*> keyRefs(count);
        std::vector<const void*> values(count);
        CFDictionaryGetKeysAndValues(dictionary, keyRefs.data(), values.data());
        for (std::size_t i = 0; i < count; ++i) {
            add(framework::Variant(DefaultsListBox::KeyText(keyRefs[i])), values[i]);
        }
    } else {
        const auto array = static_cast<CFArrayRef>(container);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            add(framework::Variant(std::int64_t{i}), CFArrayGetValueAtIndex(array, i));
        }
    }
}

std::vector<DomainEntry> Entries(const std::shared_ptr<PrefsRoot>& root) {
    std::vector<DomainEntry> entries;
    std::vector<framework::Variant> keys;
    CollectEntries(root->Reference(), keys, entries);
    std::sort(entries.begin(), entries.end(),
              [](const DomainEntry& a, const DomainEntry& b) { return a.keyPath < b.keyPath; });
    return entries;
}

// Steps as a user and other programs take them, chosen at random from a fixed seed: changes to
// entries at every depth (values, types, keys, elements added and removed), expansions by the
// program and by hand, collapses, selections, header presses and filters. After each step the list
// that refreshes shows what a list that rebuilds after every step shows.
TEST_F(RefreshTest, ARandomRunOfChangesAndExpansionsShowsWhatRebuildsShow) {
    Seed(id, {{"alpha", Str("yyy")},
              {"Beta", Num(2)},
              {"beta", Str("bbb m")},
              {"gamma", Dict({{"a", Str("zzz m")}, {"b", Str("aaa m")}, {"C", Str("mmm")}})},
              {"list", Arr({Str("zzz"), Num(1), Dict({{"m", Str("x")}, {"b", Str("b")}})})},
              {"zeta", Dict({{"inner", Arr({Str("m"), Str("a")})}, {"k", Num(7)}})}});
    OpenList();
    const std::unique_ptr<DefaultsListBox> twin = Twin();
    twin->Rebuild("");
    Settle();

    std::mt19937 random(31);
    const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    const char* const words[] = {"aaa", "mmm", "zzz", "Mmm", "b m", "zz", ""};
    const char* const keys[] = {"a", "A", "b", "c", "m", "zz", "Item"};
    const char* const filters[] = {"", "", "m", "a", "Item 1", "zz"};
    const auto word = [&] { return Str(words[pick(std::size(words))]); };
    const auto newValue = [&]() -> CFTypePtr {
        switch (pick(6)) {
        case 0:
            return Num(static_cast<std::int64_t>(pick(3)));
        case 1:
            return Dict({{"a", word()}, {"B", word()}, {"m", Num(1)}});
        case 2:
            return Arr({word(), word(), Arr({word()})});
        default:
            return word();
        }
    };
    std::string filter;
    // A collapse leaves rows that a rebuild would not show (a rebuild opens the path to every
    // match again) until the next change brings them up to date.
    bool collapsedSinceChange = false;
    const auto rowsOf = [](DefaultsListBox& l, bool folders) {
        std::vector<std::string> keyPaths;
        for (std::int64_t i = 0; i < l.ListCount(); ++i) {
            if (!folders || l.RowIsFolder(i)) {
                keyPaths.push_back(l.RowInfoAt(i)->KeyPath());
            }
        }
        return keyPaths;
    };
    // A change to the entry, made through the list that refreshes.
    const auto change = [&](const DomainEntry& entry) -> std::string {
        PrefsRoot& root = Root();
        const std::string rootKey = entry.keys.front().StringValue();
        const std::vector<framework::Variant> containerKeys(entry.keys.begin(),
                                                            entry.keys.end() - 1);
        const std::shared_ptr<CFType> container =
            containerKeys.empty() ? std::shared_ptr<CFType>(list->RootDict())
                                  : RowInfo(list->RootDict(), containerKeys).Value();
        const std::string key = keys[pick(std::size(keys))];
        const std::size_t kind = pick(5);
        if (const auto dictionary = std::dynamic_pointer_cast<CFMutableDictionary>(container)) {
            const std::string own = entry.keys.back().StringValue();
            const bool free = !dictionary->HasKey(Str(key));
            if (kind == 0) {
                root.RemoveDictItem(dictionary, own, rootKey);
                return "remove " + entry.keyPath;
            }
            if (kind == 1 && free) {
                root.Rename(dictionary, own, key, containerKeys.empty() ? own : rootKey);
                return "rename " + entry.keyPath + " to " + key;
            }
            if (kind == 2 && free) {
                root.SetValue(dictionary, key, newValue(), containerKeys.empty() ? key : rootKey);
                return "add " + key + " beside " + entry.keyPath;
            }
            root.SetValue(dictionary, own, newValue(), rootKey);
            return "set " + entry.keyPath;
        }
        const auto array = framework::Cast<CFMutableArray>(container);
        const std::int64_t index = entry.keys.back().Int64Value();
        if (kind == 0) {
            root.RemoveArrayItem(array, index, rootKey);
            return "remove " + entry.keyPath;
        }
        if (kind == 1 || kind == 2) {
            root.InsertElement(array, static_cast<std::int64_t>(pick(array->Count() + 1)),
                               newValue(), rootKey);
            return "insert beside " + entry.keyPath;
        }
        root.SetValue(array, index, newValue(), rootKey);
        return "set " + entry.keyPath;
    };

    for (int step = 0; step < 400; ++step) {
        std::string what;
        const std::size_t kind = pick(20);
        if (kind < 10) {
            const std::vector<DomainEntry> entries = Entries(list->RootDict());
            if (entries.size() < 4) {
                Root().SetCFValue(Str(keys[pick(std::size(keys))]), newValue());
                what = "add at the top";
            } else {
                what = change(entries[pick(entries.size())]);
            }
            list->Refresh(filter);
            twin->RootDict()->Reload();
            collapsedSinceChange = false;
        } else if (kind < 14) {
            std::vector<std::string> collapsed;
            for (const std::string& keyPath : rowsOf(*list, true)) {
                if (!list->Expanded(RowOfKeyPath(*list, keyPath))) {
                    collapsed.push_back(keyPath);
                }
            }
            if (collapsed.empty()) {
                continue;
            }
            const std::string keyPath = collapsed[pick(collapsed.size())];
            const bool byHand = pick(2) == 0;
            what = (byHand ? "expand by hand " : "expand ") + keyPath;
            if (byHand) {
                ASSERT_NO_FATAL_FAILURE(ExpandByHand(*list, keyPath));
            } else {
                list->SetExpanded(RowOfKeyPath(*list, keyPath), true);
            }
            twin->SetExpanded(RowOfKeyPath(*twin, keyPath), true);
        } else if (kind < 15) {
            std::vector<std::string> expanded;
            for (const std::string& keyPath : rowsOf(*list, true)) {
                if (list->Expanded(RowOfKeyPath(*list, keyPath))) {
                    expanded.push_back(keyPath);
                }
            }
            if (expanded.empty()) {
                continue;
            }
            const std::string keyPath = expanded[pick(expanded.size())];
            what = "collapse " + keyPath;
            for (DefaultsListBox* each : {list.get(), twin.get()}) {
                each->SetExpanded(RowOfKeyPath(*each, keyPath), false);
            }
            collapsedSinceChange = true;
        } else if (kind < 17) {
            const std::vector<std::string> rows = rowsOf(*list, false);
            if (rows.empty()) {
                continue;
            }
            const std::string first = rows[pick(rows.size())];
            const std::string second = rows[pick(rows.size())];
            what = "select " + first + " and " + second;
            for (DefaultsListBox* each : {list.get(), twin.get()}) {
                Select(*each, {first.c_str(), second.c_str()});
            }
        } else if (kind < 19) {
            const int column = static_cast<int>(pick(3));
            what = "press header " + std::to_string(column);
            for (DefaultsListBox* each : {list.get(), twin.get()}) {
                each->PressHeader(column);
            }
        } else {
            filter = filters[pick(std::size(filters))];
            what = "filter \"" + filter + "\"";
            list->Rebuild(filter);
            collapsedSinceChange = false;
        }
        Settle();
        if (!collapsedSinceChange) {
            twin->Rebuild(filter);
            Settle();
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        ASSERT_EQ(Look(*list), Look(*twin));
    }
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

// The keys of a key path ("a\tb": "a", "b").
RowIdentity IdentityOf(const std::string& keyPath) {
    RowIdentity keys;
    std::size_t start = 0;
    for (std::size_t tab = keyPath.find('\t'); tab != std::string::npos;
         tab = keyPath.find('\t', start)) {
        keys.push_back(keyPath.substr(start, tab - start));
        start = tab + 1;
    }
    keys.push_back(keyPath.substr(start));
    return keys;
}

// The seeded domain of the paste cases: "k00" to "k29", every fifth a small dictionary, two
// arrays, the others texts.
void SeedManyEntries(const PrefsID& id) {
    const auto store = DomainStore::System();
    for (int i = 0; i < 30; ++i) {
        const std::string key = (i < 10 ? "k0" : "k") + std::to_string(i);
        const CFTypePtr value = i % 5 == 0   ? Dict({{"x", Num(i)}, {"y", Str("z")}})
                                : i % 7 == 3 ? Arr({Str("a z"), Num(i)})
                                             : Str("v" + std::to_string(i));
        store->SetValueForApp(key, id.FullID(), id.IsHost(),
                              std::dynamic_pointer_cast<CFPropertyList>(value));
    }
    ASSERT_TRUE(store->SyncForApp(id.FullID(), id.IsHost()));
    _CFPreferencesResetForTests();
}

// The clipboard's text for a paste of count entries: each key after a seeded one ("k07.p") or
// its own ("p07"), keys already there ("k07") made unique by the paste, every third value a
// small dictionary; every one matches the filter "z".
std::string PastedEntriesXML(int count, int keyStride) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int i = 0; i < count; ++i) {
        const int n = (i * keyStride) % 30;
        const std::string digits = (n < 10 ? "0" : "") + std::to_string(n);
        const std::string key = i % 4 == 0   ? "k" + digits
                                : i % 4 == 1 ? "p" + digits + "." + std::to_string(i)
                                             : "k" + digits + ".p" + std::to_string(i);
        xml += "<key>" + key + "</key>";
        xml += i % 3 == 0 ? "<dict><key>x</key><integer>" + std::to_string(i) +
                                "</integer><key>y</key><string>z</string></dict>\n"
                          : "<string>pasted z " + std::to_string(i) + "</string>\n";
    }
    return xml + "</dict>\n</plist>\n";
}

// A paste of many entries, its undo and its redo: each a change of many top-level entries in
// one go, refreshed at once, shows the rows a rebuild shows, whatever the sort, the filter and
// the expansion; the paste selects the entry it names last.
TEST_F(RefreshTest, ManyEntriesPastedUndoneAndRedoneShowWhatARebuildShows) {
    struct Case {
        const char* name;
        std::string filter;
        std::vector<int> headers;
        std::vector<std::string> expand;
        std::vector<std::string> select;
        int count;
        int keyStride;
    };
    const Case cases[] = {
        {"key order, interleaved", "", {}, {"k05", "k10"}, {"k07"}, 40, 7},
        {"a few side by side", "", {}, {"k05"}, {"k12"}, 3, 1},
        {"sorted by value downwards", "", {2, 2}, {"k10"}, {"k03", "k20"}, 40, 11},
        {"sorted by type", "", {1}, {"k15"}, {}, 25, 3},
        {"sorted by key downwards", "", {0, 0}, {"k00"}, {"k29"}, 40, 13},
        {"into an expanded dictionary under a filter matching nested values",
         "z",
         {},
         {"k05"},
         {"k05"},
         40,
         7},
        {"under a filter, sorted by value", "z", {2}, {}, {}, 40, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SeedManyEntries(id));
        OpenList();
        const std::unique_ptr<DefaultsListBox> twin = Twin();
        for (DefaultsListBox* each : {list.get(), twin.get()}) {
            BuildAndSort(*each, c.filter, c.headers);
            for (const std::string& keyPath : c.expand) {
                Expand(*each, keyPath);
            }
        }
        Select(*list, {});
        for (const std::string& keyPath : c.select) {
            list->SetSelected(RowOfKeyPath(*list, keyPath), true);
        }
        std::set<std::string> before;
        for (const DomainEntry& entry : Entries(list->RootDict())) {
            before.insert(entry.keyPath);
        }
        // Each step refreshes the list before its rebuild, which the owner defers, can run. At
        // the paste, the twin shows the pasted entries despite the filter and selects what the
        // list selected, as the list does.
        const auto refreshed = [&](bool pasted) {
            Owner().rebuildTimer.stop();
            EXPECT_TRUE(list->Refresh(c.filter));
            if (pasted) {
                for (const DomainEntry& entry : Entries(list->RootDict())) {
                    if (!before.contains(entry.keyPath)) {
                        twin->ShowDespiteFilter(IdentityOf(entry.keyPath));
                    }
                }
                ASSERT_EQ(list->SelCount(), 1);
                twin->SelectAfterStateRestoration(
                    IdentityOf(list->RowInfoAt(list->ListIndex())->KeyPath()), false);
            }
            twin->RootDict()->Reload();
            twin->Rebuild(c.filter);
            Settle();
        };
        framework::Clipboard::Put(PastedEntriesXML(c.count, c.keyStride));
        list->pasteFromClipboard(false);
        refreshed(true);
        EXPECT_EQ(Look(*list), Look(*twin)) << "pasted";
        list->HandleUndo();
        refreshed(false);
        EXPECT_EQ(ShownRows(*list), ShownRows(*twin)) << "undone";
        list->HandleRedo();
        refreshed(false);
        EXPECT_EQ(ShownRows(*list), ShownRows(*twin)) << "redone";
        Forget();
    }
}

// Many entries changed in one go reach the view as one change of its rows, however many runs of
// rows come and go; a few runs, each as a removal or an insertion of its rows.
TEST_F(RefreshTest, ManyEntriesChangedInOneGoReachTheViewAsOneChange) {
    ASSERT_NO_FATAL_FAILURE(SeedManyEntries(id));
    OpenList();
    const QAbstractItemModel* const model = list->View()->model();
    int layouts = 0;
    int inserted = 0;
    int removed = 0;
    QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    for (int i = 0; i < 30; i += 2) {
        Root().SetCFValue(Str("k" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".new"),
                          Num(i));
    }
    Root().Remove(Str("k01"));
    Root().Remove(Str("k03"));
    EXPECT_TRUE(list->Refresh(""));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(inserted + removed, 0);
    EXPECT_EQ(list->ListCount(), 30 + 15 - 2);

    layouts = 0;
    Root().SetCFValue(Str("k11.new"), Num(1));
    Root().SetCFValue(Str("k11.newer"), Num(2));
    Root().Remove(Str("k20"));
    EXPECT_TRUE(list->Refresh(""));
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(inserted, 1) << "two rows side by side, one insertion";
    EXPECT_EQ(removed, 1);
}

} // namespace
