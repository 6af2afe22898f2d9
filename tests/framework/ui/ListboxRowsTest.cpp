/*
 * Tests the flat index over a tree of rows, where row i is the i-th one met by a pre-order walk. A
 * harness makes random changes and, after each, compares the ways of reading the index with a
 * plain walk of the tree; two further tests pin the order of nested expansions and the number of
 * flat table builds. Where Append puts a row depends on the expansion that is open, so
 * BeginExpansion and EndExpansion must pair up around the children.
 */
#include "framework/ui/ListboxRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using framework::ListboxRow;
using framework::ListboxRows;

// The rows shown, by a plain pre-order walk of the tree: what every flat index must answer.
std::vector<const ListboxRow*> Reference(const ListboxRow& root) {
    std::vector<const ListboxRow*> rows;
    // The lambda gets itself as a parameter, because an auto variable can't be named inside its
    // own initializer.
    const auto walk = [&](auto& self, const ListboxRow& row) -> void {
        for (const auto& child : row.children) {
            // A row goes in before its children. The root itself is not listed, so an empty tree
            // gives no rows.
            rows.push_back(child.get());
            self(self, *child);
        }
    };
    walk(walk, root);
    return rows;
}

// Applies random changes to one set of rows and checks the result against Reference. A change that
// finds nothing to work on leaves the tree as it is.
class RowsHarness {
public:
    ListboxRows rows;
    // The seed is fixed, so a failing step comes back on the next run with the same standard
    // library.
    std::mt19937 random{20240611};
    int names = 0;

    // Gives a number from 0 to count - 1. The count must be at least 1, since the distribution's
    // upper bound may not lie below its lower one.
    std::int64_t Pick(std::int64_t count) {
        return std::uniform_int_distribution<std::int64_t>(0, count - 1)(random);
    }
    void AddTopLevel() {
        rows.Append(std::string("r").append(std::to_string(names++)), Pick(3) == 0);
    }
    // Expands a collapsed folder with a few children, some of which expand in turn.
    void ExpandSomething(int depth = 0) {
        std::vector<std::int64_t> folders;
        for (std::int64_t i = 0; i < rows.Count(); ++i) {
            const ListboxRow* row = rows.At(i);
            if (row->folder && !row->expanded) {
                folders.push_back(i);
            }
        }
        if (folders.empty()) {
            return;
        }
        // Picks among the collected flat indexes, which still hold because nothing has changed
        // since the loop above.
        Expand(folders[static_cast<std::size_t>(Pick(static_cast<std::int64_t>(folders.size())))],
               depth);
    }
    // Opens the folder at a flat index and appends 0 to 3 children. A child folder may be opened
    // before its next sibling is added, so expansions nest, and the inner one must end before the
    // loop goes on for later siblings to land in this folder.
    void Expand(std::int64_t index, int depth) {
        ListboxRow& row = *rows.At(index);
        row.expanded = true;
        rows.BeginExpansion(row, index);
        const std::int64_t children = Pick(4);
        for (std::int64_t i = 0; i < children; ++i) {
            ListboxRow& child =
                rows.Append(std::string("c").append(std::to_string(names++)), Pick(2) == 0);
            // Started at depth 0, the recursion stops at depth 3, so one step opens at most four
            // levels.
            if (child.folder && depth < 3 && Pick(2) == 0) {
                Expand(rows.LastIndex(), depth + 1);
            }
        }
        rows.EndExpansion();
    }
    void CollapseSomething() {
        // Gives up after ten picks that hit no expanded row, so a tree with nothing open can't
        // keep it looping.
        for (int tries = 0; tries < 10 && rows.Count() > 0; ++tries) {
            const std::int64_t index = Pick(rows.Count());
            ListboxRow& row = *rows.At(index);
            if (row.expanded) {
                rows.RemoveChildren(row, index);
                row.expanded = false;
                return;
            }
        }
    }
    void RemoveSomething() {
        if (rows.Count() > 0) {
            rows.Remove(Pick(rows.Count()));
        }
    }
    void ShuffleSomething() {
        rows.BeginReorder();
        // The root's own vector is shuffled between BeginReorder and EndReorder. The entries are
        // pointers, so each subtree moves along with its top-level row.
        std::shuffle(rows.Root().children.begin(), rows.Root().children.end(), random);
        rows.EndReorder(true);
    }
    void SelectSomething() {
        if (rows.Count() > 0) {
            ListboxRow& row = *rows.At(Pick(rows.Count()));
            rows.SetSelected(row, !row.selected);
        }
    }

    // Every way of reading the flat index agrees with the reference walk.
    void Check() {
        const std::vector<const ListboxRow*> expected = Reference(rows.Root());
        ASSERT_EQ(rows.Count(), static_cast<std::int64_t>(expected.size()));
        const auto count = static_cast<std::int64_t>(expected.size());
        for (std::int64_t i = 0; i < count; ++i) {
            // The index is read upwards, then downwards, then at random, so an answer that depends
            // on the lookup before it would show.
            ASSERT_EQ(rows.At(i), expected[static_cast<std::size_t>(i)]) << "forward " << i;
        }
        for (std::int64_t i = count - 1; i >= 0; --i) {
            ASSERT_EQ(rows.At(i), expected[static_cast<std::size_t>(i)]) << "backward " << i;
        }
        for (int k = 0; k < 20 && count > 0; ++k) {
            const std::int64_t i = Pick(count);
            ASSERT_EQ(rows.At(i), expected[static_cast<std::size_t>(i)]) << "random " << i;
            ASSERT_EQ(rows.IndexOf(*expected[static_cast<std::size_t>(i)]), i);
        }
        std::int64_t selected = 0;
        std::int64_t first = -1;
        for (std::int64_t i = 0; i < count; ++i) {
            if (expected[static_cast<std::size_t>(i)]->selected) {
                first = first < 0 ? i : first;
                ++selected;
            }
        }
        ASSERT_EQ(rows.SelectedCount(), selected);
        ASSERT_EQ(rows.FirstSelected(), first);
        // One past the end and -1 answer nullptr; they are not errors.
        ASSERT_EQ(rows.At(count), nullptr);
        ASSERT_EQ(rows.At(-1), nullptr);
    }
};

TEST(ListboxRowsTest, FlatIndexFollowsEveryChangeOfTheTree) {
    RowsHarness h;
    for (int step = 0; step < 400; ++step) {
        switch (h.Pick(7)) {
        case 0:
        case 1:
            h.AddTopLevel();
            break;
        case 2:
            h.ExpandSomething();
            break;
        case 3:
            h.CollapseSomething();
            break;
        case 4:
            h.RemoveSomething();
            break;
        case 5:
            h.ShuffleSomething();
            break;
        default:
            h.SelectSomething();
            break;
        }
        // An ASSERT inside Check leaves Check alone, so this wrapper is what stops the loop at the
        // first bad step.
        ASSERT_NO_FATAL_FAILURE(h.Check()) << "after step " << step;
    }
}

TEST(ListboxRowsTest, RowsOfANestedExpansionFollowTheirFolderInOrder) {
    ListboxRows rows;
    rows.Append("a", true);
    rows.Append("b", false);
    ListboxRow& a = *rows.At(0);
    a.expanded = true;
    rows.BeginExpansion(a, 0);
    rows.Append("a1", true);
    ListboxRow& a1 = *rows.At(rows.LastIndex());
    a1.expanded = true;
    rows.BeginExpansion(a1, rows.LastIndex());
    rows.Append("a1x", false);
    // The rows are now a, a1, a1x, b: LastIndex names the row added last, at 2, not the end of the
    // list at 3.
    EXPECT_EQ(rows.LastIndex(), 2);
    rows.EndExpansion();
    // With a1's expansion ended, Append is back in a and goes after the whole subtree of a1.
    rows.Append("a2", false);
    EXPECT_EQ(rows.LastIndex(), 3);
    rows.EndExpansion();
    rows.Append("c", false);
    std::vector<std::string> texts;
    for (std::int64_t i = 0; i < rows.Count(); ++i) {
        texts.push_back(rows.At(i)->cells[0].text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "a1", "a1x", "a2", "b", "c"}));
    EXPECT_EQ(rows.At(2)->Depth(), 2);
}

TEST(ListboxRowsTest, AWalkThatExpandsAndArrangesFoldersGoesOnWithoutLookingRowsUpAgain) {
    // As a list sorted by a column restores its expanded rows: every folder met on the walk is
    // expanded and its children put in order; the walk goes on below it.
    ListboxRows rows;
    for (int i = 0; i < 50; ++i) {
        rows.Append("f" + std::to_string(i), true);
    }
    // This lookup comes before the count is taken, so a build it causes is not charged to the
    // walk.
    rows.At(0);
    const std::int64_t builds = rows.FlatTableBuilds();
    std::vector<std::string> walked;
    // Count is read again on each pass, because the children added below lengthen the list and are
    // met by this same loop.
    for (std::int64_t i = 0; i < rows.Count(); ++i) {
        ListboxRow& row = *rows.At(i);
        walked.push_back(row.cells[0].text);
        if (!row.folder || row.expanded) {
            continue;
        }
        row.expanded = true;
        rows.BeginExpansion(row, i);
        for (const char* child : {"b", "a", "c"}) {
            rows.Append(row.cells[0].text + child, false);
        }
        rows.EndExpansion();
        std::vector<ListboxRow*> order;
        // The children were added as b, a, c, so positions 1, 0, 2 put them as a, b, c.
        for (const std::size_t at : {1, 0, 2}) {
            order.push_back(row.children[at].get());
        }
        rows.Arrange(row, order);
    }
    EXPECT_EQ(rows.FlatTableBuilds(), builds);
    // 50 folders with three children each make 200 rows.
    ASSERT_EQ(walked.size(), 200u);
    EXPECT_EQ((std::vector<std::string>(walked.begin(), walked.begin() + 5)),
              (std::vector<std::string>{"f0", "f0a", "f0b", "f0c", "f1"}));
}

} // namespace
