/*
 * Builds the list from a model, a view and a delegate, connects their signals, and holds the
 * column, font and event side of the control. Column state lives in parallel vectors (mWidths,
 * mSortDirections, mFirstSortDirections), which SetColumnCount keeps at one length together with
 * the rows and the model. Widths are stored as expressions, and ApplyColumnWidths turns them into
 * pixels whenever they change. What the user does arrives through guarded signal handlers; what
 * the program should hear of leaves through the Event_ hooks, which do nothing or answer false
 * without an owner, except that Event_CellEditText falls back on the cell.
 */
#include "framework/ui/Listbox.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/ListboxColumns.h"
#include "framework/ui/ListboxModel.h"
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
    // Takes the row as non-const, unlike the readers above: asking for a kept cell can make a row
    // of an item start keeping its cells.
    ListboxCell& Kept(ListboxRow& row, std::size_t column) override {
        return mList.KeptCell(row, static_cast<std::int64_t>(column));
    }

private:
    Listbox& mList;
};

Listbox::Listbox(QWidget* parent)
    : QWidget(parent), mCellReader(std::make_unique<CellReader>(*this)) {
    // The model reads through mRows and the cell reader, so both have to exist before it and
    // outlive it.
    mModel = new ListboxModel(mRows, *mCellReader, this);
    mView = new ListboxView(*this);
    mDelegate = new ListboxDelegate(*this, *mView);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mView);
    setFocusProxy(mView);

    // The model is set before the signals are connected because setModel() gives the view a new
    // selection model; a connection made to an earlier one would hear nothing.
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

    // A single shot of interval 0 fires on the next pass of the event loop, and starting it again
    // before then still gives one SyncView for many changes.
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
    // Left to QWidget's destructor, the view and model would be deleted after mRows and the other
    // members are gone. The view goes before the model it displays.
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
        // The flag is set before the event, so an owner that calls Open() from its handler does
        // not raise it twice. Close() does the same.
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
    // A count below 1 becomes 1, so there is a first column at all times.
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(columns, 1));
    mRows.SetColumnCount(count);
    mModel->SetColumnCount(static_cast<int>(count));
    // resize() touches only the columns added or dropped: those that stay keep their width and
    // directions, and new ones share the width and have not been sorted.
    mWidths.resize(count, "*");
    mSortDirections.resize(count, 0);
    mFirstSortDirections.resize(count, SortAscending);
    // A sorted column that no longer exists is forgotten: column 3 goes when the count falls to 3,
    // column 2 stays.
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
    CheckColumn(column);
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
    // The present column count is passed along because ColumnCount() is the size of mWidths.
    mWidths = ListboxColumns::Split(widths, mWidths.size());
    ApplyColumnWidths();
}

std::string Listbox::WidthExpression(std::int64_t column) const {
    CheckColumn(column);
    return mWidths[static_cast<std::size_t>(column)];
}

void Listbox::SetWidthExpression(std::int64_t column, const std::string& expression) {
    CheckColumn(column);
    mWidths[static_cast<std::size_t>(column)] = expression.empty() ? "*" : expression;
    ApplyColumnWidths();
}

std::int64_t Listbox::WidthActual(std::int64_t column) const {
    CheckColumn(column);
    return mView->header()->sectionSize(static_cast<int>(column));
}

void Listbox::ApplyColumnWidths() {
    const std::vector<int> widths = ListboxColumns::Actual(mWidths, mView->viewport()->width());
    // resizeSection() emits sectionResized at once. Without this flag OnSectionResized would take
    // each of these for a drag and overwrite expressions such as "*" with fixed numbers.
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
    // pixelSize() is -1 for a font set in points, which is then converted: 9 points at 96 dots per
    // inch give 12.
    return rows.pixelSize() > 0 ? rows.pixelSize() : rows.pointSizeF() * logicalDpiY() / 72.0;
}

void Listbox::SetTextSize(double points) {
    QFont rows = font();
    if (points > 0) {
        // Pixel sizes are whole, so 12.4 is stored, and read back by TextSize(), as 12.
        rows.setPixelSize(static_cast<int>(std::lround(points)));
    } else {
        // Only the family carries over to the new font; weight and style return to their defaults.
        rows = QFont(rows.family());
        rows.setPointSizeF(QApplication::font().pointSizeF());
    }
    setFont(rows);
}

std::int64_t Listbox::VerticalScrollerWidth() const {
    const QScrollBar* const bar = mView->verticalScrollBar();
    // isVisible() is also false while a parent is hidden, so the answer is 0 until the list is on
    // screen.
    return bar->isVisible() ? bar->width() : 0;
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
    // Without an owner the answer is false, as from an owner that leaves the key alone. The other
    // hooks that answer a bool do likewise.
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
    // The owner's true decides, not the text: an empty text with true opens an empty editor, and
    // anything written to text before a false is dropped.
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
    // The result counts only when the answer is true; without an owner it is left as it was.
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
