/*
 * Answers a Qt view's questions about a tree of rows and keeps the view in step while that tree
 * changes. What the view may see of a row's children is the published count, not the size of the
 * child vector. WillAppend notes one parent in mPending, and Publish announces the tail of its
 * children. Structural changes settle that parent first, so that the positions they announce agree
 * with what the view knows, then run the caller's fn between the matching signals. Reset drops it
 * instead.
 */
#include "framework/ui/ListboxModel.h"

#include "framework/ShownLine.h"

#include <algorithm>
#include <vector>

namespace framework {

ListboxModel::ListboxModel(ListboxRows& rows, Cells& cells, QObject* parent)
    : QAbstractItemModel(parent), mRows(rows), mCells(cells) {}

ListboxRow* ListboxModel::RowOf(const QModelIndex& index) {
    return static_cast<ListboxRow*>(index.internalPointer());
}

QModelIndex ListboxModel::IndexOf(const ListboxRow& row, int column) const {
    // The root and a row still waiting both give the invalid index, which Qt reads as the top
    // level. A caller that must tell them apart tests IsPublished() first, as Publish() does.
    if (row.parent == nullptr || !row.IsPublished()) {
        return {};
    }
    return createIndex(row.indexInParent, column, const_cast<ListboxRow*>(&row));
}

QModelIndex ListboxModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= mColumns || (parent.isValid() && parent.column() != 0)) {
        return {};
    }
    const ListboxRow& owner = parent.isValid() ? *RowOf(parent) : mRows.Root();
    // With 5 children of which 3 are published, row 3 is refused although the vector holds it.
    if (row >= owner.Published()) {
        return {};
    }
    return createIndex(row, column, owner.children[static_cast<std::size_t>(row)].get());
}

QModelIndex ListboxModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    const ListboxRow* const owner = RowOf(child)->parent;
    if (owner == nullptr || owner->parent == nullptr) {
        return {};
    }
    return IndexOf(*owner);
}

int ListboxModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return mRows.Root().Published();
    }
    return parent.column() == 0 ? RowOf(parent)->Published() : 0;
}

int ListboxModel::columnCount(const QModelIndex&) const {
    return mColumns;
}

bool ListboxModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return mRows.Root().Published() > 0;
    }
    // A folder shows its disclosure triangle whether or not it has children now.
    return parent.column() == 0 && RowOf(parent)->folder;
}

QVariant ListboxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= mColumns) {
        return {};
    }
    const ListboxRow& row = *RowOf(index);
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // Only what a row shows of the text reaches the view, which lays it out at every paint.
        const std::string text = mCells.Text(row, column);
        const std::size_t shown = ShownPrefix(text);
        QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(shown));
        if (shown < text.size()) {
            display += QChar(0x2026);
        }
        return display;
    }
    // The editor starts from the text without the display's cut, else the ellipsis would be
    // committed as part of it.
    case Qt::EditRole:
        return QString::fromStdString(mCells.Text(row, column));
    case Qt::CheckStateRole:
        if (mCells.Type(row, column) == kCheckBox) {
            return mCells.Check(row, column) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ListboxModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const ListboxRow& row = *RowOf(index);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!row.folder) {
        flags |= Qt::ItemNeverHasChildren;
    }
    if (index.column() < mColumns) {
        const int type = mCells.Type(row, static_cast<std::size_t>(index.column()));
        if (type == kEditable) {
            flags |= Qt::ItemIsEditable;
        } else if (type == kCheckBox) {
            flags |= Qt::ItemIsUserCheckable;
        }
    }
    return flags;
}

bool ListboxModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() >= mColumns) {
        return false;
    }
    ListboxRow& row = *RowOf(index);
    const int column = index.column();
    const int type = mCells.Type(row, static_cast<std::size_t>(column));
    if (role == Qt::CheckStateRole && type == kCheckBox) {
        ListboxCell& cell = mCells.Kept(row, static_cast<std::size_t>(column));
        // Qt::Checked is 2, so a partial check (1) is kept as unchecked. The cell holds the new
        // state and the view is told before onUserCheck hears of it.
        cell.checked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        if (onUserCheck) {
            onUserCheck(row, column, cell.checked);
        }
        return true;
    }
    // An edit is neither stored nor signalled here: the text goes to onCommit, and the view learns
    // of a new text through CellChanged or RowChanged.
    if (role == Qt::EditRole && type == kEditable) {
        const std::string text = value.toString().toStdString();
        if (onCommit) {
            onCommit(row, column, text);
        }
        return true;
    }
    return false;
}

QVariant ListboxModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < mHeadings.size()) {
        return mHeadings[section];
    }
    return {};
}

void ListboxModel::Publish() {
    if (mPending == nullptr) {
        return;
    }
    auto* const owner = const_cast<ListboxRow*>(mPending);
    // Cleared before the signals, so a call that comes back here from a slot finds nothing to
    // announce.
    mPending = nullptr;
    // The list publishes a folder before it adds children to it.
    if (owner->parent != nullptr && !owner->IsPublished()) {
        return;
    }
    const int count = static_cast<int>(owner->children.size());
    if (count <= owner->Published()) {
        return;
    }
    // With 3 published and 5 children this announces rows 3 to 4. The count rises only after the
    // begin call, as Qt expects rowCount to give the old number until then.
    beginInsertRows(owner->parent == nullptr ? QModelIndex() : IndexOf(*owner), owner->Published(),
                    count - 1);
    owner->SetPublished(count);
    endInsertRows();
}

void ListboxModel::WillAppend(const ListboxRow& parent) {
    // Further rows under the same parent join the waiting ones. A change of parent announces the
    // old one's rows first, which also makes a folder just added known to the view before it gets
    // children of its own.
    if (mPending != &parent) {
        Publish();
        mPending = &parent;
    }
}

void ListboxModel::SetColumnCount(int columns) {
    columns = std::max(columns, 1);
    if (columns == mColumns) {
        return;
    }
    Publish();
    if (columns > mColumns) {
        beginInsertColumns({}, mColumns, columns - 1);
        mColumns = columns;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, columns, mColumns - 1);
        mColumns = columns;
        endRemoveColumns();
    }
    // Headings are never dropped: after a narrowing their texts stay and are there again once the
    // columns return.
    while (mHeadings.size() < mColumns) {
        mHeadings.append(QString());
    }
}

void ListboxModel::SetHeading(int column, const QString& text) {
    while (mHeadings.size() <= column) {
        mHeadings.append(QString());
    }
    mHeadings[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString ListboxModel::Heading(int column) const {
    return column >= 0 && column < mHeadings.size() ? mHeadings[column] : QString();
}

// The published count is left to fn here, unlike in RemoveRows, which sets it itself. Children the
// view does not know of go without signals.
void ListboxModel::RemoveChildren(ListboxRow& row, const std::function<void()>& fn) {
    Publish();
    if (row.Published() == 0) {
        fn();
        return;
    }
    beginRemoveRows(IndexOf(row), 0, row.Published() - 1);
    fn();
    endRemoveRows();
}

void ListboxModel::RemoveRow(ListboxRow& row, const std::function<void()>& fn) {
    Publish();
    if (!row.IsPublished()) {
        fn();
        return;
    }
    // The index is made before fn runs, since fn may destroy the row; nothing reads the row
    // afterwards.
    const QModelIndex parent = row.parent->parent == nullptr ? QModelIndex() : IndexOf(*row.parent);
    beginRemoveRows(parent, row.indexInParent, row.indexInParent);
    fn();
    endRemoveRows();
}

void ListboxModel::InsertRow(ListboxRow& parent, int position, const std::function<void()>& fn) {
    InsertRows(parent, position, 1, fn);
}

void ListboxModel::RemoveRows(ListboxRow& parent, int first, int last,
                              const std::function<void()>& fn) {
    Publish();
    const std::int32_t published = parent.Published();
    if ((parent.parent != nullptr && !parent.IsPublished()) || first >= published) {
        fn();
        return;
    }
    // Rows past the published ones were never shown, so the signal leaves them out: with 5
    // published, removing 2 to 9 announces 2 to 4 and leaves 2 published.
    last = std::min(last, published - 1);
    beginRemoveRows(parent.parent == nullptr ? QModelIndex() : IndexOf(parent), first, last);
    fn();
    parent.SetPublished(published - (last - first + 1));
    endRemoveRows();
}

void ListboxModel::InsertRows(ListboxRow& parent, int position, int count,
                              const std::function<void()>& fn) {
    Publish();
    if (parent.parent != nullptr && !parent.IsPublished()) {
        fn();
        return;
    }
    // Position 2 with count 3 announces 2 to 4, so count must be at least 1. The published count
    // is raised from its value after fn, so fn must leave it alone.
    beginInsertRows(parent.parent == nullptr ? QModelIndex() : IndexOf(parent), position,
                    position + count - 1);
    fn();
    parent.SetPublished(parent.Published() + count);
    endInsertRows();
}

void ListboxModel::ReplaceChildren(ListboxRow& parent,
                                   const std::function<bool(const ListboxRow&)>& going,
                                   const std::function<void()>& fn) {
    Publish();
    if (parent.parent != nullptr && !parent.IsPublished()) {
        fn();
        return;
    }
    emit layoutAboutToBeChanged();
    // Read after the signal, because views may save further persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    // Which of them go, found while their rows still exist.
    std::vector<bool> gone(static_cast<std::size_t>(before.size()), false);
    for (qsizetype i = 0; i < before.size(); ++i) {
        // going may name just the top of a removed branch, so the climb towards the root also
        // finds rows that go with an ancestor.
        for (const ListboxRow* row = RowOf(before[i]); row != nullptr; row = row->parent) {
            if (going(*row)) {
                gone[static_cast<std::size_t>(i)] = true;
                break;
            }
        }
    }
    fn();
    parent.SetPublished(static_cast<std::int32_t>(parent.children.size()));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // gone is tested first: the pointer in the index of a removed row must not be followed
        // after fn.
        ListboxRow* const row = gone[static_cast<std::size_t>(i)] ? nullptr : RowOf(before[i]);
        after.append(row == nullptr ? QModelIndex()
                                    : createIndex(row->indexInParent, before[i].column(), row));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ListboxModel::Reset(const std::function<void()>& fn) {
    // A reset makes the view read everything again, and fn may delete the row that was waiting.
    mPending = nullptr;
    beginResetModel();
    fn();
    endResetModel();
}

void ListboxModel::Reorder(const std::function<void()>& fn) {
    Publish();
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    fn();
    QModelIndexList after;
    after.reserve(before.size());
    // An old index holds a stale row number but a good pointer, so a row moved from 4 to 1 gets
    // its new index from indexInParent. fn must therefore renumber the rows and delete none that
    // is indexed.
    for (const QModelIndex& old : before) {
        ListboxRow* const row = RowOf(old);
        after.append(createIndex(row->indexInParent, old.column(), row));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ListboxModel::RowChanged(const ListboxRow& row) {
    // A waiting row needs no signal, as the view reads its cells once it is announced.
    if (row.parent != nullptr && row.IsPublished()) {
        emit dataChanged(IndexOf(row, 0), IndexOf(row, mColumns - 1));
    }
}

void ListboxModel::CellChanged(const ListboxRow& row, int column) {
    if (row.parent != nullptr && row.IsPublished()) {
        const QModelIndex cell = IndexOf(row, column);
        emit dataChanged(cell, cell);
    }
}

} // namespace framework
