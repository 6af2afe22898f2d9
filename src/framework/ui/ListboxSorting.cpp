// The list's sorted column and its direction, chosen by the program or by a press on a header.
#include "framework/ui/Listbox.h"

#include "framework/ui/ListboxModel.h"
#include "framework/ui/ListboxOrder.h"
#include "framework/ui/ListboxView.h"

#include <QHeaderView>

namespace framework {

// A column out of range means no sorted column, stored as -1. A column without a direction yet
// takes its first direction; one set earlier is kept. The rows are not sorted here.
void Listbox::SetSortedColumn(std::int64_t column) {
    mSortedColumn = column >= 0 && column < ColumnCount() ? column : -1;
    if (mSortedColumn >= 0 && mSortDirections[static_cast<std::size_t>(mSortedColumn)] == 0) {
        mSortDirections[static_cast<std::size_t>(mSortedColumn)] =
            mFirstSortDirections[static_cast<std::size_t>(mSortedColumn)];
    }
    UpdateSortIndicator();
}

int Listbox::ColumnSortDirection(std::int64_t column) const {
    CheckColumn(column);
    return mSortDirections[static_cast<std::size_t>(column)];
}

// Only the sign of direction counts, and 0 leaves the column without a direction.
void Listbox::SetColumnSortDirection(std::int64_t column, int direction) {
    CheckColumn(column);
    mSortDirections[static_cast<std::size_t>(column)] = direction < 0   ? SortDescending
                                                        : direction > 0 ? SortAscending
                                                                        : 0;
    UpdateSortIndicator();
}

int Listbox::FirstSortDirection(std::int64_t column) const {
    CheckColumn(column);
    return mFirstSortDirections[static_cast<std::size_t>(column)];
}

// Unlike the current direction this is never stored as 0: 0 becomes ascending, so a header press
// has a direction to start with.
void Listbox::SetFirstSortDirection(std::int64_t column, int direction) {
    CheckColumn(column);
    mFirstSortDirections[static_cast<std::size_t>(column)] =
        direction < 0 ? SortDescending : SortAscending;
}

// Pressing the sorted column again reverses it; another column, or one without a direction, starts
// with its first direction. If that is ascending for column 2, two presses give ascending, then
// descending, and a return from another column gives ascending again.
void Listbox::PressHeader(std::int64_t column) {
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    int& direction = mSortDirections[static_cast<std::size_t>(column)];
    if (column == mSortedColumn && direction != 0) {
        direction = -direction;
    } else {
        mSortedColumn = column;
        direction = mFirstSortDirections[static_cast<std::size_t>(column)];
    }
    UpdateSortIndicator();
    Sort();
}

void Listbox::UpdateSortIndicator() {
    QHeaderView* const header = mView->header();
    if (mSortedColumn < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    // A direction of 0 is shown as ascending.
    header->setSortIndicator(static_cast<int>(mSortedColumn), ColumnSortDirection(mSortedColumn) < 0
                                                                  ? Qt::DescendingOrder
                                                                  : Qt::AscendingOrder);
}

// The owner is asked first; an answer of true ends the matter and the rows are not sorted here.
void Listbox::Sort() {
    mModel->Publish();
    if (Event_SortColumn(mSortedColumn)) {
        return;
    }
    SortRows();
}

// Needs a sorted column, as it indexes the directions with it. The column is copied into the
// callbacks, so a later change of mSortedColumn does not affect an order already made. flatIndex
// decides which indexes the owner gets for the two rows compared.
ListboxOrder Listbox::SortOrder(std::function<std::int64_t(const ListboxRow&)> flatIndex) {
    const std::int64_t column = mSortedColumn;
    return ListboxOrder(
        static_cast<std::size_t>(column), mSortDirections[static_cast<std::size_t>(column)] < 0,
        [this, column, flatIndex = std::move(flatIndex)](const ListboxRow& a, const ListboxRow& b,
                                                         std::int64_t& result) {
            return Event_CompareRows(flatIndex(a), flatIndex(b), column, result);
        },
        [this, column](const ListboxRow& row) {
            return TextOf(row, static_cast<std::size_t>(column));
        },
        mSource);
}

void Listbox::SortRows() {
    if (mSortedColumn < 0 || mSortedColumn >= ColumnCount() || ListCount() == 0) {
        return;
    }
    // The owner sees the rows by their flat indexes from before the sort.
    const ListboxOrder order = SortOrder([](const ListboxRow& row) { return row.flatIndex; });
    // Must come before the first comparison: it brings the flatIndex of the rows up to date, and
    // the order reads that field when it compares.
    mRows.BeginReorder();
    // Lists are mostly built in order already: only the levels that are not are sorted, and the
    // view hears of a new order only when there is one.
    std::vector<std::pair<ListboxRow*, std::vector<ListboxRow*>>> sorted;
    // Comparing can call the owner's code, which may throw. Up to here new orders are only
    // collected and no row has moved, so ending the reorder with false leaves the list as it was.
    try {
        // Visits the children of every row, top level first. The lambda receives itself as self
        // because it cannot name itself while being defined.
        const auto sortLevel = [&](auto& self, ListboxRow& parent) -> void {
            if (!order.InOrder(parent)) {
                sorted.emplace_back(&parent, order.Sorted(parent));
            }
            for (const auto& child : parent.children) {
                self(self, *child);
            }
        };
        sortLevel(sortLevel, mRows.Root());
    } catch (...) {
        mRows.EndReorder(false);
        throw;
    }
    if (sorted.empty()) {
        mRows.EndReorder(false);
        return;
    }
    // The collected pointers stay good while levels are rearranged, since Arrange moves the owning
    // pointers and not the rows. EndReorder runs inside the callback, so the places are renumbered
    // before the model goes on.
    mModel->Reorder([&] {
        for (const auto& [parent, children] : sorted) {
            mRows.Arrange(*parent, children);
        }
        mRows.EndReorder(true);
    });
    // The same rows are still selected, so the owner gets no change event, but they stand at other
    // places and the view's ranges must be set anew.
    mViewSelectionStale = true;
    if (!mSyncTimer.isActive()) {
        mSyncTimer.start();
    }
}

} // namespace framework
