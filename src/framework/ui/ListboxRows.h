#pragma once
// The rows of a hierarchical list and the flat index over the rows shown. Plain C++, no Qt: the
// list's item model presents these rows to the view.
//
// A row is shown when every row above it is expanded; children exist only while their folder is
// expanded, so every row in the tree is shown and the flat index counts all of them in pre-order.
// Rows are added at the end of the list, or, while a folder is being expanded, as that folder's
// last child; a row of an item may also be inserted among the children of any row. Looking rows up
// by flat index is O(1) for walks (a cursor follows the last look-up and the last row added); any
// other look-up after a change of the tree rebuilds the flat table once.

#include "framework/Variant.h"
#include "framework/ui/LazyVector.h"
#include "platform/memory/LargeMemory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace framework {

struct ListboxCell {
    std::string text;
    Variant tag;
    std::uint8_t type = 0;
    bool checked = false;
};

// A row of an item: what its owner gives the list for it. item is what the row shows, key what
// names it among its siblings (nullptr: its number does); both are the owner's, handed to the
// list's release when the row goes.
struct ListboxItem {
    const void* item = nullptr;
    const void* key = nullptr;
    std::int32_t number = 0;
    bool folder = false;
    std::uint8_t flags = 0;
};

struct ListboxRow {
    // How many of a row's children the item model has announced to its views.
    struct ChildFacts {
        std::int32_t published = 0;
        bool Kept() const { return false; }
    };
    // The row's tag, where one was set.
    struct CellFacts {
        std::optional<Variant> tag;
        bool Kept() const { return tag.has_value(); }
    };

    ListboxRow* parent = nullptr;
    LazyVector<std::unique_ptr<ListboxRow>, ChildFacts> children;
    // The cells the row keeps; none for a row of an item, whose cells the list's source tells
    // until something sets one of them (see ListboxSource).
    LazyVector<ListboxCell, CellFacts> cells;
    // For a row of an item (Listbox::AddItemRow), the owner's: the item the row shows, what names
    // it among its siblings (or else its number), and flags.
    const void* item = nullptr;
    const void* itemKey = nullptr;
    // The row's flat index when the flat table was last built.
    std::int32_t flatIndex = -1;
    std::int32_t indexInParent = 0;
    std::int32_t itemNumber = 0;
    bool folder : 1 = false;
    bool expanded : 1 = false;
    bool selected : 1 = false;
    // A row of an item (its cells told by the list's source unless it keeps them).
    bool ofItem : 1 = false;
    std::uint8_t itemFlags = 0;

    // 0 for a top-level row.
    int Depth() const;
    std::int32_t Published() const { return children.facts().published; }
    void SetPublished(std::int32_t count) {
        if (count != Published()) {
            children.facts().published = count;
        }
    }
    bool IsPublished() const { return parent == nullptr || indexInParent < parent->Published(); }
    // Whether the row keeps its cells (else its list's source tells them).
    bool Stored() const { return !cells.empty(); }
    // The row's tag; null while none was set.
    const Variant* Tag() const { return cells.facts().tag ? &*cells.facts().tag : nullptr; }
    void SetTag(Variant tag) { cells.facts().tag = std::move(tag); }

    // A list holds a row for every entry shown, hundreds of thousands of them: rows are made from
    // a pool of blocks of their own size (on the thread of the lists).
    static void* operator new(std::size_t size);
    static void operator delete(void* row, std::size_t size) noexcept;
};

class ListboxRows {
public:
    ListboxRows();
    ~ListboxRows();
    ListboxRows(const ListboxRows&) = delete;
    ListboxRows& operator=(const ListboxRows&) = delete;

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
    // The same for a row of an item, which keeps no cells; the rows own its item and key from then
    // on.
    ListboxRow& AppendItem(const ListboxItem& item);
    // Inserts such a row as the position-th child of parent (the root for a top-level row);
    // answers it. Not while a folder is being expanded.
    ListboxRow& InsertItem(ListboxRow& parent, std::size_t position, const ListboxItem& item);
    // A row of an item to insert at a position among the children that stay (ReplaceChildren).
    struct PlacedItem {
        std::size_t position = 0;
        ListboxItem item;
    };
    // A change of many entries places one for each: a large block of its own.
    using PlacedItems = std::vector<PlacedItem, memory::LargeAllocator<PlacedItem>>;
    // Removes the children of parent at the positions going (each with every row below it) and
    // inserts rows of the items coming, in one pass over the children: each at its position
    // among the children that stay, items of one position in the order given (positions
    // ascending). Answers the new rows in that order. Not while a folder is being expanded.
    std::vector<ListboxRow*> ReplaceChildren(ListboxRow& parent, std::vector<std::size_t> going,
                                             const PlacedItems& coming);
    // The row's item, key, number and flags become those of item (not its folder flag); the item
    // and key it had are released.
    void ReplaceItem(ListboxRow& row, const ListboxItem& item);
    // Called with the item and the key of every row of an item that goes (each not null).
    void SetItemRelease(std::function<void(const void*)> release) {
        mReleaseItem = std::move(release);
    }
    // The flat index of the row added last; -1 when none was added since the last Clear.
    std::int64_t LastIndex() const { return mLastIndex; }

    // Rows appended between these calls become children of row (at index).
    void BeginExpansion(ListboxRow& row, std::int64_t index);
    void EndExpansion();
    bool Expanding() const { return !mExpansions.empty(); }

    // How many rows are shown below row (its children, theirs, and so on).
    static std::int64_t ShownBelow(const ListboxRow& row) {
        std::int64_t selected = 0;
        return CountBelow(row, selected);
    }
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
    // Puts the children of parent in this order (each of them once); their rows go with them. The
    // row added last keeps that name where it moves.
    void Arrange(ListboxRow& parent, const std::vector<ListboxRow*>& order);

    // Calls fn(row) for every row shown, in flat order.
    template <class Fn> void ForEach(Fn&& fn) { ForEachBelow(mRoot, fn); }

    // How many times the flat table was built over every row shown since the rows were made: what
    // a look-up after a change costs.
    std::int64_t FlatTableBuilds() const { return mFlatTableBuilds; }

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
    // Whether row (which may be null) is a child of above, or a child of one, and so on.
    static bool IsBelow(const ListboxRow* row, const ListboxRow& above);
    // How many rows shown come after above and up to row, which is below it.
    static std::int64_t OffsetBelow(const ListboxRow& above, const ListboxRow& row);
    // Hands the items and keys of the row's children (and of the row itself, with self) to
    // mReleaseItem.
    void ReleaseItems(const ListboxRow& row, bool self);
    ListboxRow& NewRow(ListboxRow& parent, bool folder);
    static void TakeItem(ListboxRow& row, const ListboxItem& item);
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
    std::int64_t mFlatTableBuilds = 0;
    bool mReordering = false;
    std::size_t mColumns = 1;
    std::function<void(const void*)> mReleaseItem;
};

} // namespace framework
