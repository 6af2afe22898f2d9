#pragma once
// A list that keeps its selection, expanded rows and scroll position across rebuilds and sorts.
// It owns one saved state (ListBoxState); SaveState and RestoreState save and apply it, and every
// sort (a header click or the list's own Sort) saves it first and restores it on the next pass of
// the event loop, after the rows have been reordered. Rows are named by the identity that the
// subclass answers in Event_RowID.
//
// Events for the subclass: Event_RowID, Event_StateRestored (at the end of every RestoreState) and
// Event_SortFinished (after the restore that follows a sort).

#include "framework/ui/Listbox.h"
#include "framework/ui/Timer.h"
#include "valuelist/ListBoxState.h"
#include "valuelist/RowIdentity.h"
#include "valuelist/StatefulList.h"

#include <cstdint>
#include <memory>
#include <vector>

class PersistentListBox : public framework::Listbox {
public:
    explicit PersistentListBox(QWidget* parent = nullptr);
    ~PersistentListBox() override;

    // Saves the list's own state, hierarchical when the list is.
    virtual void SaveState();
    // Applies the list's own state, then raises Event_StateRestored whatever the result.
    virtual bool RestoreState(bool selectNeighbour);
    // The rows the list's own saved state expands (none unless it was saved hierarchical).
    const RowIdentitySet& SavedExpansion() const;
    // The row's identity, from Event_RowID; valid until the rows change.
    const RowIdentity& RowID(std::int64_t row);
    void RenameID(const RowIdentity& oldIdentity, const RowIdentity& newIdentity);
    // The list as states see it, for states kept apart from the list's own (an undo step's).
    const std::shared_ptr<StatefulList>& StateList() const { return mStateList; }
    // True while a restore after a sort waits for the next pass of the event loop.
    bool SortRestorePending() const;

protected:
    // The identity of the row, kept by the row (the reference must stay valid until the rows
    // change); the default names no row.
    virtual const RowIdentity& Event_RowID(std::int64_t row);
    // True when no two rows ever have the same identity (the default makes no such promise).
    virtual bool Event_UniqueRowIDs() const { return false; }
    // A list of unique identities may find the row shown that has an identity (-1: none) without
    // a walk over its rows: Event_FindsRows answers whether it does.
    virtual bool Event_FindsRows() const { return false; }
    virtual std::int64_t Event_FindRow(const RowIdentity& /*identity*/) { return -1; }
    virtual void Event_StateRestored() {}
    virtual void Event_SortFinished() {}

    // Saves the state and arms the restore that follows the sort; the sort goes on.
    bool Event_SortColumn(std::int64_t column) final;
    // Sorts rows that were just made and expanded as they are to stay: a sort moves rows with
    // their children and keeps every expansion, so the restore that follows brings back the
    // selection and the scroll position only, without recording the identity of each expanded
    // row (a walk over every row of a large list).
    void SortBuiltRows();
    // RestoreState for rows made anew that opened each row of SavedExpansion() as they were made:
    // the rest of the state is applied without a look for rows to expand.
    bool RestoreStateOfRowsMadeExpanded(bool selectNeighbour);
    // Stops the restore after a sort: nothing of it runs once the list has closed.
    void PrepareClose() override;

private:
    class Access;
    void restoreListStateAfterSort();

    std::shared_ptr<StatefulList> mStateList;
    std::unique_ptr<ListBoxState> mState;
    std::unique_ptr<framework::Timer> mSortRestoreTimer;
    bool mSortingBuiltRows = false;
};
