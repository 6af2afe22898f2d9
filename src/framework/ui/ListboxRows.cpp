/*
 * Keeps the shown rows of a hierarchical list as an owned tree under a hidden root and translates
 * between rows and flat pre-order indexes. Look-ups try the cursors mRead and mAdded first and
 * fall back to the table mFlat, rebuilt on demand after the tree has changed. Code that adds or
 * removes rows keeps the row count, selected count and cursors in step, mostly through Inserted
 * and Removed. Items and keys go to mReleaseItem before their rows are freed. Between BeginReorder
 * and EndReorder, look-ups answer from the frozen table.
 */
#include "framework/ui/ListboxRows.h"

#include "framework/ui/FixedBlockPool.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace framework {

// A list holds a row for every entry it shows, hundreds of thousands of them: a row is one block
// of 56 bytes of the rows' pool, besides its place among its parent's children.
static_assert(sizeof(void*) != 8 || sizeof(ListboxRow) <= 56);

namespace {

using RowPool = FixedBlockPool<sizeof(ListboxRow), alignof(ListboxRow)>;

// Never destroyed, so that a row freed while the process exits still has its pool.
RowPool& Pool() {
    // A union does not run its member's destructor, so the pool is constructed by hand in place
    // and stays usable after the holder's own destructor has run.
    union Holder {
        Holder() { ::new (&pool) RowPool(); }
        ~Holder() {}
        RowPool pool;
    };
    static Holder holder;
    return holder.pool;
}

} // namespace

// A pool block fits exactly one ListboxRow, so a request of another size, as from a derived type,
// goes to the global heap. operator delete makes the same size test, which returns a block to
// where it came from.
void* ListboxRow::operator new(std::size_t size) {
    return size == sizeof(ListboxRow) ? Pool().Allocate() : ::operator new(size);
}

void ListboxRow::operator delete(void* row, std::size_t size) noexcept {
    if (size == sizeof(ListboxRow)) {
        Pool().Release(row);
    } else {
        ::operator delete(row);
    }
}

// Starts at -1 to leave the root out of the count: a row directly under the root takes one step
// and gets 0, its child gets 1, and the root itself gets -1.
int ListboxRow::Depth() const {
    int depth = -1;
    for (const ListboxRow* row = parent; row != nullptr; row = row->parent) {
        ++depth;
    }
    return depth;
}

ListboxRows::ListboxRows() {
    mRoot.folder = true;
    mRoot.expanded = true;
}

// Freeing the rows does not release their items, so this walk has to run while the tree still
// stands. The root carries no item, hence false.
ListboxRows::~ListboxRows() {
    ReleaseItems(mRoot, false);
}

// Recurses through the whole subtree. Without a release function there is nothing to hand over and
// the walk is skipped.
void ListboxRows::ReleaseItems(const ListboxRow& row, bool self) {
    if (!mReleaseItem) {
        return;
    }
    if (self) {
        for (const void* owned : {row.item, row.itemKey}) {
            if (owned != nullptr) {
                mReleaseItem(owned);
            }
        }
    }
    for (const auto& child : row.children) {
        ReleaseItems(*child, true);
    }
}

// The pre-order successor: the first child if there is one, else the next sibling of the row or of
// its nearest ancestor that has one. Passing the root gives the first row of the list; nullptr
// means the end. It relies on indexInParent being current.
ListboxRow* ListboxRows::Next(ListboxRow* row) {
    if (!row->children.empty()) {
        return row->children.front().get();
    }
    for (ListboxRow* current = row; current->parent != nullptr; current = current->parent) {
        const auto next = static_cast<std::size_t>(current->indexInParent) + 1;
        if (next < current->parent->children.size()) {
            return current->parent->children[next].get();
        }
    }
    return nullptr;
}

// The reverse of Next: the last, deepest row below the preceding sibling, or the parent for a
// first child. The root is not a row shown, so the first top-level row answers nullptr. Must not
// be called with the root, whose parent is null.
ListboxRow* ListboxRows::Previous(ListboxRow* row) {
    ListboxRow* const parent = row->parent;
    if (row->indexInParent == 0) {
        return parent->parent == nullptr ? nullptr : parent;
    }
    ListboxRow* previous = parent->children[static_cast<std::size_t>(row->indexInParent) - 1].get();
    while (!previous->children.empty()) {
        previous = previous->children.back().get();
    }
    return previous;
}

// Answers only for the cursor's own index and its two neighbours; anything farther gives nullptr
// and leaves the work to the flat table. A neighbour found from either cursor is stored in mRead,
// so a walk that starts at the row added last goes on from there while mAdded stays put.
ListboxRow* ListboxRows::Step(Cursor& cursor, std::int64_t index) {
    if (cursor.row == nullptr) {
        return nullptr;
    }
    if (cursor.index == index) {
        return cursor.row;
    }
    ListboxRow* found = nullptr;
    if (cursor.index + 1 == index) {
        found = Next(cursor.row);
    } else if (cursor.index - 1 == index) {
        found = Previous(cursor.row);
    }
    if (found != nullptr) {
        mRead = {found, index};
    }
    return found;
}

ListboxRow* ListboxRows::At(std::int64_t index) {
    if (index < 0 || index >= mCount) {
        return nullptr;
    }
    // While reordering, the tree may already be partly rearranged, so neither cursors nor links
    // are consulted: mFlat still holds the old order.
    if (mReordering) {
        return mFlat[static_cast<std::size_t>(index)];
    }
    if (ListboxRow* row = Step(mRead, index)) {
        return row;
    }
    if (ListboxRow* row = Step(mAdded, index)) {
        return row;
    }
    if (!mFlatValid) {
        RebuildFlat();
    }
    ListboxRow* const row = mFlat[static_cast<std::size_t>(index)];
    mRead = {row, index};
    return row;
}

// Tries the cursors before the table, so asking for the row just read or just added costs no
// rebuild. flatIndex may be out of date and is trusted only with mFlatValid set or during a
// reorder.
std::int64_t ListboxRows::IndexOf(const ListboxRow& row) {
    if (&row == &mRoot) {
        return -1;
    }
    if (mReordering) {
        return row.flatIndex;
    }
    if (mRead.row == &row) {
        return mRead.index;
    }
    if (mAdded.row == &row) {
        return mAdded.index;
    }
    if (!mFlatValid) {
        RebuildFlat();
    }
    return row.flatIndex;
}

// Writes both directions in one walk: mFlat maps index to row and flatIndex maps row to index.
// Reserving mCount avoids regrowth, which depends on the count matching the tree.
void ListboxRows::RebuildFlat() {
    ++mFlatTableBuilds;
    mFlat.clear();
    mFlat.reserve(static_cast<std::size_t>(mCount));
    ForEach([this](ListboxRow& row) {
        row.flatIndex = static_cast<std::int32_t>(mFlat.size());
        mFlat.push_back(&row);
    });
    mFlatValid = true;
}

void ListboxRows::Changed() {
    mFlatValid = false;
    mFirstSelectedValid = false;
}

// Adjusts the indexes held elsewhere for one row that now stands at index. mAdded is not shifted
// here, so the callers set it themselves. With nested expansions, an outer and an inner next of 6
// both become 7 when a row lands at 6, which keeps the outer folder's next child behind the inner
// folder's rows.
void ListboxRows::Inserted(std::int64_t index) {
    Changed();
    ++mCount;
    if (mRead.row != nullptr && mRead.index >= index) {
        ++mRead.index;
    }
    // Every expansion whose next child goes at or after the new row moves along with it.
    for (Expansion& expansion : mExpansions) {
        if (expansion.next >= index) {
            ++expansion.next;
        }
    }
}

// Takes out the flat range from first to first + count - 1.
void ListboxRows::Removed(std::int64_t first, std::int64_t count) {
    Changed();
    mCount -= count;
    for (Expansion& expansion : mExpansions) {
        if (expansion.next > first) {
            // An insertion point inside the range falls back to its start: with first 3 and count
            // 4, a next of 5 becomes 3, while a next of 10 becomes 6.
            expansion.next -= std::min(count, expansion.next - first);
        }
    }
    for (Cursor* cursor : {&mRead, &mAdded}) {
        if (cursor->row == nullptr || cursor->index < first) {
            continue;
        }
        // The row under this cursor is gone, so its pointer must not be kept; a cursor behind the
        // range just moves up by count.
        if (cursor->index < first + count) {
            *cursor = {};
        } else {
            cursor->index -= count;
        }
    }
    mLastIndex = mAdded.row == nullptr ? -1 : mAdded.index;
}

// Adds at the end of parent's children, and the index is worked out for AppendParent(): the end of
// the list, or the innermost expansion's next. Another parent would get a wrong index. It is read
// before Inserted, which advances both sources.
ListboxRow& ListboxRows::NewRow(ListboxRow& parent, bool folder) {
    const std::int64_t index = mExpansions.empty() ? mCount : mExpansions.back().next;
    auto row = std::make_unique<ListboxRow>();
    row->parent = &parent;
    row->indexInParent = static_cast<int>(parent.children.size());
    row->folder = folder;
    ListboxRow& added = *row;
    parent.children.push_back(std::move(row));
    Inserted(index);
    mAdded = {&added, index};
    mLastIndex = index;
    return added;
}

ListboxRow& ListboxRows::Append(std::string text, bool folder) {
    ListboxRow& added = NewRow(AppendParent(), folder);
    added.cells.resize(mColumns);
    // mColumns is at least 1, so the first cell exists.
    added.cells[0].text = std::move(text);
    return added;
}

void ListboxRows::TakeItem(ListboxRow& row, const ListboxItem& item) {
    row.ofItem = true;
    row.item = item.item;
    row.itemKey = item.key;
    row.itemNumber = item.number;
    row.itemFlags = item.flags;
}

ListboxRow& ListboxRows::AppendItem(const ListboxItem& item) {
    ListboxRow& added = NewRow(AppendParent(), item.folder);
    TakeItem(added, item);
    return added;
}

// Finds the flat index by counting rows, so it must do so before the tree changes. For the root
// IndexOf gives -1, so counting starts at 0; position 1 behind a child with two rows below it
// yields 0 + 1 + 2 = 3. A position past the end appends.
ListboxRow& ListboxRows::InsertItem(ListboxRow& parent, std::size_t position,
                                    const ListboxItem& item) {
    position = std::min(position, parent.children.size());
    // The flat index of the new row: after its parent and every row of the siblings before it.
    std::int64_t index = IndexOf(parent) + 1;
    for (std::size_t i = 0; i < position; ++i) {
        std::int64_t ignored = 0;
        index += 1 + CountBelow(*parent.children[i], ignored);
    }
    auto row = std::make_unique<ListboxRow>();
    row->parent = &parent;
    row->folder = item.folder;
    TakeItem(*row, item);
    ListboxRow& added = *row;
    parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(position),
                           std::move(row));
    // The siblings from the new row on have shifted by one place; the flat index and Next depend
    // on these numbers.
    for (std::size_t i = position; i < parent.children.size(); ++i) {
        parent.children[i]->indexInParent = static_cast<int>(i);
    }
    mRead = {};
    mAdded = {};
    Inserted(index);
    mLastIndex = index;
    mAdded = {&added, index};
    return added;
}

std::vector<ListboxRow*> ListboxRows::ReplaceChildren(ListboxRow& parent,
                                                      std::vector<std::size_t> going,
                                                      const PlacedItems& coming) {
    // A position given twice must count once, both in the totals below and in the single pass over
    // the children, which also needs them ascending.
    std::sort(going.begin(), going.end());
    going.erase(std::unique(going.begin(), going.end()), going.end());
    auto& children = parent.children;
    std::int64_t removed = 0;
    std::int64_t selected = 0;
    for (const std::size_t position : going) {
        // Counts and releases while the rows still exist; they are freed when the new children
        // take over. Positions must lie within the children.
        const ListboxRow& row = *children[position];
        removed += 1 + CountBelow(row, selected);
        selected += row.selected ? 1 : 0;
        ReleaseItems(row, true);
    }
    std::vector<std::unique_ptr<ListboxRow>> kept;
    std::vector<ListboxRow*> added;
    added.reserve(coming.size());
    const std::size_t total = children.size() - going.size() + coming.size();
    kept.reserve(total);
    auto next = coming.begin();
    // Places the coming items whose position is not beyond the number of staying children passed
    // so far. It goes forward through coming once, so an item out of ascending order would be
    // placed late.
    const auto insertUpTo = [&](std::size_t position) {
        for (; next != coming.end() && next->position <= position; ++next) {
            auto row = std::make_unique<ListboxRow>();
            row->parent = &parent;
            row->folder = next->item.folder;
            TakeItem(*row, next->item);
            added.push_back(row.get());
            kept.push_back(std::move(row));
        }
    };
    auto gone = going.begin();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (gone != going.end() && *gone == i) {
            ++gone;
            continue;
        }
        // kept holds old and new rows, so the difference is the number of old ones. With children
        // A, B, C, position 1 going and X coming at 1, X is placed before C when the difference is
        // 1, giving A, X, C.
        insertUpTo(kept.size() - added.size());
        kept.push_back(std::move(children[i]));
    }
    // Whatever is left belongs behind the last staying child, however large its position.
    insertUpTo(std::numeric_limits<std::size_t>::max());
    children.assign(std::move(kept));
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->indexInParent = static_cast<std::int32_t>(i);
    }
    mCount += static_cast<std::int64_t>(added.size()) - removed;
    mSelectedCount -= selected;
    Changed();
    mRead = {};
    mAdded = {};
    mLastIndex = -1;
    return added;
}

// The new item is stored before the old one is released, so the row does not point at a released
// item while mReleaseItem runs.
void ListboxRows::ReplaceItem(ListboxRow& row, const ListboxItem& item) {
    const void* const oldItem = row.item;
    const void* const oldKey = row.itemKey;
    TakeItem(row, item);
    for (const void* old : {oldItem, oldKey}) {
        if (old != nullptr && mReleaseItem) {
            mReleaseItem(old);
        }
    }
}

// The first child will stand right behind row, so row is expected to have no children yet.
// Expansions nest as a stack; the innermost one receives the rows.
void ListboxRows::BeginExpansion(ListboxRow& row, std::int64_t index) {
    mExpansions.push_back({&row, index + 1});
}

void ListboxRows::EndExpansion() {
    mExpansions.pop_back();
}

// Adds to selected without resetting it, so a caller can sum over several rows. The row itself is
// not counted in either number.
std::int64_t ListboxRows::CountBelow(const ListboxRow& row, std::int64_t& selected) {
    std::int64_t count = 0;
    for (const auto& child : row.children) {
        ++count;
        selected += child->selected ? 1 : 0;
        count += CountBelow(*child, selected);
    }
    return count;
}

// The counts come first because they are read from the rows about to be freed. The range that goes
// starts at index + 1, as row itself stays.
std::int64_t ListboxRows::RemoveChildren(ListboxRow& row, std::int64_t index) {
    std::int64_t selected = 0;
    const std::int64_t count = CountBelow(row, selected);
    if (mAdded.row != nullptr && mAdded.index > index && mAdded.index <= index + count) {
        mAdded = {};
    }
    ReleaseItems(row, false);
    row.children.clear();
    mSelectedCount -= selected;
    Removed(index + 1, count);
    return count;
}

void ListboxRows::Remove(std::int64_t index) {
    ListboxRow* const row = At(index);
    if (row == nullptr) {
        return;
    }
    std::int64_t selected = row->selected ? 1 : 0;
    const std::int64_t count = 1 + CountBelow(*row, selected);
    ListboxRow* const parent = row->parent;
    const auto position = static_cast<std::size_t>(row->indexInParent);
    if (mAdded.row != nullptr && mAdded.index >= index && mAdded.index < index + count) {
        mAdded = {};
    }
    // At may just have placed this cursor on the row that goes.
    mRead = {};
    ReleaseItems(*row, true);
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < parent->children.size(); ++i) {
        parent->children[i]->indexInParent = static_cast<int>(i);
    }
    // The published children are the first ones, so losing one of them shortens that run: with 5
    // published, removing position 2 leaves 4, removing position 7 changes nothing.
    if (static_cast<int>(position) < parent->Published()) {
        parent->SetPublished(parent->Published() - 1);
    }
    mSelectedCount -= selected;
    Removed(index, count);
}

// An empty table is a correct one for an empty list, so both caches are marked valid and need no
// rebuild.
void ListboxRows::Clear() {
    ReleaseItems(mRoot, false);
    mRoot.children.clear();
    mCount = 0;
    mLastIndex = -1;
    mSelectedCount = 0;
    mExpansions.clear();
    mRead = {};
    mAdded = {};
    mFlat.clear();
    mFlatValid = true;
    mFirstSelected = -1;
    mFirstSelectedValid = true;
}

// Answering false for an unchanged flag keeps mSelectedCount exact and lets callers skip a change
// event.
bool ListboxRows::SetSelected(ListboxRow& row, bool selected) {
    if (row.selected == selected) {
        return false;
    }
    row.selected = selected;
    mSelectedCount += selected ? 1 : -1;
    mFirstSelectedValid = false;
    return true;
}

// Walks from the first row to the first selected one and caches the index until the selection or
// the tree changes.
std::int64_t ListboxRows::FirstSelected() {
    if (mSelectedCount == 0) {
        return -1;
    }
    if (!mFirstSelectedValid) {
        mFirstSelected = -1;
        std::int64_t index = 0;
        for (ListboxRow* row = Next(&mRoot); row != nullptr; row = Next(row), ++index) {
            if (row->selected) {
                mFirstSelected = index;
                break;
            }
        }
        mFirstSelectedValid = true;
    }
    return mFirstSelected;
}

bool ListboxRows::DeselectAll() {
    if (mSelectedCount == 0) {
        return false;
    }
    std::int64_t left = mSelectedCount;
    // Stops once the counted number of flags is cleared, which spares the walk over the rest of a
    // long list.
    for (ListboxRow* row = Next(&mRoot); row != nullptr && left > 0; row = Next(row)) {
        if (row->selected) {
            row->selected = false;
            --left;
        }
    }
    mSelectedCount = 0;
    mFirstSelected = -1;
    mFirstSelectedValid = true;
    return true;
}

// The table must be current before it is frozen, since At and IndexOf read it directly from here
// on.
void ListboxRows::BeginReorder() {
    if (!mFlatValid) {
        RebuildFlat();
    }
    mReordering = true;
    mRead = {};
    mAdded = {};
}

// With false the tree is as it was and the table stays valid. With true indexInParent is
// renumbered at the root first, because ForEach does not visit the root itself.
void ListboxRows::EndReorder(bool changed) {
    mReordering = false;
    if (!changed) {
        return;
    }
    const auto renumber = [](ListboxRow& row) {
        for (std::size_t i = 0; i < row.children.size(); ++i) {
            row.children[i]->indexInParent = static_cast<int>(i);
        }
    };
    renumber(mRoot);
    ForEach(renumber);
    Changed();
    mRead = {};
    mAdded = {};
}

bool ListboxRows::IsBelow(const ListboxRow* row, const ListboxRow& above) {
    for (const ListboxRow* level = row != nullptr ? row->parent : nullptr; level != nullptr;
         level = level->parent) {
        if (level == &above) {
            return true;
        }
    }
    return false;
}

// Climbs from row to above, adding 1 for each level and the full size of the siblings before it.
// For a second child whose elder sibling has three rows below it, that is 1 + (1 + 3) = 5. The
// climb ends only at above, so row must be below it.
std::int64_t ListboxRows::OffsetBelow(const ListboxRow& above, const ListboxRow& row) {
    std::int64_t offset = 0;
    for (const ListboxRow* level = &row; level != &above; level = level->parent) {
        offset += 1;
        for (std::int32_t i = 0; i < level->indexInParent; ++i) {
            offset += 1 + ShownBelow(*level->parent->children[static_cast<std::size_t>(i)]);
        }
    }
    return offset;
}

// order must name every child once, as one left out would be lost. The offset of the row added
// last is taken before anything moves, because it is computed from the old places.
void ListboxRows::Arrange(ListboxRow& parent, const std::vector<ListboxRow*>& order) {
    const bool addedBelow = IsBelow(mAdded.row, parent);
    const std::int64_t addedBefore = addedBelow ? OffsetBelow(parent, *mAdded.row) : 0;
    std::vector<std::unique_ptr<ListboxRow>> arranged;
    arranged.reserve(order.size());
    for (ListboxRow* row : order) {
        arranged.push_back(
            std::move(parent.children[static_cast<std::size_t>(row->indexInParent)]));
    }
    // Written back only after all children are out, since the loop above finds them by their old
    // places.
    for (std::size_t i = 0; i < arranged.size(); ++i) {
        arranged[i]->indexInParent = static_cast<std::int32_t>(i);
        parent.children[i] = std::move(arranged[i]);
    }
    Changed();
    // Only the rows below parent move: a walk that stands at parent or elsewhere goes on.
    if (IsBelow(mRead.row, parent)) {
        mRead = {};
    }
    if (addedBelow) {
        // parent keeps its own index, so the change of the offset below it is the change of the
        // flat index.
        const std::int64_t moved = OffsetBelow(parent, *mAdded.row) - addedBefore;
        if (mLastIndex == mAdded.index) {
            mLastIndex += moved;
        }
        mAdded.index += moved;
    }
}

// A list has at least one column. Rows without cells of their own are passed over, as resizing
// them would make them count as stored.
void ListboxRows::SetColumnCount(std::size_t columns) {
    mColumns = std::max<std::size_t>(columns, 1);
    ForEach([this](ListboxRow& row) {
        if (row.Stored()) {
            row.cells.resize(mColumns);
        }
    });
}

} // namespace framework
