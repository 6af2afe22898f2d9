/*
 * Checks that ListBoxState brings a list's selection, expanded rows and scroll position back after
 * its rows were rebuilt. FakeList stands for the list: it keeps rows in a plain vector and counts
 * how often rows are asked for or compared, so the tests can check the cost of a save or restore
 * as well as its result. The usual course is to set up rows, call SaveState, replace the rows with
 * fresh unselected and collapsed ones, call RestoreState and read the list back. Rows are matched
 * by identity, not by index, since indexes shift with each rebuild and expansion.
 */
#include "valuelist/ListBoxState.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A list of rows named by one-key identities; expanding a row inserts the children the table
// gives it right below it, as the real list does.
class FakeList : public StatefulList {
public:
    struct Row {
        RowIdentity identity;
        int depth = 0;
        bool selected = false;
        bool expanded = false;
        // Not explicit, so that the tests can write rows as {"a"}; such a row starts unselected
        // and collapsed, and whatever a test later finds set on it came from the restore.
        Row(std::string name, int level = 0) : identity{std::move(name)}, depth(level) {}
        const std::string& name() const { return identity.front(); }
    };
    std::vector<Row> rows;
    // An entry here makes a row expandable, even when its list of children is empty.
    std::map<std::string, std::vector<std::string>> children;
    std::int64_t scroll = 0;
    // Counts calls of RowID, including those of SaveState; tests that measure only a restore set
    // it back to 0 first.
    int rowIdCalls = 0;
    int batches = 0;
    // The list's promise that no two rows share an identity, which lets a save skip rows it need
    // not record.
    bool unique = false;
    // Finds rows by their identity instead of being walked.
    bool finds = false;
    std::int64_t lastRowAsked = -1;
    // Rows that FindRow compared, as a list that must look at rows one by one does.
    std::int64_t rowsCompared = 0;

    explicit FakeList(std::initializer_list<std::string> names) {
        for (const std::string& name : names) {
            rows.push_back({name});
        }
    }
    std::vector<std::string> SelectedNames() const {
        std::vector<std::string> names;
        for (const Row& row : rows) {
            if (row.selected) {
                names.push_back(row.name());
            }
        }
        return names;
    }
    void Select(std::initializer_list<std::int64_t> indexes) {
        for (const std::int64_t i : indexes) {
            rows[static_cast<std::size_t>(i)].selected = true;
        }
    }

    std::int64_t ListCount() const override { return static_cast<std::int64_t>(rows.size()); }
    std::int64_t SelCount() const override {
        return static_cast<std::int64_t>(SelectedNames().size());
    }
    // Every question for an identity is recorded, which shows how far and how often a save or
    // restore walked the rows.
    const RowIdentity& RowID(std::int64_t row) override {
        ++rowIdCalls;
        lastRowAsked = row;
        return rows[static_cast<std::size_t>(row)].identity;
    }
    bool UniqueIdentities() const override { return unique; }
    bool FindsRows() const override { return finds; }
    // Stops at the first match, so a hit at row i costs i + 1 comparisons and a miss costs one for
    // each row. Answers -1 when no row has the identity.
    std::int64_t FindRow(const RowIdentity& identity) override {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ++rowsCompared;
            if (rows[i].identity == identity) {
                return static_cast<std::int64_t>(i);
            }
        }
        return -1;
    }
    bool Selected(std::int64_t row) const override {
        return rows[static_cast<std::size_t>(row)].selected;
    }
    void SetSelected(std::int64_t row, bool selected) override {
        rows[static_cast<std::size_t>(row)].selected = selected;
    }
    bool Expanded(std::int64_t row) const override {
        return rows[static_cast<std::size_t>(row)].expanded;
    }
    bool Expandable(std::int64_t row) const override {
        return children.contains(rows[static_cast<std::size_t>(row)].name());
    }
    void SetExpanded(std::int64_t row, bool expanded) override {
        Row& parent = rows[static_cast<std::size_t>(row)];
        // Collapsing does nothing here, and a second expansion must not insert the children twice.
        if (!expanded || parent.expanded) {
            return;
        }
        parent.expanded = true;
        // Read before the loop: an insertion may move the rows in memory, after which parent no
        // longer refers to a live row. The name is likewise used just once, before the first
        // insertion.
        const int depth = parent.depth + 1;
        auto at = rows.begin() + row + 1;
        for (const std::string& child : children[parent.name()]) {
            // insert answers the place of the new row; one past it is where the next child goes,
            // so the children keep their order in the table.
            at = rows.insert(at, Row(child, depth)) + 1;
        }
    }
    // Leaves at most this one row selected; a negative row only clears the selection.
    void SetListIndex(std::int64_t row) override {
        for (Row& each : rows) {
            each.selected = false;
        }
        if (row >= 0) {
            rows[static_cast<std::size_t>(row)].selected = true;
        }
    }
    std::int64_t ScrollPosition() const override { return scroll; }
    void SetScrollPosition(std::int64_t row) override { scroll = row; }
    void BeginSelectionChanges() override { ++batches; }

    // Folders f0, f1, ... of two children each (f0.a, f0.b), none expanded; unique identities.
    static std::shared_ptr<FakeList> Folders(int count, bool findsRows) {
        auto list = std::make_shared<FakeList>(std::initializer_list<std::string>{});
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i);
            list->rows.push_back({name});
            list->children[name] = {name + ".a", name + ".b"};
        }
        list->unique = true;
        list->finds = findsRows;
        return list;
    }
};

// The walk can end at row 5: rows 3 and 4 are all that is selected, and row 5 is still needed as
// the neighbour after them. Rows 6 to 9 are never asked for.
TEST(ListBoxStateTest, AFlatSaveWalksOnlyToTheRowAfterTheLastSelected) {
    auto list = std::make_shared<FakeList>(std::initializer_list<std::string>{
        "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
    list->Select({3, 4});
    list->scroll = 2;
    ListBoxState state(list, false);
    state.SaveState(false);
    EXPECT_EQ(list->lastRowAsked, 5);
    EXPECT_EQ(state.Selected(), (RowIdentitySet{{"r3"}, {"r4"}}));
    EXPECT_EQ(state.BeforeFirstSelected(), RowIdentity{"r2"});
    EXPECT_EQ(state.AfterLastSelected(), RowIdentity{"r5"});
    EXPECT_EQ(state.ScrollPos(), 2);

    // Moves both selection and scroll away from what was saved, so that the checks below can pass
    // only if the restore sets them again.
    list->SetListIndex(0);
    list->scroll = 9;
    // False although a neighbour was allowed, because the result tells whether the neighbour had
    // to stand in, and here r3 and r4 were found.
    EXPECT_FALSE(state.RestoreState(true));
    EXPECT_EQ(list->SelectedNames(), (std::vector<std::string>{"r3", "r4"}));
    EXPECT_EQ(list->scroll, 2);
    EXPECT_EQ(list->batches, 1) << "a restore is one change of the selection";
    EXPECT_TRUE(state.Selected().empty()) << "a state that is not kept is applied once";
    // The first restore emptied the state, so this one applies an empty state: nothing selected
    // and the scroll at 0.
    state.RestoreState(true);
    EXPECT_TRUE(list->SelectedNames().empty());
    EXPECT_EQ(list->scroll, 0);
}

TEST(ListBoxStateTest, TheRowAfterTheLastSelectedStandsInWhenNoneOfThemIsLeft) {
    struct Case {
        const char* name;
        std::vector<std::string> rowsAfter; // the list after the rebuild
        bool selectNeighbour;
        std::vector<std::string> selected;
        // What RestoreState answers: true only where the neighbour was selected in place of the
        // lost rows.
        bool result;
    };
    // Saved: a b c d e with b and c selected; the row after the last selected is d.
    const Case cases[] = {
        {"all selected rows gone", {"a", "d", "e"}, true, {"d"}, true},
        {"neighbour not asked for", {"a", "d", "e"}, false, {}, false},
        {"one selected row left", {"a", "c", "d", "e"}, true, {"c"}, false},
        {"neighbour gone as well", {"a", "e"}, true, {}, false},
        {"neighbour differs in case", {"a", "D", "e"}, true, {}, false},
    };
    for (const Case& c : cases) {
        auto list =
            std::make_shared<FakeList>(std::initializer_list<std::string>{"a", "b", "c", "d", "e"});
        list->Select({1, 2});
        ListBoxState state(list, false);
        state.SaveState(true);
        // The selected flags live in the rows and go with them, so SelectedNames below shows only
        // what the restore selected.
        list->rows.clear();
        for (const std::string& name : c.rowsAfter) {
            list->rows.push_back({name});
        }
        EXPECT_EQ(state.RestoreState(c.selectNeighbour), c.result) << c.name;
        EXPECT_EQ(list->SelectedNames(), c.selected) << c.name;
    }

    auto last = std::make_shared<FakeList>(std::initializer_list<std::string>{"a", "b"});
    last->Select({1});
    ListBoxState state(last, false);
    state.SaveState(true);
    EXPECT_TRUE(state.AfterLastSelected().empty()) << "the last row has no row after it";
}

TEST(ListBoxStateTest, IdentitiesAreExactSoACaseVariantIsAnotherRow) {
    auto list = std::make_shared<FakeList>(std::initializer_list<std::string>{"Foo", "foo", "bar"});
    list->children = {{"Foo", {"inner"}}, {"foo", {"other"}}};
    // Turns the rows into Foo, inner, foo, bar. Index 0 still names Foo afterwards, as children go
    // in below their parent.
    list->SetExpanded(0, true);
    list->Select({0});
    ListBoxState state(list, false);
    state.SaveState(true);
    EXPECT_EQ(state.Selected(), (RowIdentitySet{{"Foo"}}));
    EXPECT_EQ(state.Expanded(), (RowIdentitySet{{"Foo"}}));

    list->rows = {{"Foo"}, {"foo"}, {"bar"}};
    state.RestoreState(true);
    std::vector<std::string> names;
    for (const auto& row : list->rows) {
        names.push_back(row.name());
    }
    // Had foo been taken for Foo, it would have been expanded too and "other" would stand after
    // it.
    EXPECT_EQ(names, (std::vector<std::string>{"Foo", "inner", "foo", "bar"}));
    EXPECT_EQ(list->SelectedNames(), (std::vector<std::string>{"Foo"}));
}

TEST(ListBoxStateTest, ARestoreExpandsSavedContainersAndFindsTheirChildrenInTheSameWalk) {
    auto list = std::make_shared<FakeList>(std::initializer_list<std::string>{"A", "B"});
    list->children = {{"A", {"A1", "A2"}}, {"A2", {"A2x"}}};
    list->SetExpanded(0, true);
    // Index 2 is A2 only because A was expanded first: the rows are then A, A1, A2, B. This adds
    // A2x at index 3, the row selected next.
    list->SetExpanded(2, true);
    list->Select({3});
    ListBoxState state(list, false);
    state.SaveState(true);
    EXPECT_EQ(state.Expanded(), (RowIdentitySet{{"A"}, {"A2"}}));

    // Only the top level is back. A2x can be found only after A is expanded, which brings A2, and
    // A2 is expanded in turn; that makes the five rows A, A1, A2, A2x, B.
    list->rows = {{"A"}, {"B"}};
    state.RestoreState(false);
    EXPECT_EQ(list->ListCount(), 5);
    EXPECT_EQ(list->SelectedNames(), (std::vector<std::string>{"A2x"}));
}

// Runs each case twice on equal lists, once where the restore must walk the rows and once where
// the list finds rows itself, and requires the same outcome from both. The walk serves as the
// reference, so no expected rows are written down.
TEST(ListBoxStateTest, AListThatFindsRowsIsRestoredAsAWalkRestoresIt) {
    struct Case {
        const char* name;
        std::vector<std::string> rowsAfter; // the top-level rows after the rebuild
        bool selectNeighbour;
    };
    // Saved: A (expanded, its A2 expanded and A2x selected), B selected, C; children come back
    // only through expansions, whatever the order of the saved identities.
    const Case cases[] = {
        {"everything back", {"A", "B", "C"}, true},
        {"the selected rows gone", {"A", "C"}, true},
        {"the selected rows and their neighbour gone", {"A"}, true},
        {"no neighbour asked for", {"C"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> outcomes;
        for (const bool finds : {false, true}) {
            auto list =
                std::make_shared<FakeList>(std::initializer_list<std::string>{"A", "B", "C"});
            list->children = {{"A", {"A1", "A2"}}, {"A2", {"A2x"}}};
            list->unique = true;
            list->finds = finds;
            list->SetExpanded(0, true);
            list->SetExpanded(2, true);
            // The rows are now A, A1, A2, A2x, B, C, so this selects A2x and B and leaves C as the
            // neighbour after them.
            list->Select({3, 4});
            list->scroll = 1;
            ListBoxState state(list, false);
            state.SaveState(true);
            list->rows.clear();
            for (const std::string& name : c.rowsAfter) {
                list->rows.push_back({name});
            }
            list->scroll = 0;
            // Forgets the calls made by SaveState, so that the check for no walk counts the
            // restore alone.
            list->rowIdCalls = 0;
            const bool neighbour = state.RestoreState(c.selectNeighbour);
            // The outcome is one flat list of texts: the answer, the scroll, then each row with
            // "+" if expanded and "*" if selected, such as "A+" or "B*".
            std::vector<std::string> outcome{neighbour ? "neighbour" : "-",
                                             std::to_string(list->scroll)};
            for (const auto& row : list->rows) {
                outcome.push_back(row.name() + (row.expanded ? "+" : "") +
                                  (row.selected ? "*" : ""));
            }
            outcomes.push_back(outcome);
            if (finds) {
                EXPECT_EQ(list->rowIdCalls, 0) << c.name << ": no walk over the rows";
            }
        }
        EXPECT_EQ(outcomes[0], outcomes[1]) << c.name;
    }
}

TEST(ListBoxStateTest, ManyExpandedRowsAndFewSelectedOnesAreRestoredAsAWalkRestoresThem) {
    // Twelve folders of two children, all expanded, f3.b and f7 selected: more expanded rows than
    // a restore finds one by one, few selected ones. Restored onto rows made again (some folders
    // gone, as a filter takes them away) and onto the very rows saved (as after a sort).
    const auto make = [](bool finds) {
        auto list = FakeList::Folders(12, finds);
        // From the last folder up, because expanding a row shifts only the rows below it; going
        // down, index 1 would be f0.a after the first expansion.
        for (std::int64_t i = 11; i >= 0; --i) {
            list->SetExpanded(i, true);
        }
        // With two children under every folder, folder k stands at row 3k. Row 11 is 3 * 3 + 2,
        // the second child of f3, and row 21 is 3 * 7, f7 itself.
        list->rows[11].selected = true; // f3.b
        list->rows[21].selected = true; // f7
        list->scroll = 5;
        return list;
    };
    const auto outcome = [](const FakeList& list, bool neighbour) {
        std::vector<std::string> seen{neighbour ? "neighbour" : "-", std::to_string(list.scroll)};
        for (const auto& row : list.rows) {
            seen.push_back(row.name() + (row.expanded ? "+" : "") + (row.selected ? "*" : ""));
        }
        return seen;
    };
    struct Case {
        const char* name;
        std::vector<std::string> rowsAfter; // empty: the rows stay as saved
    };
    const Case cases[] = {
        {"rows made again", {"f0", "f3", "f5", "f7", "f8", "f11"}},
        {"the selected rows gone", {"f0", "f3", "f5"}},
        {"rows as saved", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> outcomes;
        for (const bool finds : {false, true}) {
            const auto list = make(finds);
            ListBoxState state(list, false);
            state.SaveState(true);
            // Without new rows the saved expansion and selection are still in place, and the
            // restore must leave them as they are rather than add or lose any.
            if (!c.rowsAfter.empty()) {
                list->rows.clear();
                for (const std::string& name : c.rowsAfter) {
                    list->rows.push_back({name});
                }
            }
            list->scroll = 0;
            list->rowIdCalls = 0;
            const bool neighbour = state.RestoreState(true);
            outcomes.push_back(outcome(*list, neighbour));
            if (finds && c.rowsAfter.empty()) {
                // Only the finding list is held to this, as a walk has to ask each row for its
                // identity.
                EXPECT_EQ(list->rowIdCalls, 0) << "rows expanded already need no identity";
            }
        }
        EXPECT_EQ(outcomes[0], outcomes[1]) << c.name;
    }
}

TEST(ListBoxStateTest, ARestoreThatNamesManyRowsLooksAtEachRowAFewTimesAtMost) {
    // 400 folders, every other one expanded and every fourth selected before the rebuild; after
    // it, half of them are gone (as a filter takes them away). However many rows it names, a
    // restore costs a few looks at each row, not one search of the rows for each row it names.
    const auto list = FakeList::Folders(400, true);
    // Runs upward from the last row so that i is both the folder's number and its row, however
    // many children were already inserted below it.
    for (std::int64_t i = 399; i >= 0; --i) {
        if (i % 4 == 0) {
            list->rows[static_cast<std::size_t>(i)].selected = true;
        }
        if (i % 2 == 0) {
            list->SetExpanded(i, true);
        }
    }
    ListBoxState state(list, false);
    state.SaveState(true);
    list->rows.clear();
    for (int i = 0; i < 400; ++i) {
        // Keeps 200 folders: the 100 with i % 4 == 0, saved as expanded and selected, and the 100
        // with i % 4 == 1, saved as neither. The 100 with i % 4 == 2 were saved as expanded and
        // are gone, so looking for them finds nothing.
        if (i % 4 < 2) {
            list->rows.push_back({"f" + std::to_string(i)});
        }
    }
    list->rowIdCalls = 0;
    list->rowsCompared = 0;
    state.RestoreState(true);

    EXPECT_EQ(list->ListCount(), 400) << "the 100 expanded folders still there, with theirs";
    EXPECT_EQ(list->SelectedNames().size(), 100u);
    // The limit is 3 * 400 = 1200 looks, counting both ways of looking at a row. One FindRow for
    // each saved identity would break it by far: the 100 folders that are gone would alone cost at
    // least 200 comparisons each, 20,000 together.
    EXPECT_LE(list->rowIdCalls + list->rowsCompared, 3 * list->ListCount());
}

TEST(ListBoxStateTest, RepeatedIdentitiesAddNothingAndEmptyListsSaveOnlyTheFlag) {
    auto list = std::make_shared<FakeList>(std::initializer_list<std::string>{"x", "x", "y"});
    list->Select({0, 1});
    ListBoxState state(list, false);
    state.SaveState(false);
    // Two rows are selected, but they share the identity x and the set holds it once.
    EXPECT_EQ(state.Selected().size(), 1u);
    EXPECT_EQ(list->lastRowAsked, 2) << "the repeated row did not count as found";

    auto empty = std::make_shared<FakeList>(std::initializer_list<std::string>{});
    empty->scroll = 4;
    ListBoxState emptyState(empty, false);
    emptyState.SaveState(true);
    EXPECT_TRUE(emptyState.WasHierarchical());
    // The list stood at 4, yet nothing but the flag is taken from a list without rows. The restore
    // below then puts the scroll at 0.
    EXPECT_EQ(emptyState.ScrollPos(), 0);
    EXPECT_FALSE(emptyState.RestoreState(true));
    EXPECT_EQ(empty->scroll, 0);
}

TEST(ListBoxStateTest, AListOfUniqueIdentitiesIsAskedOnlyForTheRowsThatASaveRecords) {
    // The same rows saved with and without the promise of unique identities: the same state.
    std::vector<std::unique_ptr<ListBoxState>> states;
    std::vector<int> calls;
    for (const bool unique : {false, true}) {
        auto list = std::make_shared<FakeList>(
            std::initializer_list<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"});
        list->children = {{"c", {"c1", "c2"}}};
        // Expanded before the selection is made, as it shifts the rows: a, b, c, c1, c2, d, e, f,
        // g, h. Rows 4 and 7 are then c2 and f.
        list->SetExpanded(2, true);
        list->Select({4, 7});
        list->scroll = 3;
        list->unique = unique;
        states.push_back(std::make_unique<ListBoxState>(list, false));
        states.back()->SaveState(true);
        calls.push_back(list->rowIdCalls);
    }
    for (const auto& state : states) {
        EXPECT_EQ(state->Selected(), (RowIdentitySet{{"c2"}, {"f"}}));
        EXPECT_EQ(state->Expanded(), (RowIdentitySet{{"c"}}));
        EXPECT_EQ(state->BeforeFirstSelected(), RowIdentity{"c1"});
        EXPECT_EQ(state->AfterLastSelected(), RowIdentity{"g"});
        EXPECT_EQ(state->ScrollPos(), 3);
    }
    EXPECT_EQ(calls[0], 10) << "every row, to find repeated identities";
    // Rows a, b, e and h are neither expanded, selected nor next to a selected row that matters. d
    // is asked for because it follows c2, though the later f makes g the neighbour that is kept.
    EXPECT_EQ(calls[1], 6) << "c, c1 before the first selected, c2, d after it, f and g";
}

TEST(ListBoxStateTest, RenameMovesEveryFactOfAnIdentity) {
    auto list = std::make_shared<FakeList>(std::initializer_list<std::string>{"a", "b", "old"});
    // "old" can be expanded but has no children, so expanding it marks the row and inserts
    // nothing. "new" has a child, which makes its expansion visible in the row count.
    list->children = {{"old", {}}, {"new", {"child"}}};
    list->SetExpanded(2, true);
    list->Select({1});
    ListBoxState state(list, false);
    state.SaveState(true);
    state.Rename({"old"}, {"new"});
    // Must change nothing: identities are compared exactly, so "OLD" is not a name for anything
    // saved.
    state.Rename({"OLD"}, {"other"});
    EXPECT_EQ(state.Expanded(), (RowIdentitySet{{"new"}}));
    EXPECT_EQ(state.AfterLastSelected(), RowIdentity{"new"});

    // b, the selected row, is gone, so the neighbour has to stand in; it is found only if the
    // rename reached it. The third row counted below is the child of "new".
    list->rows = {{"a"}, {"new"}};
    EXPECT_TRUE(state.RestoreState(true));
    EXPECT_EQ(list->ListCount(), 3) << "expanded under its new identity";
    EXPECT_EQ(list->SelectedNames(), (std::vector<std::string>{"new"})) << "and the neighbour";
}

TEST(ListBoxStateTest, AStateWhoseListIsGoneDoesNothing) {
    auto list = std::make_shared<FakeList>(std::initializer_list<std::string>{"a"});
    list->Select({0});
    ListBoxState state(list, true);
    state.SaveState(false);
    // Drops the last owner the test has. The state must not keep the list alive itself, and both
    // calls below have to cope with the list being gone.
    list.reset();
    EXPECT_FALSE(state.RestoreState(true));
    state.SaveState(true);
    // Still the one row of the first save: a save without a list must not empty what was recorded
    // before.
    EXPECT_EQ(state.Selected().size(), 1u) << "unchanged";
}

} // namespace
