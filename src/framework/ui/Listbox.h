#pragma once
// The framework's list control: rows of cells in columns, optionally hierarchical (folder rows
// whose children exist only while they are expanded), with multiple selection, check-box and
// editable cells, tags, sorting by a column and painting hooks. A facade of our own over a
// QTreeView and our own item model; the rest of the program sees only this interface.
//
// Rows are addressed by their flat index among the rows shown (0 to ListCount() - 1): the
// children of an expanded folder follow it. AddRow and AddFolder add at the end of the list, or,
// while a folder is being expanded (Event_ExpandRow), as its last child. Collapsing a folder
// removes its children.
//
// Events: each Event_ hook below passes the event to the owner (ListboxOwner) unless a subclass
// overrides it. Every entry from Qt (keys, mouse, painting, the view's signals, timers) runs inside
// the exception guard; a hook that the program's own call raises (SetExpanded raising
// Event_ExpandRow, Sort raising Event_SortColumn) lets its exceptions through to that caller.
// Only the user's own change of a check box raises Event_CellAction; SetCellCheck raises nothing.
//
// The view's own Ctrl+C, type-ahead search, arrow-key expansion and double-click editing are off:
// the list's keys reach Event_KeyDown first, and only the movement keys (up, down, page up and
// down, home, end) are left to the view when it answers false. A click on an editable cell of a
// row that is already selected opens the cell's editor.

#include "framework/Variant.h"
#include "framework/ui/ListboxOwner.h"
#include "framework/ui/ListboxRows.h"
#include "framework/ui/ListboxSource.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QItemSelection;
class QModelIndex;
class QTreeView;

namespace framework {

class Graphics;
class ListboxDelegate;
class ListboxModel;
class ListboxOrder;
class ListboxView;

class Listbox : public QWidget {
public:
    // Cell types.
    static constexpr int TypeDefault = 0;
    static constexpr int TypeNormal = 1;
    static constexpr int TypeCheckbox = 2;
    static constexpr int TypeEditable = 3;
    // Selection types.
    static constexpr int SelectionSingle = 0;
    static constexpr int SelectionMultiple = 1;
    // Sort directions.
    static constexpr int SortAscending = 1;
    static constexpr int SortDescending = -1;

    explicit Listbox(QWidget* parent = nullptr);
    ~Listbox() override;

    void SetOwner(ListboxOwner* owner) { mOwner = owner; }
    ListboxOwner* Owner() const { return mOwner; }

    // Raises Event_Open once; the first show opens the list by itself.
    void Open();
    // Raises Event_Close once (after PrepareClose); the window that holds the list calls it from
    // its own close handling.
    void Close();

    // Columns.
    std::int64_t ColumnCount() const { return static_cast<std::int64_t>(mWidths.size()); }
    void SetColumnCount(std::int64_t columns);
    std::string Heading(std::int64_t column) const;
    void SetHeading(std::int64_t column, const std::string& text);
    bool HasHeading() const;
    void SetHasHeading(bool shown);
    // Width expressions of all columns, comma-separated ("250,100,*"; see ListboxColumns.h).
    std::string ColumnWidths() const;
    void SetColumnWidths(const std::string& widths);
    std::string WidthExpression(std::int64_t column) const;
    void SetWidthExpression(std::int64_t column, const std::string& expression);
    std::int64_t WidthActual(std::int64_t column) const;
    bool Hierarchical() const { return mHierarchical; }
    void SetHierarchical(bool hierarchical);

    // Rows. An index outside the rows raises OutOfBoundsException.
    void AddRow(const std::string& text);
    void AddRow(const std::vector<std::string>& texts);
    void AddFolder(const std::string& text);
    // Rows of items: rows that keep no cells of their own, their source tells them when asked
    // (ListboxSource). The item and key are the owner's (see ListboxItem); release is called
    // with each of them when its row goes (also when the list goes, when the source may be gone).
    void SetSource(ListboxSource* source, std::function<void(const void*)> release);
    // Adds a row of an item as AddRow and AddFolder add rows.
    void AddItemRow(const ListboxItem& item);
    // Inserts a row of an item as the position-th child of the row parent, an expanded folder (-1:
    // among the top-level rows); answers the new row's index. Not while a folder is being
    // expanded.
    std::int64_t InsertItemRow(std::int64_t parent, std::int64_t position, const ListboxItem& item);
    // Removes the rows going (children of the row parent, an expanded folder, -1 for the top
    // level; each with its children) and inserts rows of the items coming among its children, in
    // one change of the list that costs one pass over the children however many rows come and go:
    // each item at its position among the children that stay, items of one position in the order
    // given. Answers the new rows in that order. Not while a folder is being expanded.
    std::vector<const ListboxRow*> ReplaceChildren(std::int64_t parent,
                                                   const std::vector<const ListboxRow*>& going,
                                                   ListboxRows::PlacedItems coming);
    // The row as the list keeps it: its item, parent and children; the root holds the top-level
    // rows.
    const ListboxRow& Row(std::int64_t row) const { return RowAt(row); }
    const ListboxRow& RootRow() const { return mRows.Root(); }
    std::int64_t IndexOfRow(const ListboxRow& row) const { return mRows.IndexOf(row); }
    // The row's cells as its source tells them now: cells it kept are let go.
    void RefreshRow(std::int64_t row);
    // Gives a row of an item another item, key, number and flags (the old item and key are
    // released; the row stays a folder or not), and refreshes it.
    void SetRowItem(std::int64_t row, const ListboxItem& item);
    // Every row of an item may show other cells now: they are asked for again.
    void RefreshRows();
    // The index of the row added last.
    std::int64_t LastIndex() const { return mRows.LastIndex(); }
    std::int64_t ListCount() const { return mRows.Count(); }
    void DeleteAllRows();
    void RemoveRow(std::int64_t row);
    bool RowIsFolder(std::int64_t row) const;
    // 0 for a top-level row.
    std::int64_t RowDepth(std::int64_t row) const;
    bool Expanded(std::int64_t row) const;
    // Expanding a folder raises Event_ExpandRow before it returns; while a sort column is chosen,
    // the children added then stand where a sort by it puts them (without Event_SortColumn).
    // Collapsing removes its children and then raises Event_CollapseRow. Rows that are no folder
    // ignore it.
    void SetExpanded(std::int64_t row, bool expanded);

    // Cells. A column outside the columns raises OutOfBoundsException.
    std::string Cell(std::int64_t row, std::int64_t column) const;
    // The cell's text, lent: valid until the cell changes or its row goes; for a row of an item,
    // until a few more texts or tags were asked for.
    const std::string& CellText(std::int64_t row, std::int64_t column) const;
    void SetCell(std::int64_t row, std::int64_t column, std::string text);
    int CellType(std::int64_t row, std::int64_t column) const;
    void SetCellType(std::int64_t row, std::int64_t column, int type);
    bool CellCheck(std::int64_t row, std::int64_t column) const;
    void SetCellCheck(std::int64_t row, std::int64_t column, bool checked);
    const Variant& CellTag(std::int64_t row, std::int64_t column) const;
    void SetCellTag(std::int64_t row, std::int64_t column, Variant tag);
    // Tags are lent: valid while the row exists; for a row of an item, until a few more texts or
    // tags were asked for.
    const Variant& RowTag(std::int64_t row) const;
    void SetRowTag(std::int64_t row, Variant tag);

    // Selection, multiple unless the type is SelectionSingle, where selecting a row deselects the
    // others. Each change raises Event_Change, or one Event_Change at the end of a
    // SelectionBatch; the view shows the selection as one change either way.
    int SelectionType() const { return mSelectionType; }
    void SetSelectionType(int type);
    bool Selected(std::int64_t row) const;
    void SetSelected(std::int64_t row, bool selected);
    std::int64_t SelCount() const { return mRows.SelectedCount(); }
    // The first selected row, -1 when none. Setting it selects exactly that row (-1: none).
    std::int64_t ListIndex() const { return mRows.FirstSelected(); }
    void SetListIndex(std::int64_t row);
    class SelectionBatch {
    public:
        explicit SelectionBatch(Listbox& list);
        ~SelectionBatch();
        SelectionBatch(const SelectionBatch&) = delete;
        SelectionBatch& operator=(const SelectionBatch&) = delete;

    private:
        Listbox& mList;
    };
    // The index of the first row in view.
    std::int64_t ScrollPosition() const;
    void SetScrollPosition(std::int64_t row);

    // Sorting. Sort raises Event_SortColumn with the sorted column (-1 when none is chosen); when
    // that answers false and a column is chosen, the rows are sorted by it, each level within its
    // parent: by Event_CompareRows where it answers, else by the column's text ignoring case;
    // rows equal by that in the source's order (ListboxSource::SourceCompareEqualRows), else as
    // they stood. PressHeader acts as a click on the column's header: the same column again
    // reverses the direction, another column starts with its first direction; then Sort.
    void Sort();
    std::int64_t SortedColumn() const { return mSortedColumn; }
    void SetSortedColumn(std::int64_t column);
    int ColumnSortDirection(std::int64_t column) const;
    void SetColumnSortDirection(std::int64_t column, int direction);
    int FirstSortDirection(std::int64_t column) const;
    void SetFirstSortDirection(std::int64_t column, int direction);
    void PressHeader(std::int64_t column);

    // Editing. EditCell opens the editor of an editable cell; on a check-box cell it raises
    // Event_CellGotFocus (the check box has the focus until ClearFocus). The editor of another
    // cell that is open is committed and closed first (Event_CellAction, Event_CellLostFocus).
    // ClearFocus ends what is open: an editor is committed (Event_CellAction, then
    // Event_CellLostFocus); then the keyboard focus leaves the focused control.
    //
    // No event loop runs while an edit commits or ends: a message box the owner asks for then
    // (Services::MessageBox) shows on a pass of the event loop after the edit has ended, so keys
    // typed ahead and timers never run in its middle. An editor let go meanwhile is never used
    // again, and is deleted only once the commit has returned.
    //
    // A cell shows the first line of its text, shortened (framework/ShownLine.h); its editor
    // holds the whole text (Event_CellEditText) and the commit reports all that was typed. An
    // editor lays its one line out again at every key, so it takes texts of up to
    // kLongestEditText characters (UTF-16 units): a longer cell is refused with a reason instead
    // of opening, and a paste or key that would pass the limit is refused and changes nothing.
    static constexpr std::int64_t kLongestEditText = 200000;
    void EditCell(std::int64_t row, std::int64_t column);
    void ClearFocus();
    bool CellEditorOpen() const;

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    // The family of the rows' font; "System" sets the application's own.
    std::string TextFont() const;
    void SetTextFont(const std::string& family);
    // The framework's points, each one pixel of a standard screen (as the program's other windows
    // count them); 0 sets the application's own size.
    double TextSize() const;
    void SetTextSize(double points);
    std::int64_t Width() const { return width(); }
    // The width of the vertical scroll bar, 0 while it is hidden.
    std::int64_t VerticalScrollerWidth() const;

    QTreeView* View() const;
    // Brings the view up to date now (rows added, selection), as the next pass of the loop would.
    void SyncView();

protected:
    // Events; each default passes the event to the owner.
    virtual void Event_Open();
    virtual void Event_Close();
    virtual void Event_Change();
    virtual bool Event_KeyDown(const std::string& key);
    virtual bool Event_CellClick(std::int64_t row, std::int64_t column, std::int64_t x,
                                 std::int64_t y);
    virtual void Event_DoubleClick();
    virtual void Event_ExpandRow(std::int64_t row);
    // Inside Event_ExpandRow, once its children are added: they stand in the ascending order of
    // the column's texts already (ignoring case, rows of equal texts as the source orders them),
    // so the expansion puts them in that order without comparing them again.
    void ChildrenAddedInOrderOf(std::size_t column) { mExpansionInOrderOf = column; }
    virtual void Event_CollapseRow(std::int64_t row);
    virtual void Event_CellAction(std::int64_t row, std::int64_t column);
    virtual void Event_CellGotFocus(std::int64_t row, std::int64_t column);
    virtual void Event_CellLostFocus(std::int64_t row, std::int64_t column);
    virtual void Event_CellTextChange(std::int64_t row, std::int64_t column);
    // The text the cell's editor starts from: the owner's answer, else the cell's text.
    virtual std::string Event_CellEditText(std::int64_t row, std::int64_t column);
    virtual bool Event_CellKeyDown(std::int64_t row, std::int64_t column, const std::string& key);
    virtual bool Event_SortColumn(std::int64_t column);
    virtual bool Event_CompareRows(std::int64_t row1, std::int64_t row2, std::int64_t column,
                                   std::int64_t& result);
    virtual bool Event_CellBackgroundPaint(Graphics& g, std::int64_t row, std::int64_t column);
    virtual bool Event_CellTextPaint(Graphics& g, std::int64_t row, std::int64_t column,
                                     std::int64_t x, std::int64_t y);
    virtual void Event_EnableMenuItems();

    // The list's own teardown before Event_Close; a subclass that extends it calls the base.
    virtual void PrepareClose() {}
    // Rows first to first + count - 1 are about to go: a folder collapses, or RemoveRow removes
    // a row with its children (not DeleteAllRows).
    virtual void RowsGoing(std::int64_t /*first*/, std::int64_t /*count*/) {}
    // Rows go in one change, count of them in all, here and there among the rows: called before
    // RowsGoing is called for each run of them.
    virtual void ManyRowsGoing(std::int64_t /*count*/) {}

    void showEvent(QShowEvent* event) override;

private:
    friend class ListboxDelegate;
    friend class ListboxView;
    class CellReader;

    ListboxRow& RowAt(std::int64_t row) const;
    // The cell as the row keeps it: a row of an item keeps all its cells from now on.
    ListboxCell& KeptCell(ListboxRow& row, std::int64_t column) const;
    void CheckColumn(std::int64_t column) const;
    std::string TextOf(const ListboxRow& row, std::size_t column) const;
    int TypeOf(const ListboxRow& row, std::size_t column) const;
    bool CheckOf(const ListboxRow& row, std::size_t column) const;
    // A place for a text or tag that is lent: the next of a few, taken in turn.
    template <class T> T& Lent(std::array<T, 4>& places) const;
    std::int64_t FlatRowOf(const QModelIndex& index) const;
    void Append(const std::string& text, bool folder);
    // ReplaceChildren told to the view run by run, when the runs are few; false (nothing done)
    // when they are not.
    bool ReplaceChildrenByRuns(ListboxRow& owner, const std::vector<std::size_t>& going,
                               const ListboxRows::PlacedItems& coming,
                               std::vector<ListboxRow*>& added);
    void Expand(ListboxRow& row, std::int64_t index);
    void Collapse(ListboxRow& row, std::int64_t index);
    void ShowExpanded(const ListboxRow& row, bool expanded);
    void SelectionChanged();
    void ApplySelectionToView();
    void SortRows();
    // The order of the sorted column; the owner is told of rows by flatIndex.
    ListboxOrder SortOrder(std::function<std::int64_t(const ListboxRow&)> flatIndex);
    // Puts the children of an expanded row (at index) where the sort column puts them; added
    // in the order of the column inOrderOf, they stand where an ascending sort by it puts them.
    void OrderChildren(ListboxRow& row, std::int64_t index, std::optional<std::size_t> inOrderOf);
    void UpdateSortIndicator();
    void ApplyColumnWidths();
    void AbandonEdit();

    // From the view and the model.
    void OnViewExpanded(const QModelIndex& index, bool expanded);
    void OnViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnSectionResized(int column, int size);
    void OnUserCheck(ListboxRow& row, int column);
    void OnCommit(ListboxRow& row, int column, const std::string& text);
    void OnEditorOpened(const QModelIndex& index);
    void OnEditorClosed(std::int64_t row, std::int64_t column);
    void OnEditorTextEdited(const QModelIndex& index);

    mutable ListboxRows mRows;
    ListboxSource* mSource = nullptr;
    std::unique_ptr<CellReader> mCellReader;
    mutable std::array<std::string, 4> mLentTexts;
    mutable std::array<Variant, 4> mLentTags;
    mutable std::size_t mNextLent = 0;
    ListboxModel* mModel = nullptr;
    ListboxView* mView = nullptr;
    ListboxDelegate* mDelegate = nullptr;
    ListboxOwner* mOwner = nullptr;
    QTimer mSyncTimer;

    std::vector<std::string> mWidths{"*"};
    std::vector<int> mSortDirections{0};
    std::vector<int> mFirstSortDirections{SortAscending};
    std::int64_t mSortedColumn = -1;
    // What the owner said of the children of the expansion in progress (ChildrenAddedInOrderOf).
    std::optional<std::size_t> mExpansionInOrderOf;
    int mSelectionType = SelectionMultiple;
    bool mHierarchical = false;
    bool mOpened = false;
    bool mClosed = false;
    bool mDestroying = false;

    int mBatchDepth = 0;
    bool mBatchChanged = false;
    bool mViewSelectionStale = false;
    bool mApplyingSelection = false;
    bool mApplyingWidths = false;
    int mExpandingView = 0;
    // The check-box cell that has the focus (EditCell on a check box).
    std::optional<std::pair<const ListboxRow*, std::int64_t>> mCheckFocus;
};

} // namespace framework
