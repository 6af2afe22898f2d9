// Cell edits in the list: opening a cell's editor, taking the focus from it, and what its commit
// and its closing tell the owner.
#include "framework/ui/Listbox.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/ListboxModel.h"
#include "framework/ui/ListboxView.h"

#include <QApplication>

namespace framework {

void Listbox::EditCell(std::int64_t row, std::int64_t column) {
    CheckColumn(column);
    ListboxRow* target = &RowAt(row);
    // Another cell's open editor is committed and closed first, as a loss of focus would.
    if (mView->HasEditor()) {
        const QModelIndex open = mView->EditorIndex();
        if (ListboxModel::RowOf(open) == target && open.column() == column) {
            return;
        }
        // Rows added since the last sync must be known to the model before it can give an index
        // for one.
        mModel->Publish();
        // Committing runs the owner's handlers, which may move or remove rows. The persistent
        // index follows the row through that, where the plain pointer could be left dangling.
        const QPersistentModelIndex wanted(mModel->IndexOf(*target, static_cast<int>(column)));
        mView->CommitAndClose();
        // The owner's commit may have changed the rows, or the cell's type.
        target = ListboxModel::RowOf(wanted);
        if (target == nullptr) {
            return;
        }
    } else if (mCheckFocus && (mCheckFocus->first != target || mCheckFocus->second != column)) {
        // The pair is copied and cleared before the event, so a handler that calls back into
        // EditCell or ClearFocus does not report the same loss again.
        const auto [focusRow, focusColumn] = *mCheckFocus;
        mCheckFocus.reset();
        Event_CellLostFocus(mRows.IndexOf(*focusRow), focusColumn);
    }
    const int type = TypeOf(*target, static_cast<std::size_t>(column));
    if (type == TypeCheckbox) {
        // A checkbox opens no editor, so its focus exists only as this remembered row and column.
        mCheckFocus = std::make_pair(target, column);
        Event_CellGotFocus(mRows.IndexOf(*target), column);
        return;
    }
    if (type != TypeEditable) {
        return;
    }
    mModel->Publish();
    const QModelIndex index = mModel->IndexOf(*target, static_cast<int>(column));
    // The cell is scrolled into view before its editor opens on it.
    mView->scrollTo(index);
    mView->edit(index);
}

void Listbox::ClearFocus() {
    if (mView->HasEditor()) {
        mView->CommitAndClose();
    } else if (mCheckFocus) {
        const auto [row, column] = *mCheckFocus;
        mCheckFocus.reset();
        Event_CellLostFocus(mRows.IndexOf(*row), column);
    }
    // Takes the keyboard focus from whichever widget of the application has it, even one outside
    // the list.
    if (QWidget* const focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

bool Listbox::CellEditorOpen() const {
    return mView->HasEditor();
}

// Called before rows are removed, while the editor's row still exists.
void Listbox::AbandonEdit() {
    if (mView->HasEditor()) {
        mView->Abandon();
    }
}

void Listbox::OnUserCheck(ListboxRow& row, int column) {
    Guard([&] { Event_CellAction(mRows.IndexOf(row), column); });
}

void Listbox::OnCommit(ListboxRow& row, int column, const std::string& text) {
    Guard([&] {
        // The text is stored before the event, so a handler that reads the cell finds the new
        // value. In a row that asked the source until now, KeptCell first copies all its cells.
        KeptCell(row, column).text = text;
        mModel->CellChanged(row, column);
        Event_CellAction(mRows.IndexOf(row), column);
    });
}

void Listbox::OnEditorOpened(const QModelIndex& index) {
    // An open editor and a remembered checkbox are not both the focus, so the editor replaces it.
    mCheckFocus.reset();
    Guard([&] { Event_CellGotFocus(FlatRowOf(index), index.column()); });
}

void Listbox::OnEditorClosed(std::int64_t row, std::int64_t column) {
    // Closing an editor during the list's destruction must not call the owner's handler.
    if (mDestroying) {
        return;
    }
    Guard([&] { Event_CellLostFocus(row, column); });
}

void Listbox::OnEditorTextEdited(const QModelIndex& index) {
    // The row is looked up anew for each change, so its number is right even if rows above it came
    // or went while typing.
    Guard([&] { Event_CellTextChange(FlatRowOf(index), index.column()); });
}

} // namespace framework
