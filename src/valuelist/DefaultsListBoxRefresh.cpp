// How the value list finds its rows by key path and keeps them up to date after a change: only the
// rows of the top-level entries that changed are made again, each where a rebuild would put it.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/PlatformStrings.h"
#include "framework/RuntimeException.h"
#include "framework/ShownLine.h"
#include "framework/TextCase.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace {

using framework::ListboxRow;

// Whether a decimal text names this index as the list writes indexes.
bool NamesIndex(std::string_view text, std::int64_t index) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    return text == std::string_view(digits, static_cast<std::size_t>(end - digits));
}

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

bool DefaultsListBox::RowGoesBefore(const ListboxRow& a, const ListboxRow& b) {
    // The order of a rebuild: built in order, then sorted stably by the sort column's texts.
    const std::int64_t column = SortedColumn();
    if (column >= 0 && column < ColumnCount()) {
        const auto sorted = static_cast<std::size_t>(column);
        const int byText =
            framework::CompareIgnoringCase(SourceCellText(a, sorted), SourceCellText(b, sorted));
        if (byText != 0) {
            return ColumnSortDirection(column) < 0 ? byText > 0 : byText < 0;
        }
    }
    return CompareInBuildOrder(a, b) < 0;
}

const ListboxRow* DefaultsListBox::FindChild(const ListboxRow& parent, std::string_view key) {
    const auto& children = parent.children;
    if (children.empty()) {
        return nullptr;
    }
    // Where the rows stand in the order of a rebuild the row is found by halving; a row out of
    // that order (renamed since) by looking at each.
    ListboxRow probe;
    probe.parent = const_cast<ListboxRow*>(&parent);
    std::string ownKey;
    const bool dictionaryLevel = IsEntryOfDictionary(*children.front());
    cf::Owned<CFStringRef> keyString;
    if (dictionaryLevel) {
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
    const std::int64_t column = SortedColumn();
    // Other columns than the key's need the entry's value to place a row: look at each.
    if (column <= 0) {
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
        if (low < children.size() && RowHasKey(*children[low], key)) {
            return children[low].get();
        }
    }
    for (const auto& child : children) {
        if (RowHasKey(*child, key)) {
            return child.get();
        }
    }
    return nullptr;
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

std::size_t DefaultsListBox::InsertionPosition(const ListboxRow& parent, const ListboxRow& row) {
    const auto& children = parent.children;
    std::size_t low = 0;
    std::size_t high = children.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (RowGoesBefore(row, *children[middle])) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// Bringing the rows up to date.

bool DefaultsListBox::Refresh(const std::string& filter) {
    if (!mRootDict) {
        throw framework::NilObjectException("no domain loaded");
    }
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
        for (const std::string& key : changes.keys) {
            refreshEntry(key);
        }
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

void DefaultsListBox::refreshEntry(const std::string& key) {
    const ListboxRow& root = RootRow();
    const ListboxRow* const old = FindChild(root, key);
    const cf::Owned<CFStringRef> name(
        CoreFoundation::detail::CreatePlatformString(key, kCFStringEncodingUTF8));
    const CFTypeRef value =
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(mRootDict->Reference()), name.get());
    framework::ListboxItem item;
    bool expand = false;
    const bool shown = value != nullptr &&
                       entryRow(key, name.get(), -1, RowIdentity(), value, expand, false, item);
    if (old != nullptr && shown && !old->folder && !item.folder && staysInPlace(*old, item)) {
        // A value changed in place: the row shows the new one, nothing moves.
        const std::int64_t row = IndexOfRow(*old);
        countValueWidths(row, 1, false);
        item.item = CFRetain(item.item);
        item.key = CFRetain(item.key);
        SetRowItem(row, item);
        countValueWidths(row, 1, true);
        return;
    }
    // The rows of the entry as they were: which were expanded and selected.
    RowIdentitySet expanded;
    RowIdentitySet selected;
    if (old != nullptr) {
        const std::int64_t first = IndexOfRow(*old);
        const std::int64_t end = first + 1 + framework::ListboxRows::ShownBelow(*old);
        for (std::int64_t row = first; row < end; ++row) {
            if (Expanded(row)) {
                expanded.insert(RowID(row));
            }
            if (Selected(row)) {
                selected.insert(RowID(row));
            }
        }
        RemoveRow(first);
    }
    if (!shown) {
        return;
    }
    framework::ListboxRow probe;
    probe.parent = const_cast<ListboxRow*>(&root);
    probe.item = item.item;
    probe.itemKey = item.key;
    probe.itemNumber = item.number;
    probe.folder = item.folder;
    const auto position = static_cast<std::int64_t>(InsertionPosition(root, probe));
    item.item = CFRetain(item.item);
    item.key = CFRetain(item.key);
    const std::int64_t first = InsertItemRow(-1, position, item);
    countValueWidths(first, 1, true);
    if (expand && item.folder) {
        SetExpanded(first, true);
    }
    // The entry's rows as they were; expanding a row adds its children to this walk.
    for (std::int64_t row = first; row < first + 1 + framework::ListboxRows::ShownBelow(Row(first));
         ++row) {
        if (expanded.empty() && selected.empty()) {
            break;
        }
        const RowIdentity identity = RowID(row);
        if (expanded.erase(identity) > 0) {
            SetExpanded(row, true);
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

bool DefaultsListBox::staysInPlace(const ListboxRow& old, const framework::ListboxItem& item) {
    framework::ListboxRow probe;
    probe.parent = old.parent;
    probe.item = item.item;
    probe.itemKey = item.key;
    probe.itemNumber = item.number;
    const auto& siblings = old.parent->children;
    const auto at = static_cast<std::size_t>(old.indexInParent);
    return (at == 0 || !RowGoesBefore(probe, *siblings[at - 1])) &&
           (at + 1 >= siblings.size() || RowGoesBefore(probe, *siblings[at + 1]));
}
