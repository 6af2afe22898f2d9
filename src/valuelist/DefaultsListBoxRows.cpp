// The rows of the value list: one per entry of the domain's top level and of every dictionary and
// array that is expanded, filtered by the filter text.
//
// A row keeps no copy of its entry: its item is the entry's value as the loaded domain held it when
// the row was made, and its key the dictionary's own key object (both retained), or, for an array
// element, its index. Everything a row shows or answers (texts, type, check box, tags, its RowInfo
// and identity) is made from these when asked; the rows are made again when the domain changes.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/CFType.h"
#include "corefoundation/PlatformStrings.h"
#include "framework/FetchAhead.h"
#include "framework/ShownLine.h"
#include "framework/System.h"
#include "framework/TextExcerpt.h"
#include "framework/ui/Services.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/KeyOrder.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The build loops have no yield point: nothing may run in the middle of a rebuild.

namespace {

using framework::ListboxRow;

bool IsDictionary(CFTypeRef value) {
    return CFGetTypeID(value) == CFDictionaryGetTypeID();
}

bool IsArray(CFTypeRef value) {
    return CFGetTypeID(value) == CFArrayGetTypeID();
}

bool IsContainer(CFTypeRef value) {
    return value != nullptr && (IsDictionary(value) || IsArray(value));
}

// A dictionary or array that nothing may change: the domain holds mutable copies of everything,
// so such a container came from elsewhere.
bool IsImmutableContainer(CFTypeRef value) {
    return (IsDictionary(value) || IsArray(value)) && _CFIsMutable(value) == 0;
}

std::string IndexText(std::int64_t index) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    return std::string(digits, end);
}

} // namespace

// What the rows hold.

std::string DefaultsListBox::KeyText(CFTypeRef key) {
    return ::KeyText(key);
}

bool DefaultsListBox::IsEntryOfDictionary(const ListboxRow& row) {
    return row.itemKey != nullptr;
}

bool DefaultsListBox::IsRoot(const ListboxRow& row) {
    return row.parent == nullptr;
}

CFTypeRef DefaultsListBox::ValueOf(const ListboxRow& row) const {
    if (IsRoot(row)) {
        return mRootDict ? mRootDict->Reference() : nullptr;
    }
    return row.item;
}

std::string DefaultsListBox::KeyTextOf(const ListboxRow& row) {
    return IsEntryOfDictionary(row) ? KeyText(row.itemKey) : IndexText(row.itemNumber);
}

framework::Variant DefaultsListBox::KeyOf(const ListboxRow& row) {
    return IsEntryOfDictionary(row) ? framework::Variant(KeyText(row.itemKey))
                                    : framework::Variant(std::int64_t{row.itemNumber});
}

void DefaultsListBox::IdentityOf(const ListboxRow& row, RowIdentity& identity) {
    if (IsRoot(row)) {
        identity.clear();
        return;
    }
    IdentityOf(*row.parent, identity);
    identity.push_back(KeyTextOf(row));
}

std::shared_ptr<RowInfo> DefaultsListBox::RowInfoOf(const ListboxRow& row) const {
    std::vector<framework::Variant> keys;
    for (const ListboxRow* level = &row; !IsRoot(*level); level = level->parent) {
        keys.push_back(KeyOf(*level));
    }
    std::reverse(keys.begin(), keys.end());
    auto info = std::make_shared<RowInfo>(mRootDict, std::move(keys));
    info->IsMatched = (row.itemFlags & kMatched) != 0;
    info->IsContainer = row.folder;
    return info;
}

std::shared_ptr<RowInfo> DefaultsListBox::RowInfoAt(std::int64_t row) const {
    return RowInfoOf(Row(row));
}

const RowIdentity& DefaultsListBox::Event_RowID(std::int64_t row) {
    IdentityOf(Row(row), mIdentity);
    return mIdentity;
}

// The cells, as the rows' source.

std::string DefaultsListBox::SourceCellText(const ListboxRow& row, std::size_t column) {
    if (column == 0) {
        if (IsEntryOfDictionary(row)) {
            return framework::ShownLine(KeyText(row.itemKey));
        }
        const CFTypeRef array = ValueOf(*row.parent);
        const std::int64_t count = array != nullptr && IsArray(array)
                                       ? CFArrayGetCount(static_cast<CFArrayRef>(array))
                                       : row.itemNumber + 1;
        return ArrayLabel(row.itemNumber, count);
    }
    const CFTypeRef value = ValueOf(row);
    if (value == nullptr || column > 2) {
        return {};
    }
    if (column == 1) {
        if (IsDictionary(value)) {
            return "Dictionary";
        }
        return IsArray(value) ? "Array" : TypeName(value);
    }
    if (IsDictionary(value)) {
        return ItemCountString(CFDictionaryGetCount(static_cast<CFDictionaryRef>(value)));
    }
    if (IsArray(value)) {
        return ItemCountString(CFArrayGetCount(static_cast<CFArrayRef>(value)));
    }
    if (CFGetTypeID(value) == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "YES" : "NO";
    }
    return ShownValueText(value);
}

int DefaultsListBox::SourceCellType(const ListboxRow& row, std::size_t column) {
    if (column == 0) {
        return IsEntryOfDictionary(row) ? TypeEditable : TypeDefault;
    }
    if (column != 2) {
        return TypeDefault;
    }
    const CFTypeRef value = ValueOf(row);
    if (value == nullptr || IsContainer(value)) {
        return TypeDefault;
    }
    return CFGetTypeID(value) == CFBooleanGetTypeID() ? TypeCheckbox : TypeEditable;
}

bool DefaultsListBox::SourceCellCheck(const ListboxRow& row, std::size_t column) {
    if (column != 2) {
        return false;
    }
    const CFTypeRef value = ValueOf(row);
    return value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID() &&
           CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

framework::Variant DefaultsListBox::SourceCellTag(const ListboxRow& row, std::size_t column) {
    // The key column's tag is the whole key (or the index); the value column's the whole text,
    // or the data value itself.
    if (column == 0) {
        return KeyOf(row);
    }
    if (column != 2) {
        return {};
    }
    const CFTypeRef value = ValueOf(row);
    if (value == nullptr) {
        return {};
    }
    if (CFGetTypeID(value) == CFDataGetTypeID()) {
        return framework::Variant(CoreFoundation::CFType::NewObject(
            value, false, CoreFoundation::kMutableContainersAndLeaves));
    }
    if (IsContainer(value) || CFGetTypeID(value) == CFBooleanGetTypeID()) {
        return framework::Variant(SourceCellText(row, 2));
    }
    return framework::Variant(GetDisplayValue(value, ValueFilter()).text);
}

framework::Variant DefaultsListBox::SourceRowTag(const ListboxRow& row) {
    return framework::Variant(RowInfoOf(row));
}

bool DefaultsListBox::SourceChildrenInOrder(const ListboxRow& parent, std::size_t column) {
    // The top level is built in the order of its keys ignoring case, which is the key column's.
    return column == 0 && mRootRowsInKeyOrder && IsRoot(parent);
}

int DefaultsListBox::SourceCompareEqualRows(const ListboxRow& a, const ListboxRow& b) {
    return CompareInBuildOrder(a, b);
}

// Building.

void DefaultsListBox::TopLevelOrder::Clear() {
    order.clear();
    widths.clear();
}

std::optional<double> DefaultsListBox::TopLevelOrder::Width(std::size_t i,
                                                            std::uint64_t generation) const {
    if (generation != widthsGeneration || i >= widths.size() || std::isnan(widths[i])) {
        return std::nullopt;
    }
    return widths[i];
}

void DefaultsListBox::TopLevelOrder::SetWidth(std::size_t i, std::uint64_t generation,
                                              double width) {
    if (generation != widthsGeneration || widths.size() != order.size()) {
        widths.assign(order.size(), std::numeric_limits<float>::quiet_NaN());
        widthsGeneration = generation;
    }
    widths[i] = static_cast<float>(width);
}

void DefaultsListBox::addTopLevelRows(bool expand) {
    const auto root = static_cast<CFDictionaryRef>(mRootDict->Reference());
    const auto count = static_cast<std::size_t>(CFDictionaryGetCount(root));
    std::vector<const void*> keys(count);
    std::vector<const void*> values(count);
    CFDictionaryGetKeysAndValues(root, keys.data(), values.data());
    if (mTopLevel.order.size() != count) {
        mTopLevel.Clear();
        mTopLevel.order = KeyOrder(keys);
    }
    // Only which entries get rows is found: their order is kept from one rebuild to the next.
    const RowIdentity parent;
    mRootRowsInKeyOrder = true;
    // The entries are visited in key order, scattered in memory: each is fetched a few ahead.
    for (std::size_t i = 0; i < count; ++i) {
        if (i + framework::kFetchAhead < count) {
            const std::uint32_t ahead = mTopLevel.order[i + framework::kFetchAhead];
            __builtin_prefetch(keys[ahead]);
            __builtin_prefetch(values[ahead]);
        }
        const std::uint32_t at = mTopLevel.order[i];
        const KeyView key(keys[at]);
        framework::ListboxItem item;
        bool expandRow = expand;
        if (entryRow(key.View(), keys[at], -1, parent, values[at], expandRow, false, item)) {
            addRow(item, expandRow, i);
            // A key cut short in its row sorts by what it shows.
            mRootRowsInKeyOrder =
                mRootRowsInKeyOrder && framework::ShownPrefix(key.View()) == key.View().size();
        }
    }
}

bool DefaultsListBox::addItemsOfDictToList(CFTypeRef dict, bool expand, const RowIdentity& parent,
                                           bool parentMatched) {
    const auto dictionary = static_cast<CFDictionaryRef>(dict);
    const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dictionary));
    std::vector<const void*> keys(count);
    std::vector<const void*> values(count);
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    // The entries that get rows are found first, and only they are put in order.
    struct Shown {
        framework::ListboxItem item;
        bool expand;
    };
    std::vector<Shown> shown;
    std::vector<const void*> shownKeys;
    const std::size_t expected = mFilter.Active() && !parentMatched ? 0 : count;
    shown.reserve(expected);
    shownKeys.reserve(expected);
    // A key cut short in its row sorts by what it shows.
    bool keysWhole = true;
    for (std::size_t i = 0; i < count; ++i) {
        Shown entry{{}, expand};
        const KeyView key(keys[i]);
        if (entryRow(key.View(), keys[i], -1, parent, values[i], entry.expand, parentMatched,
                     entry.item)) {
            shown.push_back(entry);
            shownKeys.push_back(keys[i]);
            keysWhole = keysWhole && framework::ShownPrefix(key.View()) == key.View().size();
        }
    }
    for (const std::uint32_t i : KeyOrder(shownKeys)) {
        addRow(shown[i].item, shown[i].expand);
    }
    return keysWhole;
}

void DefaultsListBox::addRow(framework::ListboxItem item, bool expand,
                             std::optional<std::size_t> rootIndex) {
    item.item = CFRetain(item.item);
    item.key = item.key != nullptr ? CFRetain(item.key) : nullptr;
    AddItemRow(item);
    if (!rootIndex) {
        countValueWidths(LastIndex(), 1, true);
    } else if (mWidestValueKnown) {
        // A top-level value's width is kept from one rebuild to the next.
        std::optional<double> width = mTopLevel.Width(*rootIndex, mTextWidthsGeneration);
        if (!width) {
            width = valueTextWidth(LastIndex());
            if (width) {
                mTopLevel.SetWidth(*rootIndex, mTextWidthsGeneration, *width);
            }
        }
        countValueWidth(width, true);
    }
    if (expand && item.folder) {
        SetExpanded(LastIndex(), true);
    }
}

void DefaultsListBox::addItemsOfArrayToList(CFTypeRef array, bool expand, const RowIdentity& parent,
                                            bool parentMatched) {
    const auto elements = static_cast<CFArrayRef>(array);
    const CFIndex count = CFArrayGetCount(elements);
    for (CFIndex i = 0; i < count; ++i) {
        const CFTypeRef element = CFArrayGetValueAtIndex(elements, i);
        // The label decides nothing without a filter: the row makes it when it is shown.
        addElementToList(mFilter.Active() || IsContainer(element) ? ArrayLabel(i, count)
                                                                  : std::string(),
                         nullptr, i, parent, element, expand, parentMatched);
    }
}

bool DefaultsListBox::entryRow(std::string_view label, CFTypeRef key, std::int64_t index,
                               const RowIdentity& parent, CFTypeRef value, bool& expand,
                               bool parentMatched, framework::ListboxItem& item) {
    bool keyMatched = false;
    const bool filtering = !parentMatched && mFilter.Active();
    const bool isFolder = IsContainer(value);
    if (isFolder && IsImmutableContainer(value)) {
        std::string path;
        for (const std::string& part : parent) {
            path += (path.empty() ? "" : RowInfo::keySeparator()) + part;
        }
        framework::System::DebugLog("Oops - adding an immutable container with key " +
                                    std::string(label) + " to " + path);
    }
    const bool dictionaryEntry = index < 0;
    const bool shownAnyway =
        filtering && !mShownDespiteFilter.empty() &&
        shownDespiteFilter(parent, dictionaryEntry ? std::string(label) : IndexText(index));
    if (isFolder) {
        const bool holdsMatch = mFilter.ContainsMatch(value);
        if (filtering) {
            if (mFilter.Matches(label) || shownAnyway) {
                keyMatched = true;
            } else if (!holdsMatch) {
                return false;
            }
        }
        // The path to a match opens by itself.
        expand = expand || holdsMatch || openedBeforeRebuild(parent, label, index);
    } else if (filtering && !mFilter.Matches(label) && !shownAnyway &&
               !mFilter.MatchesLeaf(value)) {
        return false;
    }
    item.item = value;
    item.key = dictionaryEntry ? key : nullptr;
    item.number = dictionaryEntry ? -1 : static_cast<std::int32_t>(index);
    item.folder = isFolder;
    item.flags = keyMatched || parentMatched ? kMatched : 0;
    return true;
}

void DefaultsListBox::addElementToList(std::string_view label, CFTypeRef key, std::int64_t index,
                                       const RowIdentity& parent, CFTypeRef value, bool expand,
                                       bool parentMatched) {
    framework::ListboxItem item;
    if (entryRow(label, key, index, parent, value, expand, parentMatched, item)) {
        addRow(item, expand);
    }
}

bool DefaultsListBox::shownDespiteFilter(const RowIdentity& parent, const std::string& key) const {
    if (mShownDespiteFilter.empty()) {
        return false;
    }
    RowIdentity identity = parent;
    identity.push_back(key);
    return mShownDespiteFilter.contains(identity);
}

bool DefaultsListBox::openedBeforeRebuild(const RowIdentity& parent, std::string_view label,
                                          std::int64_t index) const {
    if (mOpenBeforeRebuild.Empty()) {
        return false;
    }
    return index < 0 ? mOpenBeforeRebuild.Contains(parent, label)
                     : mOpenBeforeRebuild.Contains(parent, IndexText(index));
}

void DefaultsListBox::Event_ExpandRow(std::int64_t row) {
    expandRow(row);
}

void DefaultsListBox::Event_CollapseRow(std::int64_t row) {
    if (mFilter.Active()) {
        RowIdentity identity;
        IdentityOf(Row(row), identity);
        mCollapsedUnderFilter.insert(std::move(identity));
    }
    updateTotalWidthViaTimer();
}

void DefaultsListBox::expandRow(std::int64_t row) {
    // Option held opens everything below the row: each child container is added expanded.
    const bool optionHeld = framework::Services::KeyboardModifiers().testFlag(Qt::AltModifier);
    const ValueTextBatch batch;
    const ListboxRow& folder = Row(row);
    // Outside a rebuild the domain may have changed since the row was made: the entry is found
    // again from the root, and the walk fails as a step of the domain does when a container on
    // the way is gone.
    std::shared_ptr<CoreFoundation::CFType> entry;
    CFTypeRef value = nullptr;
    if (mBuildingFromDomain > 0) {
        value = ValueOf(folder);
    } else {
        entry = RowInfoOf(folder)->Value();
        value = entry ? entry->Reference() : nullptr;
    }
    RowIdentity identity;
    IdentityOf(folder, identity);
    const bool matched = (folder.itemFlags & kMatched) != 0;
    if (value != nullptr && IsDictionary(value)) {
        // In the order of their keys, as the key column sorts them.
        if (addItemsOfDictToList(value, optionHeld, identity, matched)) {
            ChildrenAddedInOrderOf(0);
        }
    } else if (value != nullptr && IsArray(value)) {
        addItemsOfArrayToList(value, optionHeld, identity, matched);
    } else {
        framework::Services::Refuse(QString::fromStdString(
            framework::QuotedExcerpt(Cell(row, 0)) + " is no longer a dictionary or an array"));
    }
    updateTotalWidthViaTimer();
}
