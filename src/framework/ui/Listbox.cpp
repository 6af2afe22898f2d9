#include "framework/ui/Listbox.h"

#include "framework/RuntimeException.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/ListboxColumns.h"
#include "framework/ui/ListboxModel.h"
#include "framework/ui/ListboxOrder.h"
#include "framework/ui/ListboxView.h"
#include "framework/ui/MenuLayer.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace framework {

// The cells as the item model reads them.
class Listbox::CellReader final : public ListboxModel::Cells {
public:
    explicit CellReader(Listbox& list) : mList(list) {}
    std::string Text(const ListboxRow& row, std::size_t column) override {
        return mList.TextOf(row, column);
    }
    int Type(const ListboxRow& row, std::size_t column) override {
        return mList.TypeOf(row, column);
    }
    bool Check(const ListboxRow& row, std::size_t column) override {
        return mList.CheckOf(row, column);
    }
    ListboxCell& Kept(ListboxRow& row, std::size_t column) override {
        return mList.KeptCell(row, static_cast<std::int64_t>(column));
    }

private:
    Listbox& mList;
};

Listbox::Listbox(QWidget* parent)
    : QWidget(parent), mCellReader(std::make_unique<CellReader>(*this)) {
    mModel = new ListboxModel(mRows, *mCellReader, this);
    mView = new ListboxView(*this);
    mDelegate = new ListboxDelegate(*this, *mView);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mView);
    setFocusProxy(mView);

    mView->setModel(mModel);
    mView->setItemDelegate(mDelegate);
    mView->setRootIsDecorated(false);
    mView->header()->setStretchLastSection(false);
    mView->header()->setSectionsClickable(true);
    mView->header()->setSectionResizeMode(QHeaderView::Interactive);

    mModel->onUserCheck = [this](ListboxRow& row, int column, bool) { OnUserCheck(row, column); };
    mModel->onCommit = [this](ListboxRow& row, int column, const std::string& text) {
        OnCommit(row, column, text);
    };
    connect(mView, &QTreeView::expanded, this,
            Guarded([this](const QModelIndex& index) { OnViewExpanded(index, true); }));
    connect(mView, &QTreeView::collapsed, this,
            Guarded([this](const QModelIndex& index) { OnViewExpanded(index, false); }));
    connect(mView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Guarded([this](const QItemSelection& selected, const QItemSelection& deselected) {
                OnViewSelectionChanged(selected, deselected);
            }));
    connect(mView->header(), &QHeaderView::sectionClicked, this,
            Guarded([this](int column) { PressHeader(column); }));
    connect(mView->header(), &QHeaderView::sectionResized, this,
            Guarded([this](int column, int, int size) { OnSectionResized(column, size); }));

    mSyncTimer.setSingleShot(true);
    mSyncTimer.setInterval(0);
    connect(&mSyncTimer, &QTimer::timeout, this, [this] { Guard([this] { SyncView(); }); });

    MenuLayer::Instance().BindControlEnabler(this, [this] { Event_EnableMenuItems(); });
}

Listbox::~Listbox() {
    // The view and its editor go first, while the rows they show still exist; nothing they do on
    // the way out reaches the events any more.
    mDestroying = true;
    mSyncTimer.stop();
    delete mView;
    mView = nullptr;
    delete mModel;
    mModel = nullptr;
}

QTreeView* Listbox::View() const {
    return mView;
}

// Life.

void Listbox::Open() {
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

void Listbox::Close() {
    if (!mClosed) {
        mClosed = true;
        PrepareClose();
        Event_Close();
    }
}

void Listbox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Guard([this] { Open(); });
}

// Columns.

void Listbox::SetColumnCount(std::int64_t columns) {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(columns, 1));
    mRows.SetColumnCount(count);
    mModel->SetColumnCount(static_cast<int>(count));
    mWidths.resize(count, "*");
    mSortDirections.resize(count, 0);
    mFirstSortDirections.resize(count, SortAscending);
    if (mSortedColumn >= static_cast<std::int64_t>(count)) {
        mSortedColumn = -1;
    }
    ApplyColumnWidths();
    UpdateSortIndicator();
}

std::string Listbox::Heading(std::int64_t column) const {
    return mModel->Heading(static_cast<int>(column)).toStdString();
}

void Listbox::SetHeading(std::int64_t column, const std::string& text) {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    mModel->SetHeading(static_cast<int>(column), QString::fromStdString(text));
}

bool Listbox::HasHeading() const {
    return !mView->isHeaderHidden();
}

void Listbox::SetHasHeading(bool shown) {
    mView->setHeaderHidden(!shown);
}

std::string Listbox::ColumnWidths() const {
    return ListboxColumns::Join(mWidths);
}

void Listbox::SetColumnWidths(const std::string& widths) {
    mWidths = ListboxColumns::Split(widths, mWidths.size());
    ApplyColumnWidths();
}

std::string Listbox::WidthExpression(std::int64_t column) const {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    return mWidths[static_cast<std::size_t>(column)];
}

void Listbox::SetWidthExpression(std::int64_t column, const std::string& expression) {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    mWidths[static_cast<std::size_t>(column)] = expression.empty() ? "*" : expression;
    ApplyColumnWidths();
}

std::int64_t Listbox::WidthActual(std::int64_t column) const {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    return mView->header()->sectionSize(static_cast<int>(column));
}

void Listbox::ApplyColumnWidths() {
    const std::vector<int> widths = ListboxColumns::Actual(mWidths, mView->viewport()->width());
    mApplyingWidths = true;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        mView->header()->resizeSection(static_cast<int>(i), widths[i]);
    }
    mApplyingWidths = false;
}

void Listbox::OnSectionResized(int column, int size) {
    if (mApplyingWidths || column < 0 || column >= ColumnCount()) {
        return;
    }
    // The user dragged the column's edge: it keeps that width, shared columns take the rest.
    mWidths[static_cast<std::size_t>(column)] = std::to_string(size);
    ApplyColumnWidths();
}

void Listbox::SetHierarchical(bool hierarchical) {
    mHierarchical = hierarchical;
    mView->setRootIsDecorated(hierarchical);
}

std::string Listbox::TextFont() const {
    return font().family().toStdString();
}

void Listbox::SetTextFont(const std::string& family) {
    QFont rows = font();
    rows.setFamily(family == "System" || family.empty() ? QApplication::font().family()
                                                        : QString::fromStdString(family));
    setFont(rows);
}

double Listbox::TextSize() const {
    const QFont rows = font();
    return rows.pixelSize() > 0 ? rows.pixelSize() : rows.pointSizeF() * logicalDpiY() / 72.0;
}

void Listbox::SetTextSize(double points) {
    QFont rows = font();
    if (points > 0) {
        rows.setPixelSize(static_cast<int>(std::lround(points)));
    } else {
        rows = QFont(rows.family());
        rows.setPointSizeF(QApplication::font().pointSizeF());
    }
    setFont(rows);
}

std::int64_t Listbox::VerticalScrollerWidth() const {
    const QScrollBar* const bar = mView->verticalScrollBar();
    return bar->isVisible() ? bar->width() : 0;
}

// Rows.

ListboxRow& Listbox::RowAt(std::int64_t row) const {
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

ListboxCell& Listbox::KeptCell(ListboxRow& row, std::int64_t column) const {
    CheckColumn(column);
    if (!row.Stored()) {
        // From now on the row keeps its cells as they are told now.
        const auto columns = static_cast<std::size_t>(ColumnCount());
        std::vector<ListboxCell> cells(columns);
        if (mSource != nullptr) {
            for (std::size_t i = 0; i < columns; ++i) {
                cells[i].text = mSource->SourceCellText(row, i);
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

template <class T> T& Listbox::Lent(std::array<T, 4>& places) const {
    mNextLent = (mNextLent + 1) % places.size();
    return places[mNextLent];
}

std::int64_t Listbox::FlatRowOf(const QModelIndex& index) const {
    const ListboxRow* const row = ListboxModel::RowOf(index);
    return row == nullptr ? -1 : mRows.IndexOf(*row);
}

void Listbox::Append(const std::string& text, bool folder) {
    mModel->WillAppend(mRows.AppendParent());
    mRows.Append(text, folder);
    // The view hears of the new rows on the next pass of the loop at the latest.
    if (!mSyncTimer.isActive()) {
        mSyncTimer.start();
    }
}

void Listbox::AddRow(const std::string& text) {
    Append(text, false);
}

void Listbox::AddRow(const std::vector<std::string>& texts) {
    Append(texts.empty() ? std::string() : texts.front(), false);
    ListboxRow& row = RowAt(LastIndex());
    for (std::size_t i = 1; i < texts.size() && i < row.cells.size(); ++i) {
        row.cells[i].text = texts[i];
    }
}

void Listbox::AddFolder(const std::string& text) {
    Append(text, true);
}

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
    ListboxRow& owner = parent < 0 ? mRows.Root() : RowAt(parent);
    if (mRows.Expanding() || !owner.folder || !owner.expanded) {
        throw UnsupportedOperationException("a row goes among the children of an expanded folder");
    }
    const auto at = static_cast<std::size_t>(
        std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(owner.children.size())));
    ListboxRow* added = nullptr;
    mModel->InsertRow(owner, static_cast<int>(at),
                      [&] { added = &mRows.InsertItem(owner, at, item); });
    return mRows.IndexOf(*added);
}

void Listbox::DeleteAllRows() {
    AbandonEdit();
    const bool hadSelection = SelCount() > 0;
    mCheckFocus.reset();
    mModel->Reset([this] { mRows.Clear(); });
    mViewSelectionStale = false;
    if (hadSelection) {
        SelectionChanged();
    }
}

void Listbox::RemoveRow(std::int64_t row) {
    ListboxRow& found = RowAt(row);
    RowsGoing(row, 1 + ListboxRows::ShownBelow(found));
    const std::int64_t selected = SelCount();
    AbandonEdit();
    mCheckFocus.reset();
    mModel->RemoveRow(found, [&] { mRows.Remove(row); });
    if (SelCount() != selected) {
        SelectionChanged();
    }
}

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
    try {
        Event_ExpandRow(index);
        mRows.EndExpansion();
    } catch (...) {
        mRows.EndExpansion();
        show();
        throw;
    }
    try {
        OrderChildren(row, index);
    } catch (...) {
        show();
        throw;
    }
    show();
}

void Listbox::OrderChildren(ListboxRow& row, std::int64_t index) {
    if (mSortedColumn < 0 || mSortedColumn >= ColumnCount() || row.children.size() < 2) {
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

// Cells.

std::string Listbox::Cell(std::int64_t row, std::int64_t column) const {
    return CellText(row, column);
}

const std::string& Listbox::CellText(std::int64_t row, std::int64_t column) const {
    CheckColumn(column);
    const ListboxRow& found = RowAt(row);
    if (found.Stored()) {
        return found.cells[static_cast<std::size_t>(column)].text;
    }
    return Lent(mLentTexts) = TextOf(found, static_cast<std::size_t>(column));
}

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

void Listbox::SetCellTag(std::int64_t row, std::int64_t column, Variant tag) {
    KeptCell(RowAt(row), column).tag = std::move(tag);
}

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
    RefreshRow(row);
}

void Listbox::RefreshRows() {
    mView->viewport()->update();
}

// Selection.

Listbox::SelectionBatch::SelectionBatch(Listbox& list) : mList(list) {
    ++mList.mBatchDepth;
}

Listbox::SelectionBatch::~SelectionBatch() {
    if (--mList.mBatchDepth == 0 && mList.mBatchChanged) {
        mList.mBatchChanged = false;
        // An exception from the owner's answer must not leave the destructor.
        Guard([this] { mList.Event_Change(); });
    }
}

bool Listbox::Selected(std::int64_t row) const {
    return RowAt(row).selected;
}

void Listbox::SetSelectionType(int type) {
    mSelectionType = type == SelectionSingle ? SelectionSingle : SelectionMultiple;
    mView->setSelectionMode(mSelectionType == SelectionSingle
                                ? QAbstractItemView::SingleSelection
                                : QAbstractItemView::ExtendedSelection);
    if (mSelectionType == SelectionSingle && SelCount() > 1) {
        SetListIndex(ListIndex());
    }
}

void Listbox::SetSelected(std::int64_t row, bool selected) {
    if (selected && mSelectionType == SelectionSingle) {
        SetListIndex(row);
        return;
    }
    if (mRows.SetSelected(RowAt(row), selected)) {
        SelectionChanged();
    }
}

void Listbox::SetListIndex(std::int64_t row) {
    if (row < -1 || row >= ListCount()) {
        throw OutOfBoundsException();
    }
    if (row >= 0 && SelCount() == 1 && RowAt(row).selected) {
        return;
    }
    bool changed = mRows.DeselectAll();
    if (row >= 0) {
        changed = mRows.SetSelected(RowAt(row), true) || changed;
    }
    if (changed) {
        SelectionChanged();
    }
}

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

void Listbox::SyncView() {
    mModel->Publish();
    if (mViewSelectionStale) {
        ApplySelectionToView();
    }
}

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
        if (last != nullptr && last->parent == row.parent &&
            last->indexInParent + 1 == row.indexInParent) {
            last = &row;
            return;
        }
        close();
        first = last = &row;
    });
    close();
    mApplyingSelection = true;
    QItemSelectionModel* const model = mView->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (ListboxRow* const current = mRows.At(ListIndex())) {
        model->setCurrentIndex(mModel->IndexOf(*current), QItemSelectionModel::NoUpdate);
    }
    mApplyingSelection = false;
}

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
    mark(deselected, false);
    mark(selected, true);
    if (changed) {
        Event_Change();
    }
}

std::int64_t Listbox::ScrollPosition() const {
    mModel->Publish();
    mView->ForceLayout();
    return mView->verticalScrollBar()->value();
}

void Listbox::SetScrollPosition(std::int64_t row) {
    mModel->Publish();
    mView->ForceLayout();
    QScrollBar* const bar = mView->verticalScrollBar();
    bar->setValue(static_cast<int>(std::clamp<std::int64_t>(row, bar->minimum(), bar->maximum())));
}

// Sorting.

void Listbox::SetSortedColumn(std::int64_t column) {
    mSortedColumn = column >= 0 && column < ColumnCount() ? column : -1;
    if (mSortedColumn >= 0 && mSortDirections[static_cast<std::size_t>(mSortedColumn)] == 0) {
        mSortDirections[static_cast<std::size_t>(mSortedColumn)] =
            mFirstSortDirections[static_cast<std::size_t>(mSortedColumn)];
    }
    UpdateSortIndicator();
}

int Listbox::ColumnSortDirection(std::int64_t column) const {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    return mSortDirections[static_cast<std::size_t>(column)];
}

void Listbox::SetColumnSortDirection(std::int64_t column, int direction) {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    mSortDirections[static_cast<std::size_t>(column)] = direction < 0   ? SortDescending
                                                        : direction > 0 ? SortAscending
                                                                        : 0;
    UpdateSortIndicator();
}

int Listbox::FirstSortDirection(std::int64_t column) const {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    return mFirstSortDirections[static_cast<std::size_t>(column)];
}

void Listbox::SetFirstSortDirection(std::int64_t column, int direction) {
    if (column < 0 || column >= ColumnCount()) {
        throw OutOfBoundsException();
    }
    mFirstSortDirections[static_cast<std::size_t>(column)] =
        direction < 0 ? SortDescending : SortAscending;
}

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
    header->setSortIndicator(static_cast<int>(mSortedColumn), ColumnSortDirection(mSortedColumn) < 0
                                                                  ? Qt::DescendingOrder
                                                                  : Qt::AscendingOrder);
}

void Listbox::Sort() {
    mModel->Publish();
    if (Event_SortColumn(mSortedColumn)) {
        return;
    }
    SortRows();
}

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
    mRows.BeginReorder();
    // Lists are mostly built in order already: only the levels that are not are sorted, and the
    // view hears of a new order only when there is one.
    std::vector<std::pair<ListboxRow*, std::vector<ListboxRow*>>> sorted;
    try {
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
    mModel->Reorder([&] {
        for (const auto& [parent, children] : sorted) {
            mRows.Arrange(*parent, children);
        }
        mRows.EndReorder(true);
    });
    mViewSelectionStale = true;
    if (!mSyncTimer.isActive()) {
        mSyncTimer.start();
    }
}

// Editing.

void Listbox::EditCell(std::int64_t row, std::int64_t column) {
    CheckColumn(column);
    ListboxRow* target = &RowAt(row);
    // Another cell's open editor is committed and closed first, as a loss of focus would.
    if (mView->HasEditor()) {
        const QModelIndex open = mView->EditorIndex();
        if (ListboxModel::RowOf(open) == target && open.column() == column) {
            return;
        }
        mModel->Publish();
        const QPersistentModelIndex wanted(mModel->IndexOf(*target, static_cast<int>(column)));
        mView->CommitAndClose();
        // The owner's commit may have changed the rows, or the cell's type.
        target = ListboxModel::RowOf(wanted);
        if (target == nullptr) {
            return;
        }
    } else if (mCheckFocus && (mCheckFocus->first != target || mCheckFocus->second != column)) {
        const auto [focusRow, focusColumn] = *mCheckFocus;
        mCheckFocus.reset();
        Event_CellLostFocus(mRows.IndexOf(*focusRow), focusColumn);
    }
    const int type = TypeOf(*target, static_cast<std::size_t>(column));
    if (type == TypeCheckbox) {
        mCheckFocus = std::make_pair(target, column);
        Event_CellGotFocus(mRows.IndexOf(*target), column);
        return;
    }
    if (type != TypeEditable) {
        return;
    }
    mModel->Publish();
    const QModelIndex index = mModel->IndexOf(*target, static_cast<int>(column));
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
    if (QWidget* const focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

bool Listbox::CellEditorOpen() const {
    return mView->HasEditor();
}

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
        KeptCell(row, column).text = text;
        mModel->CellChanged(row, column);
        Event_CellAction(mRows.IndexOf(row), column);
    });
}

void Listbox::OnEditorOpened(const QModelIndex& index) {
    mCheckFocus.reset();
    Guard([&] { Event_CellGotFocus(FlatRowOf(index), index.column()); });
}

void Listbox::OnEditorClosed(std::int64_t row, std::int64_t column) {
    if (mDestroying) {
        return;
    }
    Guard([&] { Event_CellLostFocus(row, column); });
}

void Listbox::OnEditorTextEdited(const QModelIndex& index) {
    Guard([&] { Event_CellTextChange(FlatRowOf(index), index.column()); });
}

// Events: passed on to the owner.

void Listbox::Event_Open() {
    if (mOwner != nullptr) {
        mOwner->Open();
    }
}

void Listbox::Event_Close() {
    if (mOwner != nullptr) {
        mOwner->Close();
    }
}

void Listbox::Event_Change() {
    if (mOwner != nullptr) {
        mOwner->Change();
    }
}

bool Listbox::Event_KeyDown(const std::string& key) {
    return mOwner != nullptr && mOwner->KeyDown(key);
}

bool Listbox::Event_CellClick(std::int64_t row, std::int64_t column, std::int64_t x,
                              std::int64_t y) {
    return mOwner != nullptr && mOwner->CellClick(row, column, x, y);
}

void Listbox::Event_DoubleClick() {
    if (mOwner != nullptr) {
        mOwner->DoubleClick();
    }
}

void Listbox::Event_ExpandRow(std::int64_t row) {
    if (mOwner != nullptr) {
        mOwner->ExpandRow(row);
    }
}

void Listbox::Event_CollapseRow(std::int64_t row) {
    if (mOwner != nullptr) {
        mOwner->CollapseRow(row);
    }
}

void Listbox::Event_CellAction(std::int64_t row, std::int64_t column) {
    if (mOwner != nullptr) {
        mOwner->CellAction(row, column);
    }
}

void Listbox::Event_CellGotFocus(std::int64_t row, std::int64_t column) {
    if (mOwner != nullptr) {
        mOwner->CellGotFocus(row, column);
    }
}

void Listbox::Event_CellLostFocus(std::int64_t row, std::int64_t column) {
    if (mOwner != nullptr) {
        mOwner->CellLostFocus(row, column);
    }
}

void Listbox::Event_CellTextChange(std::int64_t row, std::int64_t column) {
    if (mOwner != nullptr) {
        mOwner->CellTextChange(row, column);
    }
}

std::string Listbox::Event_CellEditText(std::int64_t row, std::int64_t column) {
    std::string text;
    if (mOwner != nullptr && mOwner->CellEditText(row, column, text)) {
        return text;
    }
    return Cell(row, column);
}

bool Listbox::Event_CellKeyDown(std::int64_t row, std::int64_t column, const std::string& key) {
    return mOwner != nullptr && mOwner->CellKeyDown(row, column, key);
}

bool Listbox::Event_SortColumn(std::int64_t column) {
    return mOwner != nullptr && mOwner->SortColumn(column);
}

bool Listbox::Event_CompareRows(std::int64_t row1, std::int64_t row2, std::int64_t column,
                                std::int64_t& result) {
    return mOwner != nullptr && mOwner->CompareRows(row1, row2, column, result);
}

bool Listbox::Event_CellBackgroundPaint(Graphics& g, std::int64_t row, std::int64_t column) {
    return mOwner != nullptr && mOwner->CellBackgroundPaint(g, row, column);
}

bool Listbox::Event_CellTextPaint(Graphics& g, std::int64_t row, std::int64_t column,
                                  std::int64_t x, std::int64_t y) {
    return mOwner != nullptr && mOwner->CellTextPaint(g, row, column, x, y);
}

void Listbox::Event_EnableMenuItems() {
    if (mOwner != nullptr) {
        mOwner->EnableMenuItems();
    }
}

} // namespace framework
