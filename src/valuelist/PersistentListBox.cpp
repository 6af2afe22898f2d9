/*
 * Lets a list box remember its selection, expansion and scroll position by pairing it with a saved
 * state. The state reads and changes the list through the Access adapter, which forwards to the
 * list's own methods and to the events its subclass answers. A sort saves the state while the rows
 * still have their old order and arms a zero-period timer, whose action applies the state to the
 * reordered rows. That timer is made by the first sort and dropped on closing.
 */
#include "valuelist/PersistentListBox.h"

// The list as its states see it.
class PersistentListBox::Access : public StatefulList {
public:
    explicit Access(PersistentListBox& list) : mList(list) {}

    std::int64_t ListCount() const override { return mList.ListCount(); }
    std::int64_t SelCount() const override { return mList.SelCount(); }
    const RowIdentity& RowID(std::int64_t row) override { return mList.RowID(row); }
    bool UniqueIdentities() const override { return mList.Event_UniqueRowIDs(); }
    // Both answers are needed: a lookup by identity has one possible result only where no two rows
    // share it, so Event_FindsRows alone leaves this false.
    bool FindsRows() const override {
        return mList.Event_UniqueRowIDs() && mList.Event_FindsRows();
    }
    std::int64_t FindRow(const RowIdentity& identity) override {
        return mList.Event_FindRow(identity);
    }
    bool Selected(std::int64_t row) const override { return mList.Selected(row); }
    void SetSelected(std::int64_t row, bool selected) override { mList.SetSelected(row, selected); }
    bool Expanded(std::int64_t row) const override { return mList.Expanded(row); }
    bool Expandable(std::int64_t row) const override { return mList.RowIsFolder(row); }
    void SetExpanded(std::int64_t row, bool expanded) override { mList.SetExpanded(row, expanded); }
    void SetListIndex(std::int64_t row) override { mList.SetListIndex(row); }
    std::int64_t ScrollPosition() const override { return mList.ScrollPosition(); }
    void SetScrollPosition(std::int64_t row) override { mList.SetScrollPosition(row); }
    void BeginSelectionChanges() override {
        // Begins stack up and each end closes the newest batch, so nested pairs work; an end
        // without a begin does nothing.
        mBatches.push_back(std::make_unique<Listbox::SelectionBatch>(mList));
    }
    void EndSelectionChanges() override {
        if (!mBatches.empty()) {
            mBatches.pop_back();
        }
    }

private:
    PersistentListBox& mList;
    std::vector<std::unique_ptr<Listbox::SelectionBatch>> mBatches;
};

// mState is built from mStateList, which works because the header declares mStateList first.
PersistentListBox::PersistentListBox(QWidget* parent)
    : Listbox(parent), mStateList(std::make_shared<Access>(*this)),
      mState(std::make_unique<ListBoxState>(mStateList, false)) {}

PersistentListBox::~PersistentListBox() {
    // States kept elsewhere see the list gone from here on.
    mStateList.reset();
}

void PersistentListBox::SaveState() {
    mState->SaveState(Hierarchical());
}

bool PersistentListBox::RestoreState(bool selectNeighbour) {
    const bool result = mState->RestoreState(selectNeighbour);
    Event_StateRestored();
    return result;
}

const RowIdentitySet& PersistentListBox::SavedExpansion() const {
    // Static, so the returned reference outlives the call when the saved state was flat.
    static const RowIdentitySet none;
    return mState->WasHierarchical() ? mState->Expanded() : none;
}

bool PersistentListBox::RestoreStateOfRowsMadeExpanded(bool selectNeighbour) {
    const bool result = mState->RestoreState(selectNeighbour, true);
    Event_StateRestored();
    return result;
}

const RowIdentity& PersistentListBox::RowID(std::int64_t row) {
    return Event_RowID(row);
}

const RowIdentity& PersistentListBox::Event_RowID(std::int64_t) {
    static const RowIdentity none;
    return none;
}

void PersistentListBox::RenameID(const RowIdentity& oldIdentity, const RowIdentity& newIdentity) {
    mState->Rename(oldIdentity, newIdentity);
}

bool PersistentListBox::SortRestorePending() const {
    return mSortRestoreTimer && mSortRestoreTimer->Pending();
}

bool PersistentListBox::Event_SortColumn(std::int64_t) {
    mState->SaveState(Hierarchical() && !mSortingBuiltRows);
    if (!mSortRestoreTimer) {
        mSortRestoreTimer =
            std::make_unique<framework::Timer>([this] { restoreListStateAfterSort(); });
        mSortRestoreTimer->SetPeriod(0);
    }
    // A second sort before the restore re-arms the same timer: one restore follows.
    mSortRestoreTimer->Reset();
    mSortRestoreTimer->SetMode(framework::Timer::Mode::Single);
    return false;
}

void PersistentListBox::SortBuiltRows() {
    mSortingBuiltRows = true;
    // Clears the flag on every way out, also when Sort raises. Left up, it would make later header
    // sorts save a hierarchical list as flat.
    const struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{mSortingBuiltRows};
    Sort();
}

void PersistentListBox::restoreListStateAfterSort() {
    // Turned off before the restore and not after it, so a sort started from Event_SortFinished
    // can arm the timer again without being cancelled here.
    mSortRestoreTimer->SetMode(framework::Timer::Mode::Off);
    RestoreState(false);
    Event_SortFinished();
}

void PersistentListBox::PrepareClose() {
    Listbox::PrepareClose();
    // Null until the first sort. The timer's action captures this list, so it must not outlive the
    // closing.
    if (mSortRestoreTimer) {
        mSortRestoreTimer->SetMode(framework::Timer::Mode::Off);
        mSortRestoreTimer.reset();
    }
}
