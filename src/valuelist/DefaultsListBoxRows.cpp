// The rows of the value list: one per entry of the domain's top level and of every dictionary and
// array that is expanded, filtered by the filter text.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/CFType.h"
#include "corefoundation/PlatformStrings.h"
#include "framework/ShownLine.h"
#include "framework/System.h"
#include "framework/TextCase.h"
#include "framework/TextExcerpt.h"
#include "framework/ui/Services.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

// The build loops have no yield point: nothing may run in the middle of a rebuild.

namespace {

bool IsDictionary(CFTypeRef value) {
    return CFGetTypeID(value) == CFDictionaryGetTypeID();
}

bool IsArray(CFTypeRef value) {
    return CFGetTypeID(value) == CFArrayGetTypeID();
}

struct Entry {
    std::string key;
    // The key ignoring case; empty when that is the key itself.
    std::string folded;
    CFTypeRef value;

    const std::string& SortKey() const { return folded.empty() ? key : folded; }
};

// Whether folding leaves the text as it is (nothing but ASCII without capitals).
bool FoldsToItself(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z');
    });
}

// The entries of a dictionary, keys sorted ignoring case; keys equal ignoring case keep their
// exact order among themselves, so the rows never swap places from one rebuild to the next.
std::vector<Entry> SortedEntries(CFTypeRef dict) {
    const auto dictionary = static_cast<CFDictionaryRef>(dict);
    const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dictionary));
    std::vector<const void*> keys(count);
    std::vector<const void*> values(count);
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string key =
            CFGetTypeID(keys[i]) == CFStringGetTypeID()
                ? CoreFoundation::detail::ReadPlatformString(static_cast<CFStringRef>(keys[i]))
                : CoreFoundation::CFType::NewObject(keys[i], false, CoreFoundation::kImmutable)
                      ->VariantValue()
                      .StringValue();
        std::string folded = FoldsToItself(key) ? std::string() : framework::FoldCase(key);
        entries.push_back({std::move(key), std::move(folded), values[i]});
    }
    // The order is found over indexes: entries are large to move.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Entry& x = entries[a];
        const Entry& y = entries[b];
        const int byCase = x.SortKey().compare(y.SortKey());
        return byCase != 0 ? byCase < 0 : x.key < y.key;
    });
    std::vector<Entry> sorted;
    sorted.reserve(count);
    for (const std::uint32_t i : order) {
        sorted.push_back(std::move(entries[i]));
    }
    return sorted;
}

// A dictionary or array that nothing may change: the domain holds mutable copies of everything,
// so such a container came from elsewhere.
bool IsImmutableContainer(CFTypeRef value) {
    return (IsDictionary(value) || IsArray(value)) && _CFIsMutable(value) == 0;
}

} // namespace

void DefaultsListBox::addItemsOfDictToList(CFTypeRef dict, bool expand, const RowInfo& parent,
                                           bool parentMatched) {
    for (const Entry& entry : SortedEntries(dict)) {
        addElementToList(entry.key, -1, parent, entry.value, expand, parentMatched);
    }
}

void DefaultsListBox::addItemsOfArrayToList(CFTypeRef array, bool expand, const RowInfo& parent,
                                            bool parentMatched) {
    const auto elements = static_cast<CFArrayRef>(array);
    for (CFIndex i = 0; i < CFArrayGetCount(elements); ++i) {
        addElementToList(ArrayLabel(i, CFArrayGetCount(elements)), i, parent,
                         CFArrayGetValueAtIndex(elements, i), expand, parentMatched);
    }
}

void DefaultsListBox::addElementToList(const std::string& label, std::int64_t index,
                                       const RowInfo& parent, CFTypeRef value, bool expand,
                                       bool parentMatched) {
    bool keyMatched = false;
    bool isFolder = false;
    bool valueEditable = true;
    const bool filtering = !parentMatched && mFilter.Active();
    if (IsImmutableContainer(value)) {
        framework::System::DebugLog("Oops - adding an immutable container with key " + label +
                                    " to " + parent.KeyPath());
    }
    const bool dictionaryEntry = index < 0;
    const framework::Variant key =
        dictionaryEntry ? framework::Variant(label) : framework::Variant(index);
    const bool shownAnyway = filtering && shownDespiteFilter(parent, key);
    // Cells show the first line of a key or a value, shortened; the whole text is the cell's tag.
    std::string shortKey;
    const std::string& shownKey = framework::ShownPrefix(label) == label.size()
                                      ? label
                                      : (shortKey = framework::ShownLine(label));
    std::string typeName;
    std::string text;
    std::string shownText;
    if (IsDictionary(value) || IsArray(value)) {
        const bool holdsMatch = mFilter.ContainsMatch(value);
        if (filtering) {
            if (mFilter.Matches(label) || shownAnyway) {
                keyMatched = true;
            } else if (!holdsMatch) {
                return;
            }
        }
        // The path to a match opens by itself.
        expand = expand || holdsMatch;
        AddFolder(shownKey);
        isFolder = true;
        valueEditable = false;
        const bool dictionary = IsDictionary(value);
        typeName = dictionary ? "Dictionary" : "Array";
        text =
            ItemCountString(dictionary ? CFDictionaryGetCount(static_cast<CFDictionaryRef>(value))
                                       : CFArrayGetCount(static_cast<CFArrayRef>(value)));
        shownText = text;
    } else {
        DisplayValue shown = GetDisplayValue(value, mFilter);
        if (filtering && !mFilter.Matches(label) && !shown.matches && !shownAnyway) {
            return;
        }
        AddRow(shownKey);
        typeName = std::move(shown.typeName);
        text = std::move(shown.text);
        if (typeName == "Boolean") {
            SetCellType(LastIndex(), 2, TypeCheckbox);
            SetCellCheck(LastIndex(), 2, shown.boolValue);
            valueEditable = false;
            text = shown.boolValue ? "YES" : "NO";
        }
        if (framework::ShownPrefix(text) == text.size()) {
            shownText = text;
        } else {
            // A string is read again only as far as its row shows it.
            shownText = typeName == "String" ? ShownValueText(value) : framework::ShownLine(text);
        }
    }
    const std::int64_t row = LastIndex();
    SetCellTag(row, 0, key);
    SetCellTag(row, 2,
               typeName == "Data" ? framework::Variant(CoreFoundation::CFType::NewObject(
                                        value, false, CoreFoundation::kMutableContainersAndLeaves))
                                  : framework::Variant(std::move(text)));
    SetCell(row, 1, std::move(typeName));
    SetCell(row, 2, std::move(shownText));
    auto info = std::make_shared<RowInfo>(parent, key);
    info->IsMatched = keyMatched || parentMatched;
    info->IsContainer = isFolder;
    // The tag comes before the expansion below, which reads it.
    SetRowTag(row, std::move(info));
    if (dictionaryEntry) {
        SetCellType(row, 0, TypeEditable);
    }
    if (valueEditable) {
        SetCellType(row, 2, TypeEditable);
    }
    if (expand && isFolder) {
        SetExpanded(row, true);
    }
}

bool DefaultsListBox::shownDespiteFilter(const RowInfo& parent,
                                         const framework::Variant& key) const {
    if (mShownDespiteFilter.empty()) {
        return false;
    }
    RowIdentity identity = parent.KeyTexts();
    identity.push_back(key.StringValue());
    return mShownDespiteFilter.contains(identity);
}

void DefaultsListBox::Event_ExpandRow(std::int64_t row) {
    expandRow(row);
}

void DefaultsListBox::Event_CollapseRow(std::int64_t) {
    updateTotalWidthViaTimer();
}

void DefaultsListBox::expandRow(std::int64_t row) {
    // Option held opens everything below the row: each child container is added expanded.
    const bool optionHeld = framework::Services::KeyboardModifiers().testFlag(Qt::AltModifier);
    const ValueTextBatch batch;
    const std::shared_ptr<RowInfo> info = RowInfoAt(row);
    const std::shared_ptr<CoreFoundation::CFType> value = info ? info->Value() : nullptr;
    const CFTypeRef ref = value ? value->Reference() : nullptr;
    if (ref != nullptr && IsDictionary(ref)) {
        addItemsOfDictToList(ref, optionHeld, *info, info->IsMatched);
    } else if (ref != nullptr && IsArray(ref)) {
        addItemsOfArrayToList(ref, optionHeld, *info, info->IsMatched);
    } else {
        framework::Services::Refuse(QString::fromStdString(
            framework::QuotedExcerpt(Cell(row, 0)) + " is no longer a dictionary or an array"));
    }
    updateTotalWidthViaTimer();
}
