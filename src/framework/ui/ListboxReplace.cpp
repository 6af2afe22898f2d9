// Listbox: many rows of one parent replaced in one change of the list.
#include "framework/ui/Listbox.h"

#include "framework/RuntimeException.h"
#include "framework/ui/ListboxModel.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace framework {

// Swaps rows among the children of one parent; a negative parent means the root. The checks throw
// before any row is touched. A few runs of rows are told to the view one by one, many as one
// change of layout.
std::vector<const ListboxRow*> Listbox::ReplaceChildren(std::int64_t parent,
                                                        const std::vector<const ListboxRow*>& going,
                                                        ListboxRows::PlacedItems coming) {
    ListboxRow& owner = parent < 0 ? mRows.Root() : RowAt(parent);
    if (mRows.Expanding() || !owner.folder || !owner.expanded) {
        throw UnsupportedOperationException("rows change among the children of an expanded folder");
    }
    std::vector<std::size_t> positions;
    positions.reserve(going.size());
    for (const ListboxRow* row : going) {
        if (row->parent != &owner) {
            throw UnsupportedOperationException("a row goes from among its parent's children");
        }
        positions.push_back(static_cast<std::size_t>(row->indexInParent));
    }
    // Many rows most often come and go in order already: a look confirms it where a sort of
    // them all would move each.
    if (!std::is_sorted(positions.begin(), positions.end())) {
        std::sort(positions.begin(), positions.end());
    }
    // unique drops only equal neighbours, so it needs the positions sorted.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    const auto byPosition = [](const ListboxRows::PlacedItem& a, const ListboxRows::PlacedItem& b) {
        return a.position < b.position;
    };
    if (!std::is_sorted(coming.begin(), coming.end(), byPosition)) {
        // Stable, so items meant for one place keep the order they were given in.
        std::stable_sort(coming.begin(), coming.end(), byPosition);
    }
    std::int64_t goingRows = 0;
    for (const ListboxRow* row : going) {
        // A row counts with what shows below it: a folder with 3 rows shown counts 4.
        goingRows += 1 + ListboxRows::ShownBelow(*row);
    }
    ManyRowsGoing(goingRows);
    // Told while the rows still stand, since their index and the rows below them cannot be read
    // after the removal.
    for (const ListboxRow* row : going) {
        RowsGoing(mRows.IndexOf(*row), 1 + ListboxRows::ShownBelow(*row));
    }
    const std::int64_t selected = SelCount();
    if (!going.empty()) {
        AbandonEdit();
        mCheckFocus.reset();
    }
    std::vector<ListboxRow*> added;
    // A false answer comes before anything was changed, so the single change of layout starts from
    // the same rows and positions.
    if (!ReplaceChildrenByRuns(owner, positions, coming, added)) {
        // The model asks about the ancestors of persistent indexes, one after another, hence a set
        // rather than a search through going.
        std::unordered_set<const ListboxRow*> goingRows(going.begin(), going.end());
        mModel->ReplaceChildren(
            owner, [&](const ListboxRow& row) { return goingRows.contains(&row); },
            [&] { added = mRows.ReplaceChildren(owner, std::move(positions), coming); });
        mViewSelectionStale = true;
        // A running timer is left alone, so that repeated calls do not put off its tick.
        if (!mSyncTimer.isActive()) {
            mSyncTimer.start();
        }
    }
    // Rows that went may have been selected; the event is raised where the count differs.
    if (SelCount() != selected) {
        SelectionChanged();
    }
    return {added.begin(), added.end()};
}

bool Listbox::ReplaceChildrenByRuns(ListboxRow& owner, const std::vector<std::size_t>& going,
                                    const ListboxRows::PlacedItems& coming,
                                    std::vector<ListboxRow*>& added) {
    // Runs of rows side by side: each is told to the view as one removal or insertion, as long as
    // there are few; else the view hears of one change of layout.
    constexpr std::size_t kRunsToldOneByOne = 8;
    std::vector<std::pair<std::size_t, std::size_t>> removals; // first, count
    // Positions 2, 3, 4, 7 become the runs (2, 3) and (7, 1), which relies on them being sorted
    // and free of duplicates.
    for (const std::size_t position : going) {
        if (!removals.empty() && removals.back().first + removals.back().second == position) {
            ++removals.back().second;
        } else {
            removals.emplace_back(position, 1);
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> insertions; // index in coming, count
    for (std::size_t i = 0; i < coming.size(); ++i) {
        // Items for positions 1, 1, 4 become (0, 2) and (2, 1): equal positions make a run,
        // neighbouring ones do not.
        if (i > 0 && coming[i].position == coming[i - 1].position) {
            ++insertions.back().second;
        } else {
            insertions.emplace_back(i, 1);
        }
    }
    if (removals.size() + insertions.size() > kRunsToldOneByOne) {
        return false;
    }
    // From the back, so that a removal does not shift the runs still to go: 7 leaves before 2 to
    // 4.
    for (auto run = removals.rbegin(); run != removals.rend(); ++run) {
        std::vector<std::size_t> positions(run->second);
        std::iota(positions.begin(), positions.end(), run->first);
        mModel->RemoveRows(owner, static_cast<int>(run->first),
                           static_cast<int>(run->first + run->second - 1),
                           [&] { mRows.ReplaceChildren(owner, std::move(positions), {}); });
    }
    // Each run goes in after those before it: its place among the children counts them.
    std::size_t before = 0;
    for (const auto& [first, count] : insertions) {
        ListboxRows::PlacedItems run(coming.begin() + static_cast<std::ptrdiff_t>(first),
                                     coming.begin() + static_cast<std::ptrdiff_t>(first + count));
        // Positions count the children left after the removals. With two rows already put in at 1,
        // the run for 4 goes in at 4 + 2 = 6.
        const std::size_t at = run.front().position + before;
        for (ListboxRows::PlacedItem& each : run) {
            each.position = at;
        }
        mModel->InsertRows(owner, static_cast<int>(at), static_cast<int>(count), [&] {
            const std::vector<ListboxRow*> rows = mRows.ReplaceChildren(owner, {}, run);
            added.insert(added.end(), rows.begin(), rows.end());
        });
        before += count;
    }
    return true;
}

} // namespace framework
