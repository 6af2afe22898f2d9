#include "valuelist/ListBoxState.h"

namespace {

// Selection changes of a restore reach the list as one change, also when a row's identity fails.
class SelectionChanges {
public:
    explicit SelectionChanges(StatefulList& list) : mList(list) { mList.BeginSelectionChanges(); }
    ~SelectionChanges() { mList.EndSelectionChanges(); }
    SelectionChanges(const SelectionChanges&) = delete;
    SelectionChanges& operator=(const SelectionChanges&) = delete;

private:
    StatefulList& mList;
};

} // namespace

ListBoxState::ListBoxState(const std::shared_ptr<StatefulList>& list, bool keepStateAfterRestore)
    : mListBox(list), mKeepStateAfterRestore(keepStateAfterRestore) {}

void ListBoxState::ClearState() {
    mSelected.clear();
    mExpanded.clear();
    mScrollPos = 0;
    mWasHierarchical = false;
    mBeforeFirstSelected.clear();
    mAfterLastSelected.clear();
}

void ListBoxState::SaveState(bool hierarchical) {
    const std::shared_ptr<StatefulList> list = mListBox.lock();
    if (!list) {
        return;
    }
    const std::int64_t count = list->ListCount();
    std::int64_t selectedLeft = list->SelCount();
    RowIdentitySet seen;
    ClearState();
    mWasHierarchical = hierarchical;
    if (count == 0) {
        return;
    }
    mScrollPos = list->ScrollPosition();
    RowIdentity previous;
    bool previousSelected = false;
    for (std::int64_t row = 0; row < count; ++row) {
        RowIdentity identity = list->RowID(row);
        const bool selected = list->Selected(row);
        // A repeated identity adds nothing, and does not count as a selected row found.
        if ((selected || hierarchical) && seen.insert(identity).second) {
            if (selected) {
                if (mSelected.empty()) {
                    mBeforeFirstSelected = previous;
                }
                mSelected.insert(identity);
                --selectedLeft;
                mAfterLastSelected.clear();
            }
            if (hierarchical && list->Expanded(row)) {
                mExpanded.insert(identity);
            }
        }
        if (!selected && previousSelected) {
            mAfterLastSelected = identity;
        }
        if (!hierarchical && selectedLeft <= 0 && !mAfterLastSelected.empty()) {
            break;
        }
        previous = std::move(identity);
        previousSelected = selected;
    }
}

bool ListBoxState::RestoreState(bool selectNeighbour) {
    const std::shared_ptr<StatefulList> list = mListBox.lock();
    if (!list) {
        return false;
    }
    bool neighbourSelected = false;
    {
        SelectionChanges changes(*list);
        auto selectedLeft = static_cast<std::int64_t>(mSelected.size());
        list->SetListIndex(-1);
        std::int64_t neighbour = -1;
        // The count is read at every step: expanding a row inserts its children into this walk.
        for (std::int64_t row = 0; row < list->ListCount(); ++row) {
            const RowIdentity identity = list->RowID(row);
            if (mWasHierarchical && mExpanded.contains(identity)) {
                list->SetExpanded(row, true);
            }
            if (mSelected.contains(identity)) {
                list->SetSelected(row, true);
                --selectedLeft;
            } else if (selectNeighbour && !mAfterLastSelected.empty() &&
                       identity == mAfterLastSelected) {
                neighbour = row;
            }
            if (!mWasHierarchical && selectedLeft <= 0) {
                break;
            }
        }
        list->SetScrollPosition(mScrollPos);
        if (neighbour >= 0 && list->SelCount() == 0) {
            list->SetListIndex(neighbour);
            neighbourSelected = true;
        }
    }
    if (!mKeepStateAfterRestore) {
        ClearState();
    }
    return neighbourSelected;
}

void ListBoxState::Rename(const RowIdentity& oldIdentity, const RowIdentity& newIdentity) {
    if (oldIdentity.empty()) {
        return;
    }
    if (mExpanded.erase(oldIdentity) > 0) {
        mExpanded.insert(newIdentity);
    }
    if (mSelected.erase(oldIdentity) > 0) {
        mSelected.insert(newIdentity);
    }
    if (mAfterLastSelected == oldIdentity) {
        mAfterLastSelected = newIdentity;
    }
    if (mBeforeFirstSelected == oldIdentity) {
        mBeforeFirstSelected = newIdentity;
    }
}
