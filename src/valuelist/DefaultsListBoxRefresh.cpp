// How the value list finds its rows by key path and keeps them up to date after a change: only the
// rows of the top-level entries that changed are made again, each where a rebuild would put it.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/PlatformStrings.h"
#include "framework/FetchAhead.h"
#include "framework/RuntimeException.h"
#include "framework/ShownLine.h"
#include "framework/TextCase.h"
#include "framework/ui/OperationStep.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {

using framework::ListboxRow;

// Whether a decimal text names this index as the list writes indexes.
bool NamesIndex(std::string_view text, std::int64_t index) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    return text == std::string_view(digits, static_cast<std::size_t>(end - digits));
}

// Many keys, each found by its text at the cost of one look in a table of hashes: the text is
// compared only where the hash matches, so a look at a key that is absent reads no other text.
class KeyIndex {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    explicit KeyIndex(std::size_t count) : mSlots(std::bit_ceil(count * 2 + 2)) {
        mKeys.reserve(count);
    }
    // Adds keys[i] for each i where take(i) holds, none in the index yet, each answering for
    // its i. The table is far larger than the cache: each key's slot is fetched a few keys ahead.
    template <class Take> void AddAll(const std::vector<std::string>& keys, Take&& take) {
        std::vector<std::uint64_t> hashes;
        hashes.reserve(keys.size());
        for (const std::string& key : keys) {
            hashes.push_back(Hash(key));
        }
        constexpr std::size_t kAhead = 2 * framework::kFetchAhead;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + kAhead < keys.size()) {
                __builtin_prefetch(&mSlots[hashes[i + kAhead] & (mSlots.size() - 1)], 1);
            }
            if (take(i)) {
                add(keys[i], i, hashes[i]);
            }
        }
    }
    // The place added with key, or kNone.
    std::size_t Find(std::string_view key) const {
        const std::uint64_t hash = Hash(key);
        const auto check = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t at = hash & (mSlots.size() - 1); mSlots[at].entry != 0;
             at = (at + 1) & (mSlots.size() - 1)) {
            const Slot& slot = mSlots[at];
            if (slot.check == check && mKeys[slot.entry - 1].first == key) {
                return mKeys[slot.entry - 1].second;
            }
        }
        return kNone;
    }
    std::size_t Size() const { return mKeys.size(); }
    // Starts fetching from memory what a Find of the key looks at: its slot, or with entry true
    // (the slot fetched before), the text of the key the slot names.
    void Prefetch(std::string_view key, bool entry) const {
        const std::size_t at = Hash(key) & (mSlots.size() - 1);
        if (!entry) {
            __builtin_prefetch(&mSlots[at]);
        } else if (const std::uint32_t named = mSlots[at].entry; named != 0) {
            __builtin_prefetch(mKeys[named - 1].first.data());
        }
    }

private:
    void add(std::string_view key, std::size_t place, std::uint64_t hash) {
        std::size_t at = hash & (mSlots.size() - 1);
        while (mSlots[at].entry != 0) {
            at = (at + 1) & (mSlots.size() - 1);
        }
        mKeys.push_back({key, place});
        mSlots[at] = {static_cast<std::uint32_t>(hash >> 32),
                      static_cast<std::uint32_t>(mKeys.size())};
    }

    struct Slot {
        std::uint32_t check = 0; // the hash's high half
        std::uint32_t entry = 0; // 1 + the key's entry; 0 for an empty slot
    };
    static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }

    std::vector<Slot> mSlots;
    std::vector<std::pair<std::string_view, std::size_t>> mKeys;
};

} // namespace

// Finding rows.

bool DefaultsListBox::RowHasKey(const ListboxRow& row, std::string_view key) {
    return IsEntryOfDictionary(row) ? KeyView(row.itemKey).View() == key
                                    : NamesIndex(key, row.itemNumber);
}

int DefaultsListBox::CompareInBuildOrder(const ListboxRow& a, const ListboxRow& b) {
    // Dictionary entries by key ignoring case, then exactly; array elements by index.
    if (IsEntryOfDictionary(a) && IsEntryOfDictionary(b)) {
        const KeyView x(a.itemKey);
        const KeyView y(b.itemKey);
        const int byCase = framework::CompareIgnoringCase(x.View(), y.View());
        if (byCase != 0) {
            return byCase;
        }
        const int exact = x.View().compare(y.View());
        return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
    }
    return a.itemNumber < b.itemNumber ? -1 : (a.itemNumber > b.itemNumber ? 1 : 0);
}

std::string_view DefaultsListBox::SortText(const ListboxRow& row, std::size_t column,
                                           std::string& buffer) {
    if (column == 0 && IsEntryOfDictionary(row) &&
        CFGetTypeID(row.itemKey) == CFStringGetTypeID()) {
        // A key that its row shows whole sorts as it lies.
        const std::optional<std::string_view> key =
            CoreFoundation::detail::AsciiView(static_cast<CFStringRef>(row.itemKey));
        if (key && framework::ShownPrefix(*key) == key->size()) {
            return *key;
        }
    }
    buffer = SourceCellText(row, column);
    return buffer;
}

bool DefaultsListBox::GoesBefore(std::string_view aText, const ListboxRow& a,
                                 std::string_view bText, const ListboxRow& b) {
    // The order of a rebuild: built in order, then sorted stably by the sort column's texts.
    const std::int64_t column = SortedColumn();
    if (column >= 0 && column < ColumnCount()) {
        const int byText = framework::CompareIgnoringCase(aText, bText);
        if (byText != 0) {
            return ColumnSortDirection(column) < 0 ? byText > 0 : byText < 0;
        }
    }
    return CompareInBuildOrder(a, b) < 0;
}

bool DefaultsListBox::RowGoesBefore(const ListboxRow& a, const ListboxRow& b) {
    const std::int64_t column = SortedColumn();
    if (column < 0 || column >= ColumnCount()) {
        return CompareInBuildOrder(a, b) < 0;
    }
    std::string x;
    std::string y;
    const auto sorted = static_cast<std::size_t>(column);
    return GoesBefore(SortText(a, sorted, x), a, SortText(b, sorted, y), b);
}

const ListboxRow* DefaultsListBox::FindChild(const ListboxRow& parent, std::string_view key) {
    if (const ListboxRow* const inOrder = findChildInOrder(parent, key)) {
        return inOrder;
    }
    // A row out of that order (renamed since) is found by looking at each.
    for (const auto& child : parent.children) {
        if (RowHasKey(*child, key)) {
            return child.get();
        }
    }
    return nullptr;
}

const ListboxRow* DefaultsListBox::findChildInOrder(const ListboxRow& parent,
                                                    std::string_view key) {
    const auto& children = parent.children;
    // Other columns than the key's need the entry's value to place a row.
    if (children.empty() || SortedColumn() > 0) {
        return nullptr;
    }
    ListboxRow probe;
    probe.parent = const_cast<ListboxRow*>(&parent);
    cf::Owned<CFStringRef> keyString;
    if (IsEntryOfDictionary(*children.front())) {
        keyString = cf::Owned<CFStringRef>(
            CoreFoundation::detail::CreatePlatformString(std::string(key), kCFStringEncodingUTF8));
        probe.itemKey = keyString.get();
    } else {
        std::int64_t index = -1;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
        if (error != std::errc() || end != key.data() + key.size() || !NamesIndex(key, index)) {
            return nullptr;
        }
        probe.itemNumber = static_cast<std::int32_t>(index);
    }
    std::size_t low = 0;
    std::size_t high = children.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (RowGoesBefore(*children[middle], probe)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < children.size() && RowHasKey(*children[low], key) ? children[low].get() : nullptr;
}

std::int64_t DefaultsListBox::Event_FindRow(const RowIdentity& identity) {
    if (identity.empty()) {
        return -1;
    }
    const ListboxRow* row = &RootRow();
    for (const std::string& key : identity) {
        row = FindChild(*row, key);
        if (row == nullptr) {
            return -1;
        }
    }
    return IndexOfRow(*row);
}

// Bringing the rows up to date.

bool DefaultsListBox::Refresh(const std::string& filter) {
    if (!mRootDict) {
        throw framework::NilObjectException("no domain loaded");
    }
    framework::OperationStep();
    const PrefsRoot::Changes changes = mRootDict->TakeShownChanges();
    if (!changes.Empty()) {
        mTopLevel.Clear();
    }
    // A new filter text, or a domain read again: every row may change.
    if (filter != mFilter.Text() || changes.all || ListCount() == 0) {
        Rebuild(filter);
        return false;
    }
    const ValueTextBatch batch;
    {
        const SelectionBatch selection(*this);
        const std::int64_t scroll = ScrollPosition();
        const bool hadSelection = SelCount() > 0;
        // What a rebuild selects when every selected row went: the row after the last one.
        RowIdentity afterLast;
        if (hadSelection) {
            std::int64_t last = ListCount() - 1;
            while (last >= 0 && !Selected(last)) {
                --last;
            }
            if (last + 1 < ListCount()) {
                afterLast = RowID(last + 1);
            }
        }
        refreshEntries(changes.keys);
        reopenPathsToMatches();
        SetScrollPosition(scroll);
        if (hadSelection && SelCount() == 0 && !afterLast.empty()) {
            if (const std::int64_t row = Event_FindRow(afterLast); row >= 0) {
                SetListIndex(row);
            }
        }
    }
    // What follows the sort that ends a rebuild.
    Event_StateRestored();
    Event_SortFinished();
    if (mOwner != nullptr) {
        mOwner->RowsChanged();
    }
    updateTotalWidthViaTimer();
    return true;
}

// A top-level entry whose rows a refresh makes again: its new row, whether that opens at once, and
// the rows below it that were expanded and selected.
struct DefaultsListBox::RemadeEntry {
    struct Remembered {
        RowIdentitySet expanded;
        RowIdentitySet selected;
    };
    // The key the item names, held until the row takes it.
    cf::Owned<CFStringRef> key;
    framework::ListboxItem item;
    bool expand = false;
    // Only for an entry whose old rows had some expanded or selected: a paste of many new
    // entries makes a small record for each.
    std::unique_ptr<Remembered> remembered;
};

// The top-level rows that a refresh removes, in the order they were added, each marked by its
// place among the children for a look that costs no hashing.
class DefaultsListBox::GoingRows {
public:
    explicit GoingRows(std::size_t children) : mMarked(children, false) {}
    void Add(const ListboxRow& row) {
        const auto at = static_cast<std::size_t>(row.indexInParent);
        if (!mMarked[at]) {
            mMarked[at] = true;
            mRows.push_back(&row);
        }
    }
    bool Contains(const ListboxRow& row) const {
        return mMarked[static_cast<std::size_t>(row.indexInParent)];
    }
    bool Empty() const { return mRows.empty(); }
    const std::vector<const ListboxRow*>& Rows() const { return mRows; }

private:
    std::vector<bool> mMarked;
    std::vector<const ListboxRow*> mRows;
};

std::vector<const ListboxRow*>
DefaultsListBox::topLevelRowsOf(const std::vector<std::string>& keys) {
    const ListboxRow& root = RootRow();
    std::vector<const ListboxRow*> rows(keys.size(), nullptr);
    // A few keys are found by halving where the rows stand in key order; many, or any while
    // another column is sorted, and the keys that halving did not find (new keys, most often) by
    // one look at each row for all of them.
    if (SortedColumn() <= 0 && keys.size() * 16 < root.children.size()) {
        std::size_t i = 0;
        bool allFound = true;
        for (const std::string& key : keys) {
            rows[i] = findChildInOrder(root, key);
            allFound = allFound && rows[i] != nullptr;
            ++i;
        }
        if (allFound) {
            return rows;
        }
    }
    // The smaller side is indexed: a paste of many keys into a few rows looks each key up among
    // the rows, an undo of it each row up among the keys.
    if (root.children.size() < keys.size()) {
        std::vector<KeyView> childKeys;
        childKeys.reserve(root.children.size());
        std::unordered_map<std::string_view, const ListboxRow*> byKey;
        byKey.reserve(root.children.size());
        for (const auto& child : root.children) {
            if (IsEntryOfDictionary(*child)) {
                byKey.emplace(childKeys.emplace_back(child->itemKey).View(), child.get());
            }
        }
        std::size_t i = 0;
        for (const std::string& key : keys) {
            if (const auto found = byKey.find(key); found != byKey.end()) {
                rows[i] = found->second;
            }
            ++i;
        }
        return rows;
    }
    // The keys not found yet, each with where it stands among all.
    KeyIndex index(keys.size());
    index.AddAll(keys, [&](std::size_t i) { return rows[i] == nullptr; });
    // A dictionary's keys are unique: once each key has its row, no other row is looked at.
    // Rows, their keys and the index lie all over memory: each row's way to its key is fetched
    // a few rows ahead, one step at a time.
    constexpr std::size_t kAhead = framework::kFetchAhead;
    const auto& children = root.children;
    const auto fetch = [&](std::size_t k, int stage) {
        const ListboxRow& ahead = *children[k];
        if (stage == 0) {
            __builtin_prefetch(ahead.itemKey);
            return;
        }
        // Other keys would be converted for the look ahead and again for their turn.
        const std::optional<std::string_view> ascii =
            IsEntryOfDictionary(ahead) && CFGetTypeID(ahead.itemKey) == CFStringGetTypeID()
                ? CoreFoundation::detail::AsciiView(static_cast<CFStringRef>(ahead.itemKey))
                : std::nullopt;
        if (ascii) {
            index.Prefetch(*ascii, stage == 2);
        }
    };
    std::size_t left = index.Size();
    for (std::size_t k = 0; k < children.size() && left > 0; ++k) {
        if (k + 4 * kAhead < children.size()) {
            __builtin_prefetch(children[k + 4 * kAhead].get());
        }
        for (int stage = 0; stage < 3; ++stage) {
            if (const std::size_t ahead = k + (3 - stage) * kAhead; ahead < children.size()) {
                fetch(ahead, stage);
            }
        }
        const ListboxRow& child = *children[k];
        if (!IsEntryOfDictionary(child)) {
            continue;
        }
        const KeyView key(child.itemKey);
        if (const std::size_t found = index.Find(key.View());
            found != KeyIndex::kNone && rows[found] == nullptr) {
            rows[found] = &child;
            --left;
        }
    }
    return rows;
}

void DefaultsListBox::refreshEntries(const std::vector<std::string>& keys) {
    const auto domain = static_cast<CFDictionaryRef>(mRootDict->Reference());
    const std::vector<const ListboxRow*> rows = topLevelRowsOf(keys);
    GoingRows going(RootRow().children.size());
    RemadeEntries coming;
    coming.reserve(keys.size());
    // Rows of values that may stay where they stand, decided once every row that goes is known.
    std::vector<std::pair<const ListboxRow*, RemadeEntry>> changedInPlace;
    // Each key found in the domain by its text, a few keys ahead: a row names the domain's own
    // string, not one made for it.
    std::vector<const std::string*> names;
    names.reserve(keys.size());
    for (const std::string& key : keys) {
        names.push_back(&key);
    }
    const auto first = [&](std::size_t i) { framework::FetchObject(names[i]->data()); };
    const auto fetch = [&](std::size_t i, bool entry) {
        CoreFoundation::detail::PrefetchKeyOfText(domain, *names[i], entry);
    };
    framework::ForEachFetchingAhead(names.size(), first, fetch, [&](std::size_t i) {
        const ListboxRow* const old = rows[i];
        RemadeEntry remade;
        CoreFoundation::detail::KeyAndValue found =
            CoreFoundation::detail::FindKeyOfText(domain, *names[i]);
        remade.key = std::move(found.key);
        const CFTypeRef value = found.value;
        const bool shown =
            value != nullptr && entryRow(*names[i], remade.key.get(), -1, RowIdentity(), value,
                                         remade.expand, false, remade.item);
        if (old != nullptr && shown && !old->folder && !remade.item.folder) {
            changedInPlace.emplace_back(old, std::move(remade));
            return;
        }
        if (old != nullptr) {
            rememberRows(*old, remade);
            going.Add(*old);
        }
        if (shown) {
            coming.push_back(std::move(remade));
        }
    });
    for (auto& [old, remade] : changedInPlace) {
        if (staysInPlace(*old, remade.item, going)) {
            // The row shows the new value, nothing moves.
            const std::int64_t row = IndexOfRow(*old);
            countValueWidths(row, 1, false);
            framework::ListboxItem item = remade.item;
            item.item = CFRetain(item.item);
            item.key = CFRetain(item.key);
            SetRowItem(row, item);
            countValueWidths(row, 1, true);
            continue;
        }
        rememberRows(*old, remade);
        going.Add(*old);
        coming.push_back(std::move(remade));
    }
    if (going.Empty() && coming.empty()) {
        return;
    }
    framework::OperationStep();
    std::vector<std::size_t> order;
    framework::ListboxRows::PlacedItems placed = placeRemadeEntries(going, coming, order);
    for (framework::ListboxRows::PlacedItem& each : placed) {
        each.item.item = CFRetain(each.item.item);
        each.item.key = CFRetain(each.item.key);
    }
    const std::vector<const ListboxRow*> added =
        ReplaceChildren(-1, going.Rows(), std::move(placed));
    framework::OperationStep();
    std::vector<std::int64_t> firsts;
    firsts.reserve(added.size());
    for (const ListboxRow* row : added) {
        firsts.push_back(IndexOfRow(*row));
        countValueWidths(firsts.back(), 1, true);
    }
    // From the last up: what an entry's rows open leaves the rows above where they are.
    for (std::size_t i = added.size(); i-- > 0;) {
        restoreRemadeRows(firsts[i], coming[order[i]]);
    }
}

void DefaultsListBox::rememberRows(const ListboxRow& old, RemadeEntry& remade) {
    const std::int64_t first = IndexOfRow(old);
    const std::int64_t end = first + 1 + framework::ListboxRows::ShownBelow(old);
    for (std::int64_t row = first; row < end; ++row) {
        const bool expanded = Expanded(row);
        const bool selected = Selected(row);
        if (!expanded && !selected) {
            continue;
        }
        if (!remade.remembered) {
            remade.remembered = std::make_unique<RemadeEntry::Remembered>();
        }
        if (expanded) {
            remade.remembered->expanded.insert(RowID(row));
        }
        if (selected) {
            remade.remembered->selected.insert(RowID(row));
        }
    }
}

framework::ListboxRows::PlacedItems
DefaultsListBox::placeRemadeEntries(const GoingRows& going, const RemadeEntries& coming,
                                    std::vector<std::size_t>& order) {
    const ListboxRow& root = RootRow();
    // Where a rebuild puts each, among the rows that stay: those that go may show their entries
    // as changed in place already, out of order.
    std::vector<const ListboxRow*> staying;
    staying.reserve(root.children.size());
    for (const auto& child : root.children) {
        if (!going.Contains(*child)) {
            staying.push_back(child.get());
        }
    }
    // Each new row's text in the sorted column, found once for the many comparisons: a key that
    // is its own text where it lies, any other text made and kept.
    const std::int64_t column = SortedColumn();
    const bool sorted = column >= 0 && column < ColumnCount();
    std::vector<std::string_view> texts(coming.size());
    std::deque<std::string> madeTexts;
    std::vector<std::size_t> positions(coming.size());
    std::string buffer;
    // A new row as the comparisons read it, made where it is compared (most rows are placed by
    // their texts alone).
    const auto probeOf = [&](std::size_t i) {
        const framework::ListboxItem& item = coming[i].item;
        ListboxRow probe;
        probe.parent = const_cast<ListboxRow*>(&root);
        probe.item = item.item;
        probe.itemKey = item.key;
        probe.itemNumber = item.number;
        probe.folder = item.folder;
        return probe;
    };
    // Fewer rows that stay than come (many entries pasted): each staying row's text is compared
    // with many new ones, and made once for all of them.
    const bool keepStayingTexts = sorted && staying.size() <= coming.size();
    std::vector<std::string> stayingTexts;
    if (keepStayingTexts) {
        stayingTexts.reserve(staying.size());
        for (const ListboxRow* row : staying) {
            stayingTexts.emplace_back(SortText(*row, static_cast<std::size_t>(column), buffer));
        }
    }
    for (std::size_t i = 0; i < coming.size(); ++i) {
        const ListboxRow probe = probeOf(i);
        if (sorted) {
            texts[i] = SortText(probe, static_cast<std::size_t>(column), buffer);
            if (texts[i].data() == buffer.data()) {
                texts[i] = madeTexts.emplace_back(buffer);
            }
        }
        std::size_t low = 0;
        std::size_t high = staying.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            const ListboxRow& other = *staying[middle];
            const std::string_view otherText =
                !sorted            ? std::string_view()
                : keepStayingTexts ? std::string_view(stayingTexts[middle])
                                   : SortText(other, static_cast<std::size_t>(column), buffer);
            if (GoesBefore(texts[i], probe, otherText, other)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        positions[i] = low;
    }
    order.resize(coming.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto before = [&](std::size_t a, std::size_t b) {
        return positions[a] != positions[b]
                   ? positions[a] < positions[b]
                   : GoesBefore(texts[a], probeOf(a), texts[b], probeOf(b));
    };
    // The keys come in byte order, which is the rows' order for most keys: one look confirms it.
    if (!std::is_sorted(order.begin(), order.end(), before)) {
        std::sort(order.begin(), order.end(), before);
    }
    framework::ListboxRows::PlacedItems placed;
    placed.reserve(order.size());
    for (const std::size_t i : order) {
        placed.push_back({positions[i], coming[i].item});
    }
    return placed;
}

void DefaultsListBox::restoreRemadeRows(std::int64_t first, const RemadeEntry& remade) {
    if (remade.expand && remade.item.folder) {
        SetExpanded(first, true);
    }
    if (!remade.remembered) {
        return;
    }
    RowIdentitySet expanded = remade.remembered->expanded;
    RowIdentitySet selected = remade.remembered->selected;
    // The entry's rows as they were; expanding a row adds its children to this walk.
    std::int64_t end = first + 1 + framework::ListboxRows::ShownBelow(Row(first));
    for (std::int64_t row = first; row < end && !(expanded.empty() && selected.empty()); ++row) {
        const RowIdentity identity = RowID(row);
        if (expanded.erase(identity) > 0) {
            SetExpanded(row, true);
            end = first + 1 + framework::ListboxRows::ShownBelow(Row(first));
        }
        if (selected.erase(identity) > 0) {
            SetSelected(row, true);
        }
    }
}

void DefaultsListBox::reopenPathsToMatches() {
    if (mCollapsedUnderFilter.empty()) {
        return;
    }
    // Parents first: opening one opens the paths to the matches below it by itself.
    std::vector<RowIdentity> collapsed(std::make_move_iterator(mCollapsedUnderFilter.begin()),
                                       std::make_move_iterator(mCollapsedUnderFilter.end()));
    mCollapsedUnderFilter.clear();
    std::sort(collapsed.begin(), collapsed.end(),
              [](const RowIdentity& a, const RowIdentity& b) { return a.size() < b.size(); });
    for (const RowIdentity& identity : collapsed) {
        const std::int64_t row = Event_FindRow(identity);
        if (row < 0 || !RowIsFolder(row) || Expanded(row)) {
            continue;
        }
        const CFTypeRef value = ValueOf(Row(row));
        if (value != nullptr && mFilter.ContainsMatch(value)) {
            SetExpanded(row, true);
        }
    }
}

bool DefaultsListBox::staysInPlace(const ListboxRow& old, const framework::ListboxItem& item,
                                   const GoingRows& going) {
    framework::ListboxRow probe;
    probe.parent = old.parent;
    probe.item = item.item;
    probe.itemKey = item.key;
    probe.itemNumber = item.number;
    // Between its nearest neighbours that stay, a few rows away at most: rows that go may show
    // their entries changed already.
    constexpr std::size_t kLookedAt = 8;
    const auto& siblings = old.parent->children;
    const auto at = static_cast<std::size_t>(old.indexInParent);
    std::size_t before = at;
    while (before > 0 && going.Contains(*siblings[before - 1])) {
        if (at - --before > kLookedAt) {
            return false;
        }
    }
    std::size_t after = at + 1;
    while (after < siblings.size() && going.Contains(*siblings[after])) {
        if (++after - at > kLookedAt) {
            return false;
        }
    }
    return (before == 0 || !RowGoesBefore(probe, *siblings[before - 1])) &&
           (after >= siblings.size() || RowGoesBefore(probe, *siblings[after]));
}
