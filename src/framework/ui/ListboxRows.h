#pragma once
// The rows of a hierarchical list and the flat index over the rows shown. Plain C++, no Qt: the
// list's item model presents these rows to the view.
//
// A row is shown when every row above it is expanded; children exist only while their folder is
// expanded, so every row in the tree is shown and the flat index counts all of them in pre-order.
// Rows are added at the end of the list, or, while a folder is being expanded, as that folder's
// last child. Looking rows up by flat index is O(1) for walks (a cursor follows the last look-up
// and the last row added); any other look-up after a change of the tree rebuilds the flat table
// once.

#include "framework/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framework {

struct ListboxCell {
    std::string text;
    Variant tag;
    std::uint8_t type = 0;
    bool checked = false;
};

struct ListboxRow {
    ListboxRow* parent = nullptr;
    std::vector<std::unique_ptr<ListboxRow>> children;
    std::vector<ListboxCell> cells;
    Variant tag;
    int indexInParent = 0;
    // The row's flat index when the flat table was last built.
    std::int64_t flatIndex = -1;
    // How many of the children the item model has announced to its views.
    int published = 0;
    bool folder = false;
    bool expanded = false;
    bool selected = false;

    // 0 for a top-level row.
    int Depth() const;
    bool IsPublished() const { return parent == nullptr || indexInParent < parent->published; }
};

class ListboxRows {
public:
    ListboxRows();

    ListboxRow& Root() { return mRoot; }
    std::int64_t Count() const { return mCount; }
    // The row at a flat index; nullptr outside 0 to Count() - 1.
    ListboxRow* At(std::int64_t index);
    // The flat index of a row shown; -1 for the root.
    std::int64_t IndexOf(const ListboxRow& row);

    // The row that Append adds to: the folder being expanded, else the root.
    ListboxRow& AppendParent() { return mExpansions.empty() ? mRoot : *mExpansions.back().row; }
    // Adds a row at the end of the list, or as the last child of the folder being expanded.
    ListboxRow& Append(std::string text, bool folder);
    // The flat index of the row added last; -1 when none was added since the last Clear.
    std::int64_t LastIndex() const { return mLastIndex; }

    // Rows appended between these calls become children of row (at index).
    void BeginExpansion(ListboxRow& row, std::int64_t index);
    void EndExpansion();
    bool Expanding() const { return !mExpansions.empty(); }

    // Removes every child of row (at index); answers how many rows shown went away.
    std::int64_t RemoveChildren(ListboxRow& row, std::int64_t index);
    // Removes the row at index with its children.
    void Remove(std::int64_t index);
    void Clear();

    // Selection flags of the rows and their count.
    std::int64_t SelectedCount() const { return mSelectedCount; }
    // Answers whether the flag changed.
    bool SetSelected(ListboxRow& row, bool selected);
    // The first selected row in flat order; -1 when none.
    std::int64_t FirstSelected();
    // Clears every selection flag; answers whether any was set.
    bool DeselectAll();

    // Around a change of the order of children: in between, At() and IndexOf() answer the flat
    // indexes from before the change. EndReorder(true) renumbers indexInParent; false says that
    // no order changed.
    void BeginReorder();
    void EndReorder(bool changed);

    // Calls fn(row) for every row shown, in flat order.
    template <class Fn> void ForEach(Fn&& fn) { ForEachBelow(mRoot, fn); }

    // Cells are created as the column count says; rows made before a change of it grow or shrink.
    void SetColumnCount(std::size_t columns);

private:
    struct Cursor {
        ListboxRow* row = nullptr;
        std::int64_t index = -1;
    };
    struct Expansion {
        ListboxRow* row;
        std::int64_t next; // flat index of the next child to add
    };

    static ListboxRow* Next(ListboxRow* row);
    static ListboxRow* Previous(ListboxRow* row);
    ListboxRow* Step(Cursor& cursor, std::int64_t index);
    void Changed();
    void Inserted(std::int64_t index);
    void Removed(std::int64_t first, std::int64_t count);
    void RebuildFlat();
    static std::int64_t CountBelow(const ListboxRow& row, std::int64_t& selected);
    template <class Fn> static void ForEachBelow(ListboxRow& row, Fn& fn) {
        for (const auto& child : row.children) {
            fn(*child);
            ForEachBelow(*child, fn);
        }
    }

    ListboxRow mRoot;
    std::int64_t mCount = 0;
    std::int64_t mLastIndex = -1;
    std::int64_t mSelectedCount = 0;
    std::int64_t mFirstSelected = -1;
    bool mFirstSelectedValid = true;
    std::vector<Expansion> mExpansions;
    Cursor mRead;
    Cursor mAdded;
    std::vector<ListboxRow*> mFlat;
    bool mFlatValid = true;
    bool mReordering = false;
    std::size_t mColumns = 1;
};

} // namespace framework
