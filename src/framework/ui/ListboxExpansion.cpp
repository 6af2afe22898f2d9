// How the list opens and closes its folders, by the program or by hand in the view: an opened
// folder's children stand where the sorted column puts them.
#include "framework/ui/Listbox.h"

#include "framework/ui/ListboxModel.h"
#include "framework/ui/ListboxOrder.h"
#include "framework/ui/ListboxView.h"

namespace framework {

bool Listbox::RowIsFolder(std::int64_t row) const {
    return RowAt(row).folder;
}

std::int64_t Listbox::RowDepth(std::int64_t row) const {
    return RowAt(row).Depth();
}

bool Listbox::Expanded(std::int64_t row) const {
    return RowAt(row).expanded;
}

void Listbox::SetExpanded(std::int64_t row, bool expanded) {
    ListboxRow& found = RowAt(row);
    if (!found.folder || found.expanded == expanded) {
        return;
    }
    if (expanded) {
        Expand(found, row);
    } else {
        Collapse(found, row);
    }
}

void Listbox::Expand(ListboxRow& row, std::int64_t index) {
    // The folder must be known to the view before its children are announced under it.
    mModel->Publish();
    row.expanded = true;
    mRows.BeginExpansion(row, index);
    const auto show = [&] {
        mModel->Publish();
        ShowExpanded(row, true);
    };
    // An expansion inside this one (a child added expanded) says what it says of its own rows.
    mExpansionInOrderOf.reset();
    try {
        Event_ExpandRow(index);
        mRows.EndExpansion();
    } catch (...) {
        mRows.EndExpansion();
        show();
        throw;
    }
    const std::optional<std::size_t> inOrderOf = std::exchange(mExpansionInOrderOf, std::nullopt);
    try {
        OrderChildren(row, index, inOrderOf);
    } catch (...) {
        show();
        throw;
    }
    show();
}

void Listbox::OrderChildren(ListboxRow& row, std::int64_t index,
                            std::optional<std::size_t> inOrderOf) {
    if (mSortedColumn < 0 || mSortedColumn >= ColumnCount() || row.children.size() < 2) {
        return;
    }
    const auto column = static_cast<std::size_t>(mSortedColumn);
    if (inOrderOf == column && mSortDirections[column] >= 0) {
        return;
    }
    // The children's flat indexes, by place, for the owner's answer: the flat table is not
    // built again for them.
    std::vector<std::int64_t> flat;
    flat.reserve(row.children.size());
    for (std::int64_t next = index + 1; const auto& child : row.children) {
        flat.push_back(next);
        next += 1 + ListboxRows::ShownBelow(*child);
    }
    const ListboxOrder order = SortOrder([&](const ListboxRow& child) {
        return flat[static_cast<std::size_t>(child.indexInParent)];
    });
    if (order.InOrder(row)) {
        return;
    }
    const std::vector<ListboxRow*> sorted = order.Sorted(row);
    // Children the view has not heard of yet are put in place before it does.
    if (row.Published() == 0) {
        mRows.Arrange(row, sorted);
        return;
    }
    mModel->Reorder([&] { mRows.Arrange(row, sorted); });
    mViewSelectionStale = true;
    if (!mSyncTimer.isActive()) {
        mSyncTimer.start();
    }
}

void Listbox::Collapse(ListboxRow& row, std::int64_t index) {
    const std::int64_t selected = SelCount();
    const QModelIndex editing = mView->EditorIndex();
    if (editing.isValid()) {
        for (const ListboxRow* above = ListboxModel::RowOf(editing)->parent; above != nullptr;
             above = above->parent) {
            if (above == &row) {
                AbandonEdit();
                break;
            }
        }
    }
    mCheckFocus.reset();
    if (const std::int64_t below = ListboxRows::ShownBelow(row); below > 0) {
        RowsGoing(index + 1, below);
    }
    mModel->RemoveChildren(row, [&] { mRows.RemoveChildren(row, index); });
    row.expanded = false;
    ShowExpanded(row, false);
    if (SelCount() != selected) {
        mViewSelectionStale = true;
    }
    Event_CollapseRow(index);
    if (SelCount() != selected) {
        SelectionChanged();
    }
}

void Listbox::ShowExpanded(const ListboxRow& row, bool expanded) {
    const QModelIndex index = mModel->IndexOf(row);
    if (index.isValid() && mView->isExpanded(index) != expanded) {
        ++mExpandingView;
        mView->setExpanded(index, expanded);
        --mExpandingView;
    }
}

void Listbox::OnViewExpanded(const QModelIndex& index, bool expanded) {
    ListboxRow* const row = ListboxModel::RowOf(index);
    if (mExpandingView > 0 || mDestroying || row == nullptr || row->expanded == expanded) {
        return;
    }
    if (expanded) {
        Expand(*row, mRows.IndexOf(*row));
    } else {
        Collapse(*row, mRows.IndexOf(*row));
    }
}

} // namespace framework
