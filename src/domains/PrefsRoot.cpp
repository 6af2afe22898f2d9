#include "domains/PrefsRoot.h"

#include "corefoundation/CFString.h"
#include "domains/PrefsOwner.h"
#include "domains/SmartPreferences.h"
#include "framework/System.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

#include <vector>

namespace {

using CoreFoundation::CFPropertyList;
using CoreFoundation::CFType;
using CoreFoundation::IsNil;

// A top-level key's text; the key must be a string.
std::string KeyText(const std::shared_ptr<const CFType>& key) {
    if (!key) {
        throw framework::NilObjectException();
    }
    return framework::Cast<const CoreFoundation::CFString>(key)->StringValue();
}

std::shared_ptr<const CFPropertyList> AsPropertyList(const std::shared_ptr<const CFType>& value) {
    return framework::Cast<const CFPropertyList>(value);
}

template <class Container> const Container& Required(const std::shared_ptr<Container>& container) {
    if (IsNil(container)) {
        throw framework::NilObjectException();
    }
    return *container;
}

struct ReleaseReference {
    void operator()(const void* ref) const { CFType::Release(ref); }
};
using OwnedReference = std::unique_ptr<const void, ReleaseReference>;

// Puts a deep copy of every value of from, with mutable containers and shared immutable leaves,
// under its key in to, in one pass without a wrapper per entry. The keys are immutable strings
// and are shared too; an entry whose key is no string or whose value cannot be copied is skipped.
void AddCopies(CFDictionaryRef from, CFMutableDictionaryRef to) {
    const auto count = static_cast<std::size_t>(CFDictionaryGetCount(from));
    std::vector<const void*> keys(count);
    std::vector<const void*> values(count);
    CFDictionaryGetKeysAndValues(from, keys.data(), values.data());
    for (std::size_t i = 0; i < count; ++i) {
        if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) {
            continue;
        }
        // Answers the key itself unless it is mutable, which a key in to must never be.
        const OwnedReference key(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(keys[i])));
        const OwnedReference copy(CFPropertyListCreateDeepCopy(
            nullptr, values[i], static_cast<CFOptionFlags>(CoreFoundation::kMutableContainers)));
        if (copy) {
            CFDictionarySetValue(to, key.get(), copy.get());
        }
    }
}

} // namespace

PrefsRoot::PrefsRoot(const PrefsID& id, std::shared_ptr<DomainStore> store)
    : mBundleID(id.FullID()), mIsHost(id.IsHost()), mStore(std::move(store)) {
    Reload();
}

void PrefsRoot::Remove(const std::shared_ptr<const CFType>& key) {
    const std::string name = KeyText(key);
    CFMutableDictionary::Remove(key);
    Changed(name);
    mStore->SetValueForApp(name, mBundleID, mIsHost, nullptr);
    mDirty = true;
}

void PrefsRoot::SetCFValue(const std::shared_ptr<const CFType>& key,
                           const std::shared_ptr<const CFType>& value) {
    if (IsNil(value)) {
        Remove(key);
        return;
    }
    const std::string name = KeyText(key);
    const auto stored = AsPropertyList(value);
    CFMutableDictionary::SetCFValue(key, value);
    Changed(name);
    mStore->SetValueForApp(name, mBundleID, mIsHost, stored);
    mDirty = true;
}

bool PrefsRoot::Sync() {
    // Only a domain this object wrote to is replaced: a synchronise that merely re-reads the store
    // must never put the loaded copy back over changes made outside.
    const bool replaceAll =
        mDirty && PrefsOwner::Current().Prefs().BooleanValue(kReplaceAllKeysSetting, false);
    if (replaceAll) {
        mStore->RemoveAll(mBundleID, mIsHost);
        mStore->SetMultiple(mBundleID, mIsHost,
                            std::make_shared<CoreFoundation::CFDictionary>(Reference(), false));
    }
    if (!mStore->SyncForApp(mBundleID, mIsHost)) {
        framework::System::DebugLog("Prefs Sync failed for " + mBundleID);
        return false;
    }
    if (mDirty) {
        mDirty = false;
        PrefsOwner::Current().FlushPrefs();
    }
    return true;
}

void PrefsRoot::Reload() {
    mOutsideChanges = mStore->CatchUpForApp(mBundleID, mIsHost);
    Refill(mStore->ValuesForApp(mBundleID, mIsHost));
}

bool PrefsRoot::ReloadIfChanged() {
    return ReloadIfChanged(mStore->CatchUpForApp(mBundleID, mIsHost));
}

bool PrefsRoot::ReloadIfChanged(std::int64_t outsideChanges) {
    mOutsideChanges = outsideChanges;
    const auto values = mStore->ValuesForApp(mBundleID, mIsHost);
    const bool same = IsNil(values) ? Count() == 0 : CFEqual(values->Reference(), Reference()) != 0;
    if (same) {
        return false;
    }
    Refill(values);
    return true;
}

bool PrefsRoot::CatchUp() {
    const std::int64_t outsideChanges = mStore->CatchUpForApp(mBundleID, mIsHost);
    // The usual case: nothing came in from outside since the domain was read.
    if (outsideChanges == mOutsideChanges) {
        return false;
    }
    return ReloadIfChanged(outsideChanges);
}

void PrefsRoot::Refill(const std::shared_ptr<const CoreFoundation::CFDictionary>& values) {
    Clear();
    ChangedAll();
    if (!IsNil(values)) {
        AddCopies(static_cast<CFDictionaryRef>(values->Reference()), MutableRef());
    }
}

void PrefsRoot::Close() {
    Clear();
    ChangedAll();
}

void PrefsRoot::ReplaceAllValues(
    const std::shared_ptr<const CoreFoundation::CFDictionary>& values) {
    // Checked before anything is removed, so a missing snapshot never empties the domain.
    Required(values);
    mStore->ReplaceAll(mBundleID, mIsHost, values);
    mDirty = true;
    Reload();
}

void PrefsRoot::PutBack(const std::set<std::string>& keys,
                        const std::shared_ptr<const CoreFoundation::CFDictionary>& values) {
    const CoreFoundation::CFDictionary& entries = Required(values);
    std::vector<std::string> removed;
    for (const std::string& key : keys) {
        if (!entries.HasKey(CoreFoundation::MakeCFString(key))) {
            removed.push_back(key);
        }
    }
    if (entries.Count() > 0) {
        mStore->SetMultiple(mBundleID, mIsHost, values);
    }
    for (const std::string& key : removed) {
        mStore->SetValueForApp(key, mBundleID, mIsHost, nullptr);
    }
    AddCopies(static_cast<CFDictionaryRef>(values->Reference()), MutableRef());
    for (const std::string& key : removed) {
        CFMutableDictionary::Remove(CoreFoundation::MakeCFString(key));
    }
    for (const std::string& key : keys) {
        Changed(key);
    }
    mDirty = true;
}

void PrefsRoot::RemoveDictItem(const std::shared_ptr<CFMutableDictionary>& dictionary,
                               const std::string& key, const std::string& rootKey) {
    const auto name = CoreFoundation::MakeCFString(key);
    if (IsThisDictionary(Required(dictionary))) {
        Remove(name);
        return;
    }
    dictionary->Remove(name);
    RootUpdate(rootKey);
}

void PrefsRoot::RemoveArrayItem(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                                std::int64_t index, const std::string& rootKey) {
    Required(array);
    array->Remove(index);
    RootUpdate(rootKey);
}

void PrefsRoot::Rename(const std::shared_ptr<CFMutableDictionary>& dictionary,
                       const std::string& oldKey, const std::string& newKey,
                       const std::string& rootKey) {
    const bool atTop = IsThisDictionary(Required(dictionary));
    if (oldKey == newKey) {
        // Setting the value under the new key and removing the old one would delete it.
        return;
    }
    const auto oldName = CoreFoundation::MakeCFString(oldKey);
    const auto newName = CoreFoundation::MakeCFString(newKey);
    const auto value = dictionary->CFValue(oldName, CoreFoundation::kMutableContainersAndLeaves);
    if (atTop) {
        SetCFValue(newName, value);
        Remove(oldName);
        return;
    }
    dictionary->SetCFValue(newName, value);
    dictionary->Remove(oldName);
    RootUpdate(rootKey);
}

void PrefsRoot::SetValue(const std::shared_ptr<CFMutableDictionary>& dictionary,
                         const std::string& key, const std::shared_ptr<CFType>& value,
                         const std::string& rootKey) {
    const auto name = CoreFoundation::MakeCFString(key);
    if (IsThisDictionary(Required(dictionary))) {
        SetCFValue(name, value);
        return;
    }
    dictionary->SetCFValue(name, value);
    RootUpdate(rootKey);
}

void PrefsRoot::SetValue(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                         std::int64_t index, const std::shared_ptr<CFType>& value,
                         const std::string& rootKey) {
    Required(array);
    array->SetValue(index, value);
    RootUpdate(rootKey);
}

void PrefsRoot::InsertElement(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                              std::int64_t index, const std::shared_ptr<CFType>& value,
                              const std::string& rootKey) {
    Required(array);
    array->Insert(value, index);
    RootUpdate(rootKey);
}

void PrefsRoot::RootUpdate(const std::string& rootKey) {
    Changed(rootKey);
    const auto value = CFValue(CoreFoundation::MakeCFString(rootKey), CoreFoundation::kImmutable);
    mStore->SetValueForApp(rootKey, mBundleID, mIsHost, nullptr);
    mStore->SetValueForApp(rootKey, mBundleID, mIsHost,
                           IsNil(value) ? nullptr : AsPropertyList(value));
    mDirty = true;
}

void PrefsRoot::Changed(const std::string& key) {
    mChanges.keys.insert(key);
    mShownChanges.keys.insert(key);
}

void PrefsRoot::ChangedAll() {
    mChanges.all = true;
    mShownChanges.all = true;
}

bool PrefsRoot::IsThisDictionary(const CFType& dictionary) const {
    return dictionary.Reference() == Reference();
}
