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
        // Once every selected row was seen, no row needs asking.
        const bool selected = selectedLeft > 0 && list->Selected(row);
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

void ListBoxState::ExpandByFinding(StatefulList& list) const {
    // Parents are expanded before their children, which the expansion makes: shorter identities
    // first (a key path names a row's parent before the row); a row that is not shown yet is
    // looked for again after the others.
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

std::int64_t ListBoxState::RestoreByWalking(StatefulList& list, bool expanding, bool selecting,
                                            bool lookingForNeighbour) const {
    auto selectedLeft = static_cast<std::int64_t>(mSelected.size());
    std::int64_t neighbour = -1;
    // The count is read at every step: expanding a row inserts its children into this walk.
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        // A row shown expanded already needs nothing of the expansion.
        const bool mayExpand = expanding && list.Expandable(row) && !list.Expanded(row);
        if (!mayExpand && !selecting) {
            continue;
        }
        // Decided before the expansion changes the rows.
        const RowIdentity& identity = list.RowID(row);
        const bool expand = mayExpand && mExpanded.contains(identity);
        const bool select = selecting && mSelected.contains(identity);
        const bool isNeighbour =
            !select && selecting && lookingForNeighbour && identity == mAfterLastSelected;
        if (expand) {
            list.SetExpanded(row, true);
        }
        if (select) {
            list.SetSelected(row, true);
            --selectedLeft;
        } else if (isNeighbour) {
            neighbour = row;
        }
        if (!mWasHierarchical && selectedLeft <= 0) {
            break;
        }
    }
    return neighbour;
}

bool ListBoxState::RestoreState(bool selectNeighbour, bool expansionShown) {
    const std::shared_ptr<StatefulList> list = mListBox.lock();
    if (!list) {
        return false;
    }
    const bool expanding = mWasHierarchical && !mExpanded.empty() && !expansionShown;
    const bool lookingForNeighbour = selectNeighbour && !mAfterLastSelected.empty();
    // Where every identity names one row, a few named rows are each found by themselves (finding
    // one may cost as much as a walk over the rows); more are recognised in one walk.
    const bool finds = list->UniqueIdentities() && list->FindsRows();
    const bool findExpanded = finds && mExpanded.size() <= kMostFound;
    const bool findSelected =
        finds && mSelected.size() + (lookingForNeighbour ? 1 : 0) <= kMostFound;
    const bool walkExpanding = expanding && !findExpanded;
    const bool walkSelecting = !findSelected && (!mSelected.empty() || lookingForNeighbour);
    bool neighbourSelected = false;
    {
        const SelectionChanges changes(*list);
        list->SetListIndex(-1);
        if (expanding && findExpanded) {
            ExpandByFinding(*list);
        }
        std::int64_t neighbour = -1;
        if (walkExpanding || walkSelecting) {
            neighbour = RestoreByWalking(*list, walkExpanding, walkSelecting, lookingForNeighbour);
        }
        if (findSelected) {
            for (const RowIdentity& identity : mSelected) {
                if (const std::int64_t row = list->FindRow(identity); row >= 0) {
                    list->SetSelected(row, true);
                }
            }
        }
        list->SetScrollPosition(mScrollPos);
        if (list->SelCount() == 0) {
            if (findSelected && lookingForNeighbour) {
                neighbour = list->FindRow(mAfterLastSelected);
            }
            if (neighbour >= 0) {
                list->SetListIndex(neighbour);
                neighbourSelected = true;
            }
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
