// The list's rows by flat index: adding and removing them, and the cells each shows or keeps.
#include "framework/ui/Listbox.h"

#include "framework/RuntimeException.h"
#include "framework/ui/ListboxModel.h"
#include "framework/ui/ListboxView.h"

#include <algorithm>

namespace framework {

// Rows.

ListboxRow& Listbox::RowAt(std::int64_t row) const {
    // A flat index that mRows cannot resolve ends here with an exception, so callers use the
    // returned reference without a null check.
    ListboxRow* const found = mRows.At(row);
    if (found == nullptr) {
        throw OutOfBoundsException();
    }
    return *found;
}

void Listbox::CheckColumn(std::int64_t column) const {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
}

// Returns a cell that may be written to. A row that so far answered from the source first gets a
// copy of every column, not just the one asked for, because a stored row no longer asks the
// source. Without a source the copies are default cells. The reference points into row.cells and
// dies when that vector is cleared or resized.
ListboxCell& Listbox::KeptCell(ListboxRow& row, std::int64_t column) const {
    CheckColumn(column);
    if (!row.Stored()) {
        // From now on the row keeps its cells as they are told now.
        const auto columns = static_cast<std::size_t>(ColumnCount());
        // The answers are gathered in a local vector first, so a source that throws halfway leaves
        // row.cells untouched.
        std::vector<ListboxCell> cells(columns);
        if (mSource != nullptr) {
            for (std::size_t i = 0; i < columns; ++i) {
                cells[i].text = mSource->SourceCellText(row, i);
                // The type is held in one byte, so it is clamped before the cast: 300 becomes 255,
                // where a bare cast would give 44.
                cells[i].type =
                    static_cast<std::uint8_t>(std::clamp(mSource->SourceCellType(row, i), 0, 255));
                cells[i].checked = mSource->SourceCellCheck(row, i);
                cells[i].tag = mSource->SourceCellTag(row, i);
            }
        }
        row.cells.resize(columns);
        for (std::size_t i = 0; i < columns; ++i) {
            row.cells[i] = std::move(cells[i]);
        }
    }
    return row.cells[static_cast<std::size_t>(column)];
}

// This and the two lookups below do not throw on a column past the stored cells; they answer with
// an empty text, the default type or unchecked. The public getters call CheckColumn first.
std::string Listbox::TextOf(const ListboxRow& row, std::size_t column) const {
    if (row.Stored()) {
        return column < row.cells.size() ? row.cells[column].text : std::string();
    }
    return mSource != nullptr ? mSource->SourceCellText(row, column) : std::string();
}

int Listbox::TypeOf(const ListboxRow& row, std::size_t column) const {
    if (row.Stored()) {
        return column < row.cells.size() ? row.cells[column].type : TypeDefault;
    }
    return mSource != nullptr ? mSource->SourceCellType(row, column) : TypeDefault;
}

bool Listbox::CheckOf(const ListboxRow& row, std::size_t column) const {
    if (row.Stored()) {
        return column < row.cells.size() && row.cells[column].checked;
    }
    return mSource != nullptr && mSource->SourceCellCheck(row, column);
}

// Hands out four places in turn, so that a getter can return a reference to a value no row holds.
// With mNextLent at 3 the next place is (3 + 1) % 4 = 0. Texts and tags share the counter, so a
// lent reference survives at least the next three loans and may be overwritten by the fourth.
template <class T> T& Listbox::Lent(std::array<T, 4>& places) const {
    mNextLent = (mNextLent + 1) % places.size();
    return places[mNextLent];
}

std::int64_t Listbox::FlatRowOf(const QModelIndex& index) const {
    const ListboxRow* const row = ListboxModel::RowOf(index);
    return row == nullptr ? -1 : mRows.IndexOf(*row);
}

void Listbox::Append(const std::string& text, bool folder) {
    // The model is told which parent will get the row before mRows changes.
    mModel->WillAppend(mRows.AppendParent());
    mRows.Append(text, folder);
    // The view hears of the new rows on the next pass of the loop at the latest.
    if (!mSyncTimer.isActive()) {
        // Starting a running QTimer would begin its wait again, so only the first of several added
        // rows starts it and the others share that pass.
        mSyncTimer.start();
    }
}

void Listbox::AddRow(const std::string& text) {
    Append(text, false);
}

void Listbox::AddRow(const std::vector<std::string>& texts) {
    Append(texts.empty() ? std::string() : texts.front(), false);
    // Append put the row at the end, so LastIndex finds it. Texts beyond the row's cells are
    // dropped: five texts for a row of three cells lose the last two.
    ListboxRow& row = RowAt(LastIndex());
    for (std::size_t i = 1; i < texts.size() && i < row.cells.size(); ++i) {
        row.cells[i].text = texts[i];
    }
}

void Listbox::AddFolder(const std::string& text) {
    Append(text, true);
}

// The source is held as a plain pointer and must outlive its use here. It may be null; rows that
// store no cells then show empty texts, default types and no checks.
void Listbox::SetSource(ListboxSource* source, std::function<void(const void*)> release) {
    mSource = source;
    mRows.SetItemRelease(std::move(release));
}

void Listbox::AddItemRow(const ListboxItem& item) {
    mModel->WillAppend(mRows.AppendParent());
    mRows.AppendItem(item);
    if (!mSyncTimer.isActive()) {
        mSyncTimer.start();
    }
}

std::int64_t Listbox::InsertItemRow(std::int64_t parent, std::int64_t position,
                                    const ListboxItem& item) {
    // A negative parent stands for the root, so the row goes in at the top level.
    ListboxRow& owner = parent < 0 ? mRows.Root() : RowAt(parent);
    if (mRows.Expanding() || !owner.folder || !owner.expanded) {
        throw UnsupportedOperationException("a row goes among the children of an expanded folder");
    }
    // A position out of range goes to the nearest end: among four children, -5 becomes 0 and 9
    // becomes 4, after the last child.
    const auto at = static_cast<std::size_t>(
        std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(owner.children.size())));
    ListboxRow* added = nullptr;
    // The rows change inside the callback, at the moment the model chooses. InsertRow must have
    // run it before returning, since added is dereferenced next.
    mModel->InsertRow(owner, static_cast<int>(at),
                      [&] { added = &mRows.InsertItem(owner, at, item); });
    return mRows.IndexOf(*added);
}

void Listbox::DeleteAllRows() {
    AbandonEdit();
    // Read before the rows go, because afterwards there is no telling whether anything was
    // selected. The owner is told last, when the list is already empty.
    const bool hadSelection = SelCount() > 0;
    // mCheckFocus holds a pointer to a row, so it is dropped before the rows are.
    mCheckFocus.reset();
    mModel->Reset([this] { mRows.Clear(); });
    mViewSelectionStale = false;
    if (hadSelection) {
        SelectionChanged();
    }
}

void Listbox::RemoveRow(std::int64_t row) {
    ListboxRow& found = RowAt(row);
    // The row goes together with everything shown below it: a folder with three shown descendants
    // counts as 4 rows.
    RowsGoing(row, 1 + ListboxRows::ShownBelow(found));
    const std::int64_t selected = SelCount();
    AbandonEdit();
    mCheckFocus.reset();
    // After the callback found must not be used, as its row has left the list.
    mModel->RemoveRow(found, [&] { mRows.Remove(row); });
    if (SelCount() != selected) {
        SelectionChanged();
    }
}

// Cells.

std::string Listbox::Cell(std::int64_t row, std::int64_t column) const {
    // Gives the caller a copy, which lasts longer than the reference CellText returns.
    return CellText(row, column);
}

// The reference is either to the stored cell, good until that cell changes, or to a lent place
// that later calls reuse.
const std::string& Listbox::CellText(std::int64_t row, std::int64_t column) const {
    CheckColumn(column);
    const ListboxRow& found = RowAt(row);
    if (found.Stored()) {
        return found.cells[static_cast<std::size_t>(column)].text;
    }
    return Lent(mLentTexts) = TextOf(found, static_cast<std::size_t>(column));
}

// Writing one cell makes the whole row keep its cells. A bad row or column throws before anything
// changes.
void Listbox::SetCell(std::int64_t row, std::int64_t column, std::string text) {
    ListboxRow& found = RowAt(row);
    KeptCell(found, column).text = std::move(text);
    mModel->CellChanged(found, static_cast<int>(column));
}

int Listbox::CellType(std::int64_t row, std::int64_t column) const {
    CheckColumn(column);
    return TypeOf(RowAt(row), static_cast<std::size_t>(column));
}

void Listbox::SetCellType(std::int64_t row, std::int64_t column, int type) {
    ListboxRow& found = RowAt(row);
    KeptCell(found, column).type = static_cast<std::uint8_t>(std::clamp(type, 0, 255));
    mModel->CellChanged(found, static_cast<int>(column));
}

bool Listbox::CellCheck(std::int64_t row, std::int64_t column) const {
    CheckColumn(column);
    return CheckOf(RowAt(row), static_cast<std::size_t>(column));
}

void Listbox::SetCellCheck(std::int64_t row, std::int64_t column, bool checked) {
    ListboxRow& found = RowAt(row);
    KeptCell(found, column).checked = checked;
    mModel->CellChanged(found, static_cast<int>(column));
}

const Variant& Listbox::CellTag(std::int64_t row, std::int64_t column) const {
    CheckColumn(column);
    const ListboxRow& found = RowAt(row);
    if (found.Stored()) {
        return found.cells[static_cast<std::size_t>(column)].tag;
    }
    Variant& lent = Lent(mLentTags);
    lent = mSource != nullptr ? mSource->SourceCellTag(found, static_cast<std::size_t>(column))
                              : Variant();
    return lent;
}

// Unlike the other cell setters, this one does not notify the model.
void Listbox::SetCellTag(std::int64_t row, std::int64_t column, Variant tag) {
    KeptCell(RowAt(row), column).tag = std::move(tag);
}

// A tag set on the row itself wins. Otherwise the source is asked, but only for a row made of an
// item; other rows give an empty Variant.
const Variant& Listbox::RowTag(std::int64_t row) const {
    const ListboxRow& found = RowAt(row);
    if (const Variant* const tag = found.Tag()) {
        return *tag;
    }
    Variant& lent = Lent(mLentTags);
    lent = mSource != nullptr && found.ofItem ? mSource->SourceRowTag(found) : Variant();
    return lent;
}

void Listbox::SetRowTag(std::int64_t row, Variant tag) {
    RowAt(row).SetTag(std::move(tag));
}

void Listbox::RefreshRow(std::int64_t row) {
    ListboxRow& found = RowAt(row);
    if (found.ofItem) {
        // An item row drops its kept cells, including those written by SetCell or an edit. A row
        // without an item keeps them, since they are its only copy.
        found.cells.clear();
    }
    mModel->RowChanged(found);
}

void Listbox::SetRowItem(std::int64_t row, const ListboxItem& item) {
    ListboxRow& found = RowAt(row);
    if (!found.ofItem) {
        throw UnsupportedOperationException("a row that keeps its cells has no item");
    }
    mRows.ReplaceItem(found, item);
    // Cells kept from the previous item would otherwise stay, and the model would not hear of the
    // change.
    RefreshRow(row);
}

void Listbox::RefreshRows() {
    // Only repaints, leaving kept cells as they are. A scroll area draws its content on the
    // viewport, so that is the widget to update.
    mView->viewport()->update();
}

} // namespace framework
