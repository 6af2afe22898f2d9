#pragma once
// A list's selection, expanded rows and scroll position, saved by row identity (never by row
// index) so that the same rows are found again after the list was rebuilt, filtered or sorted.
// Identities are kept exactly: a row whose identity differs from a saved one only in letter case
// is another row. A framework object, so that an undo step can hold one.

#include "framework/Object.h"
#include "valuelist/RowIdentity.h"
#include "valuelist/StatefulList.h"

#include <cstdint>
#include <memory>

class ListBoxState : public framework::Object {
public:
    // keepStateAfterRestore off: a restore empties the state, so each save is applied once.
    ListBoxState(const std::shared_ptr<StatefulList>& list, bool keepStateAfterRestore);

    // Replaces the state with the list's. A hierarchical save visits every row and records the
    // expanded ones too; a flat one stops at the row after the last selected row.
    void SaveState(bool hierarchical);
    // Applies the state: expands (hierarchical saves only) and selects the saved rows, then sets
    // the scroll position. With selectNeighbour, when none of the selected rows is found, selects
    // the row that followed the last selected one; answers true only then. expansionShown: the
    // rows were made already expanded as Expanded() names them, and none is looked for.
    bool RestoreState(bool selectNeighbour, bool expansionShown = false);
    void ClearState();
    // Moves the saved facts of one identity to another.
    void Rename(const RowIdentity& oldIdentity, const RowIdentity& newIdentity);

    const RowIdentitySet& Expanded() const { return mExpanded; }
    const RowIdentitySet& Selected() const { return mSelected; }
    std::int64_t ScrollPos() const { return mScrollPos; }
    bool WasHierarchical() const { return mWasHierarchical; }
    const RowIdentity& BeforeFirstSelected() const { return mBeforeFirstSelected; }
    const RowIdentity& AfterLastSelected() const { return mAfterLastSelected; }

    // A restore finds the rows it expands, and those it selects, one by one (where the list finds
    // rows) when it names at most this many of them; else it walks the rows once.
    static constexpr std::size_t kMostFound = 8;

private:
    void ExpandByFinding(StatefulList& list) const;
    // Expands and selects the rows it recognises; answers the neighbour's row, or -1.
    std::int64_t RestoreByWalking(StatefulList& list, bool expanding, bool selecting,
                                  bool lookingForNeighbour) const;

    RowIdentitySet mExpanded;
    std::int64_t mScrollPos = 0;
    RowIdentitySet mSelected;
    bool mWasHierarchical = false;
    std::weak_ptr<StatefulList> mListBox;
    RowIdentity mBeforeFirstSelected;
    RowIdentity mAfterLastSelected;
    bool mKeepStateAfterRestore = false;
};
