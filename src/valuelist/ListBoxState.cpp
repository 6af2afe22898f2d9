#include "valuelist/ListBoxState.h"

#include <algorithm>
#include <bit>
#include <vector>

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

// The identities a save has visited, lent by the list (its rows do not change during the walk):
// an open-addressing table sized once, so that a walk over every row allocates nothing per row.
class VisitedIdentities {
public:
    explicit VisitedIdentities(std::int64_t rows)
        : mSlots(std::bit_ceil(static_cast<std::size_t>(rows) * 2 + 2), nullptr) {}

    // False when an equal identity was visited before.
    bool Insert(const RowIdentity& identity) {
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t i = RowIdentityHash{}(identity)&mask;; i = (i + 1) & mask) {
            if (mSlots[i] == nullptr) {
                mSlots[i] = &identity;
                return true;
            }
            if (*mSlots[i] == identity) {
                return false;
            }
        }
    }

private:
    std::vector<const RowIdentity*> mSlots;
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
    const bool repeatsPossible = !list->UniqueIdentities();
    VisitedIdentities seen(repeatsPossible ? count : 0);
    ClearState();
    mWasHierarchical = hierarchical;
    if (count == 0) {
        return;
    }
    mScrollPos = list->ScrollPosition();
    bool previousSelected = false;
    // The previous row's identity, where the list lends identities for the whole walk (lists whose
    // identities may repeat) and it was asked for.
    const RowIdentity* previous = nullptr;
    for (std::int64_t row = 0; row < count; ++row) {
        const bool selected = list->Selected(row);
        const bool expanded = hierarchical && list->Expanded(row);
        // Other rows record nothing; only where identities may repeat must a hierarchical save see
        // them all.
        if (!selected && !expanded && !previousSelected && !(hierarchical && repeatsPossible)) {
            previous = nullptr;
            continue;
        }
        // The row before the first selected one, asked for first: other lists lend each identity
        // only until they are asked for the next.
        RowIdentity before;
        if (selected && mSelected.empty() && row > 0) {
            before = previous != nullptr ? *previous : list->RowID(row - 1);
        }
        const RowIdentity& identity = list->RowID(row);
        // A repeated identity adds nothing, and does not count as a selected row found.
        if ((selected || hierarchical) && (!repeatsPossible || seen.Insert(identity))) {
            if (selected) {
                if (mSelected.empty() && row > 0) {
                    mBeforeFirstSelected = std::move(before);
                }
                mSelected.insert(identity);
                --selectedLeft;
                mAfterLastSelected.clear();
            }
            if (expanded) {
                mExpanded.insert(identity);
            }
        }
        if (!selected && previousSelected) {
            mAfterLastSelected = identity;
        }
        if (!hierarchical && selectedLeft <= 0 && !mAfterLastSelected.empty()) {
            break;
        }
        previous = repeatsPossible ? &identity : nullptr;
        previousSelected = selected;
    }
}

bool ListBoxState::RestoreByFinding(StatefulList& list, bool selectNeighbour) {
    // Where every identity names one row, each saved row is found by itself: parents are expanded
    // before their children, which the expansion makes.
    const SelectionChanges changes(list);
    list.SetListIndex(-1);
    if (mWasHierarchical && !mExpanded.empty()) {
        // Shorter identities first (a key path names a row's parent before the row); a row that
        // is not shown yet is looked for again after the others.
        std::vector<const RowIdentity*> pending;
        pending.reserve(mExpanded.size());
        for (const RowIdentity& identity : mExpanded) {
            pending.push_back(&identity);
        }
        std::stable_sort(
            pending.begin(), pending.end(),
            [](const RowIdentity* a, const RowIdentity* b) { return a->size() < b->size(); });
        for (bool found = true; found && !pending.empty();) {
            found = false;
            std::erase_if(pending, [&](const RowIdentity* identity) {
                const std::int64_t row = list.FindRow(*identity);
                if (row < 0) {
                    return false;
                }
                list.SetExpanded(row, true);
                found = true;
                return true;
            });
        }
    }
    for (const RowIdentity& identity : mSelected) {
        if (const std::int64_t row = list.FindRow(identity); row >= 0) {
            list.SetSelected(row, true);
        }
    }
    list.SetScrollPosition(mScrollPos);
    if (selectNeighbour && !mAfterLastSelected.empty() && list.SelCount() == 0) {
        if (const std::int64_t row = list.FindRow(mAfterLastSelected); row >= 0) {
            list.SetListIndex(row);
            return true;
        }
    }
    return false;
}

bool ListBoxState::RestoreState(bool selectNeighbour) {
    const std::shared_ptr<StatefulList> list = mListBox.lock();
    if (!list) {
        return false;
    }
    bool neighbourSelected = false;
    // Finding a row may cost as much as a walk over the rows: only a few are found.
    const std::size_t named =
        mExpanded.size() + mSelected.size() + (mAfterLastSelected.empty() ? 0 : 1);
    if (list->UniqueIdentities() && list->FindsRows() && named <= kMostFound) {
        neighbourSelected = RestoreByFinding(*list, selectNeighbour);
    } else {
        SelectionChanges changes(*list);
        auto selectedLeft = static_cast<std::int64_t>(mSelected.size());
        list->SetListIndex(-1);
        std::int64_t neighbour = -1;
        // A state that names no row to expand, select or stand in finds nothing: no walk then.
        const bool expanding = mWasHierarchical && !mExpanded.empty();
        const bool lookingForNeighbour = selectNeighbour && !mAfterLastSelected.empty();
        const bool walk = expanding || !mSelected.empty() || lookingForNeighbour;
        // The count is read at every step: expanding a row inserts its children into this walk.
        const bool anyRowMatters = !mSelected.empty() || lookingForNeighbour;
        for (std::int64_t row = 0; walk && row < list->ListCount(); ++row) {
            const bool mayExpand = expanding && list->Expandable(row);
            if (!mayExpand && !anyRowMatters) {
                continue;
            }
            // Decided before the expansion changes the rows.
            const RowIdentity& identity = list->RowID(row);
            const bool expand = mayExpand && mExpanded.contains(identity);
            const bool select = !mSelected.empty() && mSelected.contains(identity);
            const bool isNeighbour =
                !select && lookingForNeighbour && identity == mAfterLastSelected;
            if (expand) {
                list->SetExpanded(row, true);
            }
            if (select) {
                list->SetSelected(row, true);
                --selectedLeft;
            } else if (isNeighbour) {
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
