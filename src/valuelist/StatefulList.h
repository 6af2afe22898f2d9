#pragma once
// What a saved list state (ListBoxState) reads from and applies to its list. The list holds the
// one shared instance; states keep a weak reference, so that a state (an undo step's, say) never
// keeps its list alive and does nothing once the list is gone.

#include "valuelist/RowIdentity.h"

#include <cstdint>

class StatefulList {
public:
    virtual ~StatefulList() = default;

    virtual std::int64_t ListCount() const = 0;
    virtual std::int64_t SelCount() const = 0;
    // The row's identity, lent until the next call (where identities may repeat, until the
    // list's rows change).
    virtual const RowIdentity& RowID(std::int64_t row) = 0;
    // True when no two rows ever have the same identity: a save then asks only for the identities
    // of the rows it records, instead of looking for repeated ones among all rows.
    virtual bool UniqueIdentities() const { return false; }
    // A list of unique identities may find a row by its identity without a walk over its rows:
    // then FindRow answers the row shown that has it, or -1.
    virtual bool FindsRows() const { return false; }
    virtual std::int64_t FindRow(const RowIdentity& /*identity*/) { return -1; }
    virtual bool Selected(std::int64_t row) const = 0;
    virtual void SetSelected(std::int64_t row, bool selected) = 0;
    virtual bool Expanded(std::int64_t row) const = 0;
    // False for a row that can never be expanded: a restore that selects nothing then needs no
    // identity of it.
    virtual bool Expandable(std::int64_t /*row*/) const { return true; }
    // Expanding a row inserts its children right below it before it returns.
    virtual void SetExpanded(std::int64_t row, bool expanded) = 0;
    // -1 deselects every row; a row index selects exactly that row.
    virtual void SetListIndex(std::int64_t row) = 0;
    virtual std::int64_t ScrollPosition() const = 0;
    virtual void SetScrollPosition(std::int64_t row) = 0;
    // Selection changes between these two calls reach the list's owner and view as one change.
    virtual void BeginSelectionChanges() {}
    virtual void EndSelectionChanges() {}

protected:
    StatefulList() = default;
    StatefulList(const StatefulList&) = default;
    StatefulList& operator=(const StatefulList&) = default;
};
