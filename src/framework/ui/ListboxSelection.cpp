// The list's selection, kept in its rows and shown by the view, and where the view is scrolled.
#include "framework/ui/Listbox.h"

#include "framework/RuntimeException.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/ListboxModel.h"
#include "framework/ui/ListboxView.h"

#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

namespace framework {

// Batches nest: the depth counts them, and the change event waits for the outermost one to end.
Listbox::SelectionBatch::SelectionBatch(Listbox& list) : mList(list) {
    ++mList.mBatchDepth;
}

Listbox::SelectionBatch::~SelectionBatch() {
    if (--mList.mBatchDepth == 0 && mList.mBatchChanged) {
        // Cleared before the event, so that a batch opened by the owner's handler starts without a
        // pending change and does not raise the event again.
        mList.mBatchChanged = false;
        // An exception from the owner's answer must not leave the destructor.
        Guard([this] { mList.Event_Change(); });
    }
}

bool Listbox::Selected(std::int64_t row) const {
    return RowAt(row).selected;
}

// A value other than SelectionSingle counts as SelectionMultiple.
void Listbox::SetSelectionType(int type) {
    mSelectionType = type == SelectionSingle ? SelectionSingle : SelectionMultiple;
    mView->setSelectionMode(mSelectionType == SelectionSingle
                                ? QAbstractItemView::SingleSelection
                                : QAbstractItemView::ExtendedSelection);
    // Single selection allows one row at most, so a larger selection is cut down to the row
    // ListIndex() gives.
    if (mSelectionType == SelectionSingle && SelCount() > 1) {
        SetListIndex(ListIndex());
    }
}

// In single mode selecting goes through SetListIndex, which deselects the other rows. Deselecting
// touches this row alone in both modes.
void Listbox::SetSelected(std::int64_t row, bool selected) {
    if (selected && mSelectionType == SelectionSingle) {
        SetListIndex(row);
        return;
    }
    if (mRows.SetSelected(RowAt(row), selected)) {
        SelectionChanged();
    }
}

// Makes row the sole selection; -1 clears it. If it already is the sole one, nothing happens and
// no event is raised.
void Listbox::SetListIndex(std::int64_t row) {
    if (row < -1 || row >= ListCount()) {
        throw OutOfBoundsException();
    }
    if (row >= 0 && SelCount() == 1 && RowAt(row).selected) {
        return;
    }
    bool changed = mRows.DeselectAll();
    if (row >= 0) {
        // SetSelected stands left of the ||, so it runs even when DeselectAll has already reported
        // a change.
        changed = mRows.SetSelected(RowAt(row), true) || changed;
    }
    if (changed) {
        SelectionChanged();
    }
}

// The owner hears of the change at once or at the end of the batch, while the view is only marked
// stale. A timer already running is not restarted, so a long run of changes cannot keep putting
// the update off.
void Listbox::SelectionChanged() {
    mViewSelectionStale = true;
    if (!mSyncTimer.isActive()) {
        mSyncTimer.start();
    }
    if (mBatchDepth > 0) {
        mBatchChanged = true;
    } else {
        Event_Change();
    }
}

// Rows are published first, because the selection is given to the view as model indexes of those
// rows.
void Listbox::SyncView() {
    mModel->Publish();
    if (mViewSelectionStale) {
        ApplySelectionToView();
    }
}

// Joins neighbouring selected siblings into one range, so a large selection does not need a range
// per row. Selected siblings at 2, 3 and 5 give the ranges 2 to 3 and 5.
void Listbox::ApplySelectionToView() {
    mViewSelectionStale = false;
    QItemSelection selection;
    const ListboxRow* first = nullptr;
    const ListboxRow* last = nullptr;
    const int lastColumn = static_cast<int>(ColumnCount()) - 1;
    const auto close = [&] {
        if (first != nullptr) {
            selection.append(
                QItemSelectionRange(mModel->IndexOf(*first), mModel->IndexOf(*last, lastColumn)));
        }
    };
    mRows.ForEach([&](const ListboxRow& row) {
        if (!row.selected) {
            return;
        }
        // A selected row below the previous sibling comes between the two in flat order and ends
        // the run, as a range cannot span different parents.
        if (last != nullptr && last->parent == row.parent &&
            last->indexInParent + 1 == row.indexInParent) {
            last = &row;
            return;
        }
        close();
        first = last = &row;
    });
    // The last run has no following row to close it.
    close();
    // Selecting makes the view report a change; the flag tells OnViewSelectionChanged that it came
    // from the rows.
    mApplyingSelection = true;
    QItemSelectionModel* const model = mView->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (ListboxRow* const current = mRows.At(ListIndex())) {
        // NoUpdate moves the current row without touching the selection just set.
        model->setCurrentIndex(mModel->IndexOf(*current), QItemSelectionModel::NoUpdate);
    }
    mApplyingSelection = false;
}

// Carries the user's selection from the view into the rows. The view shows it already, so it is
// not marked stale.
void Listbox::OnViewSelectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    if (mApplyingSelection || mDestroying) {
        return;
    }
    bool changed = false;
    const auto mark = [&](const QItemSelection& ranges, bool value) {
        for (const QItemSelectionRange& range : ranges) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                const QModelIndex index = mModel->index(r, 0, range.parent());
                if (ListboxRow* const row = ListboxModel::RowOf(index)) {
                    changed = mRows.SetSelected(*row, value) || changed;
                }
            }
        }
    };
    // Deselected ranges go first, so a row named in both ends up selected.
    mark(deselected, false);
    mark(selected, true);
    if (changed) {
        Event_Change();
    }
}

// The scroll bar's value is meaningful only once pending rows are published and laid out.
std::int64_t Listbox::ScrollPosition() const {
    mModel->Publish();
    mView->ForceLayout();
    return mView->verticalScrollBar()->value();
}

void Listbox::SetScrollPosition(std::int64_t row) {
    mModel->Publish();
    mView->ForceLayout();
    QScrollBar* const bar = mView->verticalScrollBar();
    // Clamped as 64 bits before the cast, so a huge row number ends at the maximum and does not
    // wrap.
    bar->setValue(static_cast<int>(std::clamp<std::int64_t>(row, bar->minimum(), bar->maximum())));
}

} // namespace framework
