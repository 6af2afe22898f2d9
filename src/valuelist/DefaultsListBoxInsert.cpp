// How the value list adds an entry (asking for its key and type) and deletes the selected ones.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "framework/TextExcerpt.h"
#include "framework/ui/Services.h"
#include "valuelist/UniqueKey.h"

#include <algorithm>
#include <variant>

namespace {

using CoreFoundation::CFType;

// The value a new entry of the type gets; nil for an unknown type.
std::shared_ptr<CFType> DefaultValue(const std::string& type) {
    if (type == "Dictionary") {
        return std::make_shared<CoreFoundation::CFMutableDictionary>();
    }
    if (type == "Array") {
        return std::make_shared<CoreFoundation::CFMutableArray>(0);
    }
    if (type == "String") {
        return CoreFoundation::MakeCFString("");
    }
    if (type == "Number") {
        return CoreFoundation::MakeCFNumber(std::int64_t{0});
    }
    if (type == "Boolean") {
        return CoreFoundation::CFBoolean::GetTrue();
    }
    if (type == "Date") {
        return std::make_shared<CoreFoundation::CFDate>();
    }
    if (type == "Data") {
        return std::make_shared<CoreFoundation::CFData>(framework::MemoryBlock(0));
    }
    return nullptr;
}

// Raises the owner's SuppressReloads for as long as a sheet is up, also when it fails.
class ReloadsSuppressed {
public:
    explicit ReloadsSuppressed(DefaultsListBoxOwner* owner) : mOwner(owner) {
        if (mOwner != nullptr) {
            mOwner->SuppressReloads(true);
        }
    }
    ~ReloadsSuppressed() {
        if (mOwner != nullptr) {
            mOwner->SuppressReloads(false);
        }
    }
    ReloadsSuppressed(const ReloadsSuppressed&) = delete;
    ReloadsSuppressed& operator=(const ReloadsSuppressed&) = delete;

private:
    DefaultsListBoxOwner* mOwner;
};

// One entry to delete, found before anything is deleted.
struct Deletion {
    std::size_t depth;
    std::shared_ptr<CFType> container;
    std::string rootKey;
    // A dictionary's key or an array's index.
    std::variant<std::string, std::int64_t> key;
};

} // namespace

RowIdentity DefaultsListBox::ContainerIdentityPlus(const RowInfo& target,
                                                   const framework::Variant& key) {
    RowIdentity identity = target.KeyTexts();
    if (!identity.empty()) {
        identity.pop_back();
    }
    identity.push_back(key.StringValue());
    return identity;
}

std::string DefaultsListBox::uniqueKey(const CoreFoundation::CFDictionary& dict,
                                       const std::string& key) {
    return UniqueKey(
        [&](const std::string& candidate) {
            return dict.HasKey(CoreFoundation::MakeCFString(candidate));
        },
        key);
}

void DefaultsListBox::determineInsertionLocation(std::int64_t& row,
                                                 std::shared_ptr<RowInfo>& target,
                                                 std::int64_t& index) const {
    row = ListIndex();
    index = -1;
    if (row < 0) {
        target = std::make_shared<RowInfo>(mRootDict);
        return;
    }
    const std::shared_ptr<RowInfo> info = RowInfoAt(row);
    if (!info) {
        throw framework::NilObjectException("row without its entry");
    }
    if (info->IsContainer && Expanded(row)) {
        // Into the open container: an array takes the element first.
        framework::Variant childKey = std::string();
        if (std::dynamic_pointer_cast<CoreFoundation::CFArray>(info->Value())) {
            index = 0;
            childKey = std::int64_t{0};
        }
        target = std::make_shared<RowInfo>(*info, childKey);
        return;
    }
    // Beside the selected entry; in an array right after it.
    target = info;
    if (std::dynamic_pointer_cast<CoreFoundation::CFArray>(info->Container())) {
        index = CellTag(row, 0).Int64Value() + 1;
    }
}

void DefaultsListBox::InsertNewItem() {
    // Also a cancelled sheet leaves its step: undoing it changes nothing.
    backup("Add");
    if (selectedEntryGone()) {
        return;
    }
    std::int64_t row = -1;
    std::shared_ptr<RowInfo> target;
    std::int64_t index = -1;
    determineInsertionLocation(row, target, index);
    std::string type = mLastType;
    std::string key;
    bool added = false;
    const RowIdentity selected = row >= 0 ? RowID(row) : RowIdentity();
    {
        const ReloadsSuppressed suppressed(mOwner);
        added = mAddSheet && mAddSheet(this, index >= 0, target->Container(), key, type);
    }
    if (!added) {
        return;
    }
    const std::shared_ptr<CFType> value = DefaultValue(type);
    if (!value) {
        framework::Services::Beep();
        return;
    }
    // The sheet ran the event loop: what other programs wrote meanwhile comes in, and the row
    // chosen must still name its entry.
    mRootDict->CatchUp();
    if (row >= 0) {
        const std::int64_t chosen = Event_FindRow(selected);
        if (chosen < 0) {
            changeRefused(selected, RowEntry::Gone);
            return;
        }
        if (rowEntryGone(chosen)) {
            return;
        }
    }
    const std::shared_ptr<CFType> container = target->Container();
    if (index >= 0) {
        mRootDict->InsertElement(framework::Cast<CoreFoundation::CFMutableArray>(container), index,
                                 value, target->RootKey());
    } else {
        const auto dictionary = framework::Cast<CoreFoundation::CFMutableDictionary>(container);
        if (CoreFoundation::IsNil(dictionary)) {
            framework::Services::Refuse(QStringLiteral("Not added: its dictionary is gone"));
            return;
        }
        if (dictionary->HasKey(CoreFoundation::MakeCFString(key))) {
            // An entry is never replaced by a new one.
            framework::Services::Refuse(QStringLiteral("This key is already in use"));
            return;
        }
        mRootDict->SetValue(dictionary, key, value, target->RootKey());
    }
    mLastType = type;
    RowIdentity entry =
        ContainerIdentityPlus(*target, index >= 0 ? framework::Variant(index) : key);
    ShowDespiteFilter(entry);
    SelectAfterStateRestoration(std::move(entry), true);
    raiseSave(true);
}

void DefaultsListBox::DeleteSelected() {
    backup("Delete");
    // Every entry is found before the first goes, so no deletion moves another. Then the deepest
    // go first (a row's children before the row), and the elements of one array from the highest
    // index down, whatever order the rows stand in.
    std::vector<Deletion> deletions;
    for (std::int64_t row = ListCount() - 1; row >= 0; --row) {
        if (!Selected(row)) {
            continue;
        }
        // All or nothing: a selected entry that another program removed or moved deletes none.
        if (rowEntryGone(row)) {
            return;
        }
        const std::shared_ptr<RowInfo> info = RowInfoAt(row);
        const std::shared_ptr<CFType> container = info ? info->Container() : nullptr;
        if (std::dynamic_pointer_cast<CoreFoundation::CFMutableDictionary>(container)) {
            deletions.push_back({info->KeyTexts().size(), container, info->RootKey(),
                                 CellTag(row, 0).StringValue()});
        } else if (std::dynamic_pointer_cast<CoreFoundation::CFMutableArray>(container)) {
            deletions.push_back({info->KeyTexts().size(), container, info->RootKey(),
                                 CellTag(row, 0).Int64Value()});
        } else {
            framework::Services::Refuse(
                QString::fromStdString("Not deleted: " + framework::QuotedExcerpt(Cell(row, 0)) +
                                       " is in no dictionary or array"));
        }
    }
    std::stable_sort(deletions.begin(), deletions.end(), [](const Deletion& a, const Deletion& b) {
        if (a.depth != b.depth) {
            return a.depth > b.depth;
        }
        const auto* first = std::get_if<std::int64_t>(&a.key);
        const auto* second = std::get_if<std::int64_t>(&b.key);
        if ((first == nullptr) != (second == nullptr)) {
            return first != nullptr;
        }
        return first != nullptr && *first > *second;
    });
    for (const Deletion& deletion : deletions) {
        if (const auto* index = std::get_if<std::int64_t>(&deletion.key)) {
            mRootDict->RemoveArrayItem(
                std::static_pointer_cast<CoreFoundation::CFMutableArray>(deletion.container),
                *index, deletion.rootKey);
        } else {
            mRootDict->RemoveDictItem(
                std::static_pointer_cast<CoreFoundation::CFMutableDictionary>(deletion.container),
                std::get<std::string>(deletion.key), deletion.rootKey);
        }
    }
    raiseSave(true);
}
