/*
 * Holds an editable copy of one domain's values and carries edits to the store. An edit changes
 * the copy, enters its key and place in the journals and writes the top-level entry, either at
 * once or, for what WritingEachEntryOnce holds back, when its outermost call ends. Nested
 * containers are edited in place, so those methods also take the top-level key that holds them and
 * write its entry through RootUpdate. Reloading fills the copy from the store again, while PutBack
 * writes a caller's earlier values into both. Sync comes after the edits and clears mDirty once
 * the store has synchronised.
 */
#include "domains/PrefsRoot.h"

#include "corefoundation/CFString.h"
#include "corefoundation/PlatformStrings.h"
#include "domains/PrefsOwner.h"
#include "domains/SmartPreferences.h"
#include "framework/FetchAhead.h"
#include "framework/System.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

#include <algorithm>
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

// Turns a nil pointer or a nil wrapper into an exception, so callers use it before they change
// anything. The result refers to the caller's object and is good only while that object lives.
template <class Container> const Container& Required(const std::shared_ptr<Container>& container) {
    if (IsNil(container)) {
        throw framework::NilObjectException();
    }
    return *container;
}

// unique_ptr calls this only for a reference that is not null, so a copy that failed needs no
// check before its owner goes.
struct ReleaseReference {
    void operator()(const void* ref) const { CFType::Release(ref); }
};
using OwnedReference = std::unique_ptr<const void, ReleaseReference>;

// Puts a deep copy of every value of from, with mutable containers and shared immutable leaves,
// under its key in to, in one pass without a wrapper per entry. The keys are immutable strings
// and are shared too; an entry whose key is no string or whose value cannot be copied is skipped.
void AddCopies(CFDictionaryRef from, CFMutableDictionaryRef to) {
    // Room for both sets of keys is made before the pass, so the table need not grow during it:
    // with 10 entries in to and 500 in from, it is made ready for 510.
    _CFDictionaryReserve(to, CFDictionaryGetCount(to) + CFDictionaryGetCount(from));
    CFDictionaryApplyFunction(
        from,
        [](const void* key, const void* value, void* target) {
            if (CFGetTypeID(key) != CFStringGetTypeID()) {
                return;
            }
            // Answers the key itself unless it is mutable, which a key in to must never be.
            const OwnedReference keyCopy(
                CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key)));
            // The containers must be mutable because the edit methods change them in place; being
            // copies, they leave the values in from as they were. The result is null for a value
            // that is no property list.
            const OwnedReference copy(CFPropertyListCreateDeepCopy(
                nullptr, value, static_cast<CFOptionFlags>(CoreFoundation::kMutableContainers)));
            if (copy) {
                CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(target), keyCopy.get(),
                                     copy.get());
            }
        },
        to);
}

} // namespace

// The name, the scope and the store are set before Reload, which reads all three.
PrefsRoot::PrefsRoot(const PrefsID& id, std::shared_ptr<DomainStore> store)
    : mBundleID(id.FullID()), mIsHost(id.IsHost()), mStore(std::move(store)) {
    Reload();
}

void PrefsRoot::Remove(const std::shared_ptr<const CFType>& key) {
    // Read first, so a nil key or one that is no string throws while the copy and the store are
    // still untouched.
    const std::string name = KeyText(key);
    CFMutableDictionary::Remove(key);
    Changed(name);
    // A value set earlier in the same WritingEachEntryOnce may still be waiting here. Left in
    // place, it would be written at the end and bring the removed key back.
    if (mTopLevelToWrite) {
        CFDictionaryRemoveValue(mTopLevelToWrite.get(), key->Reference());
    }
    // The removal goes out at once, even while other writes are held.
    mStore->SetValueForApp(name, mBundleID, mIsHost, nullptr);
    mDirty = true;
}

void PrefsRoot::SetCFValue(const std::shared_ptr<const CFType>& key,
                           const std::shared_ptr<const CFType>& value) {
    if (IsNil(value)) {
        Remove(key);
        return;
    }
    SetTopLevel(key, KeyText(key), value);
}

void PrefsRoot::SetTopLevel(const std::shared_ptr<const CFType>& key, const std::string& name,
                            const std::shared_ptr<const CFType>& value) {
    // Cast before the copy changes, so a value that is no property list throws with nothing
    // written.
    const auto stored = AsPropertyList(value);
    CFMutableDictionary::SetCFValue(key, value);
    Changed(name);
    mDirty = true;
    // While writes are held, the value waits in a dictionary of its own. Setting the same key
    // twice leaves the later value, and the store gets all waiting values in one SetMultiple.
    if (mEntryWritesHeld > 0) {
        if (!mTopLevelToWrite) {
            mTopLevelToWrite = cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
                nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        }
        // Answers the key itself unless it is mutable, which a key held must never be.
        const OwnedReference heldKey(
            CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key->Reference())));
        CFDictionarySetValue(mTopLevelToWrite.get(), heldKey.get(), value->Reference());
        return;
    }
    mStore->SetValueForApp(name, mBundleID, mIsHost, stored);
}

bool PrefsRoot::Sync() {
    // Only a domain this object wrote to is replaced: a synchronise that merely re-reads the store
    // must never put the loaded copy back over changes made outside.
    const bool replaceAll =
        mDirty && PrefsOwner::Current().Prefs().BooleanValue(kReplaceAllKeysSetting, false);
    // Emptying the store first drops the keys that it has and the copy lacks: a store with A, B
    // and C under a copy with A and B ends with A and B.
    if (replaceAll) {
        mStore->RemoveAll(mBundleID, mIsHost);
        mStore->SetMultiple(mBundleID, mIsHost,
                            std::make_shared<CoreFoundation::CFDictionary>(Reference(), false));
    }
    // On failure mDirty stays set, so the next Sync still treats the domain as written to.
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
    // The number is taken before the values are read, so a change arriving between the two calls
    // can still show as a new number at the next CatchUp.
    mOutsideChanges = mStore->CatchUpForApp(mBundleID, mIsHost);
    Refill(mStore->ValuesForApp(mBundleID, mIsHost));
}

bool PrefsRoot::ReloadIfChanged() {
    return ReloadIfChanged(mStore->CatchUpForApp(mBundleID, mIsHost));
}

bool PrefsRoot::ReloadIfChanged(std::int64_t outsideChanges) {
    // Kept even when the values prove equal, so that CatchUp does not compare them again for the
    // same number.
    mOutsideChanges = outsideChanges;
    const auto values = mStore->ValuesForApp(mBundleID, mIsHost);
    // Nil from the store counts as equal to an empty copy; otherwise CFEqual compares the
    // contents, nested containers included.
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
    // A new number does not prove that the values differ, so they are still compared before
    // anything is replaced.
    return ReloadIfChanged(outsideChanges);
}

// This object stays and its entries are replaced, so nested containers are new ones: a wrapper of
// an old container no longer leads into the domain. The journals are told that everything changed,
// since no difference key by key is worked out.
void PrefsRoot::Refill(const std::shared_ptr<const CoreFoundation::CFDictionary>& values) {
    Clear();
    ChangedAll();
    if (!IsNil(values)) {
        AddCopies(static_cast<CFDictionaryRef>(values->Reference()), MutableRef());
    }
}

// Empties the loaded copy with no store call of its own, and leaves mDirty as it is.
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
    // The copy is read back rather than filled from values, so it holds what the store reports
    // after the replacement.
    Reload();
}

void PrefsRoot::PutBack(const std::vector<std::string>& keys,
                        const std::shared_ptr<const CoreFoundation::CFDictionary>& values) {
    const auto entries = static_cast<CFDictionaryRef>(Required(values).Reference());
    std::vector<PlacedValue> placed;
    placed.reserve(keys.size());
    // A key that values lacks gets a null value, which PutBack takes as a removal: keys A and B
    // with values holding only A set A and remove B.
    for (const std::string& key : keys) {
        placed.push_back(
            {KeyChain{key},
             CFDictionaryGetValue(entries, CoreFoundation::MakeCFString(key)->Reference())});
    }
    PutBack(placed);
}

void PrefsRoot::PutBack(const std::vector<PlacedValue>& values) {
    // Every container first, so that a place that leads nowhere writes nothing at all.
    std::vector<CFTypeRef> containers;
    // These references are not retained, so no place may lie inside another one of the same call:
    // setting the outer value could free the container found for the inner one.
    containers.reserve(values.size());
    ContainerFinder finder;
    for (const PlacedValue& each : values) {
        const CFTypeRef container = finder.ContainerOf(Reference(), each.place, 0);
        const bool byIndex = std::holds_alternative<std::int64_t>(each.place.back());
        const CFTypeID kind = byIndex ? CFArrayGetTypeID() : CFDictionaryGetTypeID();
        // An index equal to the count is refused too, because CFArraySetValueAtIndex would append
        // there: in an array of 3, index 3 is no longer a place. The kind is tested before the
        // cast to an array.
        if (container == nullptr || CFGetTypeID(container) != kind || !_CFIsMutable(container) ||
            (byIndex && std::get<std::int64_t>(each.place.back()) >=
                            CFArrayGetCount(static_cast<CFArrayRef>(container)))) {
            throw framework::NilObjectException("\"" + ChainText(each.place) +
                                                "\" is no longer in the domain");
        }
        containers.push_back(container);
    }
    // The keys of the places in dictionaries, made first so that each one's place in its
    // dictionary is fetched some places ahead.
    std::vector<cf::Owned<CFStringRef>> keys(values.size());
    // A place that ends in an index keeps a null key, which is how fetch tells it from a place in
    // a dictionary.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].key != nullptr && values[i].place.size() == 1) {
            // The string itself unless it is mutable, which a key held must never be.
            keys[i] = cf::Owned<CFStringRef>(CFStringCreateCopy(nullptr, values[i].key));
        } else if (const auto* key = std::get_if<std::string>(&values[i].place.back())) {
            keys[i] = cf::Owned<CFStringRef>(
                CoreFoundation::detail::CreatePlatformString(*key, kCFStringEncodingUTF8));
        }
    }
    // The top-level values for the store in one write, under the keys made for the domain.
    const cf::Owned<CFMutableDictionaryRef> topLevel(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Removals are not counted: they go to the store by name and never enter topLevel.
    const auto topLevelSets = std::count_if(values.begin(), values.end(), [](const auto& each) {
        return each.place.size() == 1 && each.value != nullptr;
    });
    _CFDictionaryReserve(topLevel.get(), static_cast<CFIndex>(topLevelSets));
    mChanges.keys.Reserve(values.size());
    mChanges.places.reserve(mChanges.places.size() + values.size());
    mShownChanges.keys.Reserve(values.size());
    std::vector<std::string> removed;
    std::set<std::string> rewritten;
    const auto fetch = [&](std::size_t i, bool entry) {
        if (!entry && values[i].value != nullptr) {
            __builtin_prefetch(values[i].value); // the value is copied
        }
        if (keys[i]) {
            _CFDictionaryPrefetch(static_cast<CFDictionaryRef>(containers[i]), keys[i].get(),
                                  entry);
            // A top-level set touches two dictionaries, the copy and topLevel, so its slot is
            // fetched in both.
            if (values[i].place.size() == 1 && values[i].value != nullptr) {
                _CFDictionaryPrefetch(topLevel.get(), keys[i].get(), entry);
            }
        }
    };
    framework::ForEachFetchingAhead(values.size(), fetch, [&](std::size_t i) {
        const KeyChain& place = values[i].place;
        const CFTypeRef value = values[i].value;
        const std::string& rootKey = std::get<std::string>(place.front());
        // The domain gets its own mutable copy, so later edits in place do not change the caller's
        // value, which may be put back again.
        const OwnedReference copy(
            value == nullptr ? nullptr
                             : CFPropertyListCreateDeepCopy(
                                   nullptr, value,
                                   static_cast<CFOptionFlags>(CoreFoundation::kMutableContainers)));
        if (const auto* index = std::get_if<std::int64_t>(&place.back())) {
            // An element is set, never removed: its array's length is the step's own place.
            if (copy) {
                CFArraySetValueAtIndex(
                    static_cast<CFMutableArrayRef>(const_cast<void*>(containers[i])),
                    static_cast<CFIndex>(*index), copy.get());
            }
            // Recorded even for a null value, which leaves the array itself as it is.
            ChangedAt(rootKey, place);
            rewritten.insert(rootKey);
            return;
        }
        const auto container =
            static_cast<CFMutableDictionaryRef>(const_cast<void*>(containers[i]));
        const cf::Owned<CFStringRef>& key = keys[i];
        if (copy) {
            CFDictionarySetValue(container, key.get(), copy.get());
        } else {
            CFDictionaryRemoveValue(container, key.get());
        }
        if (place.size() > 1) {
            ChangedAt(rootKey, place);
            rewritten.insert(rootKey);
        } else if (value != nullptr) {
            Changed(rootKey);
            // The store is given the caller's value, not the copy just placed in the domain, so
            // edits made in place later do not alter it.
            CFDictionarySetValue(topLevel.get(), key.get(), value);
        } else {
            Changed(rootKey);
            removed.push_back(rootKey);
        }
    });
    if (CFDictionaryGetCount(topLevel.get()) > 0) {
        mStore->SetMultiple(mBundleID, mIsHost,
                            std::make_shared<CoreFoundation::CFDictionary>(topLevel.get(), false));
    }
    if (!removed.empty()) {
        mStore->RemoveMultiple(mBundleID, mIsHost, removed);
    }
    // Each entry changed inside is written once, after all its places are set: three places below
    // "A" and one below "B" make two writes.
    for (const std::string& key : rewritten) {
        RootUpdate(key);
    }
    mDirty = true;
}

void PrefsRoot::RemoveDictItem(const std::shared_ptr<CFMutableDictionary>& dictionary,
                               const std::string& key, const std::string& rootKey) {
    const auto name = CoreFoundation::MakeCFString(key);
    // The top-level dictionary has no entry around it to write again; Remove does the journal and
    // the store by itself.
    if (IsThisDictionary(Required(dictionary))) {
        Remove(name);
        return;
    }
    KeyChain place = PlaceIn(*dictionary, rootKey, key);
    dictionary->Remove(name);
    ChangedAt(rootKey, std::move(place));
    RootUpdate(rootKey);
}

void PrefsRoot::RemoveArrayItem(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                                std::int64_t index, const std::string& rootKey) {
    Required(array);
    array->Remove(index);
    // Removing index 1 of [a, b, c] moves c from 2 to 1, so no single index describes the change
    // and the array's own place is recorded.
    ChangedAt(rootKey, PlaceIn(*array, rootKey, std::nullopt));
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
        // The new name is set before the old one is removed, so the value is in the domain
        // throughout. A value already under newKey is replaced.
        SetCFValue(newName, value);
        Remove(oldName);
        return;
    }
    dictionary->SetCFValue(newName, value);
    dictionary->Remove(oldName);
    // Both names are recorded, as one place loses its value and the other gains it. The second
    // PlaceIn can use the chain that the first one found.
    ChangedAt(rootKey, PlaceIn(*dictionary, rootKey, oldKey));
    ChangedAt(rootKey, PlaceIn(*dictionary, rootKey, newKey));
    RootUpdate(rootKey);
}

void PrefsRoot::SetValue(const std::shared_ptr<CFMutableDictionary>& dictionary,
                         const std::string& key, const std::shared_ptr<CFType>& value,
                         const std::string& rootKey) {
    SetValue(dictionary, CoreFoundation::MakeCFString(key), key, value, rootKey);
}

// The name and the key must be the same text: the name goes into the dictionary, the key into the
// journal and the store. A caller that already has the string saves making it again.
void PrefsRoot::SetValue(const std::shared_ptr<CFMutableDictionary>& dictionary,
                         const std::shared_ptr<const CFType>& name, const std::string& key,
                         const std::shared_ptr<CFType>& value, const std::string& rootKey) {
    if (IsThisDictionary(Required(dictionary))) {
        if (IsNil(value)) {
            Remove(name);
        } else {
            SetTopLevel(name, key, value);
        }
        return;
    }
    dictionary->SetCFValue(name, value);
    ChangedAt(rootKey, PlaceIn(*dictionary, rootKey, key));
    RootUpdate(rootKey);
}

void PrefsRoot::SetValue(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                         std::int64_t index, const std::shared_ptr<CFType>& value,
                         const std::string& rootKey) {
    Required(array);
    array->SetValue(index, value);
    // Replacing an element moves no other, so here the place can name the index.
    ChangedAt(rootKey, PlaceIn(*array, rootKey, index));
    RootUpdate(rootKey);
}

void PrefsRoot::InsertElement(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                              std::int64_t index, const std::shared_ptr<CFType>& value,
                              const std::string& rootKey) {
    Required(array);
    array->Insert(value, index);
    // The elements from index on move up by one, so the whole array is recorded, as after a
    // removal.
    ChangedAt(rootKey, PlaceIn(*array, rootKey, std::nullopt));
    RootUpdate(rootKey);
}

// Only makes room and sets nothing; count is an estimate, not a limit on the sets that follow.
void PrefsRoot::MakeRoomForSets(const CoreFoundation::CFMutableDictionary& dictionary,
                                std::size_t count) {
    if (IsNil(dictionary)) {
        return;
    }
    dictionary.MakeRoomFor(count);
    // Each set is a place; below the top level, all of them in the one entry that holds them.
    mChanges.places.reserve(mChanges.places.size() + count);
    if (!IsThisDictionary(dictionary)) {
        return;
    }
    mChanges.keys.Reserve(count);
    mShownChanges.keys.Reserve(count);
    // Outside a hold, each top-level set goes straight to the store, so there is no waiting
    // dictionary to enlarge.
    if (mEntryWritesHeld > 0) {
        if (!mTopLevelToWrite) {
            mTopLevelToWrite = cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
                nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        }
        _CFDictionaryReserve(mTopLevelToWrite.get(), CFDictionaryGetCount(mTopLevelToWrite.get()) +
                                                         static_cast<CFIndex>(count));
    }
}

void PrefsRoot::PrefetchSet(const CoreFoundation::CFMutableDictionary& dictionary, CFTypeRef key,
                            CFTypeRef value, bool entry) const {
    dictionary.Prefetch(key, entry);
    if (entry) {
        // The value is retained where it goes.
        framework::FetchObject(value);
    }
    // SetTopLevel puts a held value into this dictionary as well as the copy, so the key's slot is
    // fetched in both.
    if (mTopLevelToWrite && IsThisDictionary(dictionary)) {
        _CFDictionaryPrefetch(mTopLevelToWrite.get(), key, entry);
    }
}

void PrefsRoot::WritingEachEntryOnce(const std::function<void()>& changes) {
    // Calls may nest: with one inside another the count goes 1, 2, 1, 0, and only the step to 0
    // writes. Five hundred sets inside one entry then cost one WriteEntry.
    ++mEntryWritesHeld;
    const auto writeHeld = [this] {
        if (--mEntryWritesHeld == 0) {
            // Top-level values first: an entry also changed inside is written whole after them.
            if (const cf::Owned<CFMutableDictionaryRef> topLevel = std::move(mTopLevelToWrite);
                topLevel && CFDictionaryGetCount(topLevel.get()) > 0) {
                mStore->SetMultiple(
                    mBundleID, mIsHost,
                    std::make_shared<CoreFoundation::CFDictionary>(topLevel.get(), false));
            }
            for (const std::string& rootKey : std::exchange(mEntriesToWrite, {})) {
                WriteEntry(rootKey);
            }
        }
    };
    try {
        changes();
    } catch (...) {
        // The changes made before the exception are in the copy already, so they are written as
        // well; otherwise the copy and the store would differ.
        writeHeld();
        throw;
    }
    writeHeld();
}

void PrefsRoot::RootUpdate(const std::string& rootKey) {
    // The place written is in the journal already.
    mChanges.keys.Add(rootKey);
    mShownChanges.keys.Add(rootKey);
    mDirty = true;
    // Only the name is kept, not the value: WriteEntry reads the copy when the hold ends, so later
    // edits are included, and repeats of a name fall together in the set.
    if (mEntryWritesHeld > 0) {
        mEntriesToWrite.insert(rootKey);
        return;
    }
    WriteEntry(rootKey);
}

void PrefsRoot::WriteEntry(const std::string& rootKey) {
    // Nil when the entry is gone from the copy, and then both store calls below are removals.
    // Otherwise the entry is cleared and set whole, however small the part that changed.
    const auto value = CFValue(CoreFoundation::MakeCFString(rootKey), CoreFoundation::kImmutable);
    mStore->SetValueForApp(rootKey, mBundleID, mIsHost, nullptr);
    mStore->SetValueForApp(rootKey, mBundleID, mIsHost,
                           IsNil(value) ? nullptr : AsPropertyList(value));
}

void PrefsRoot::Changed(const std::string& key) {
    // A chain of the key alone stands for the whole entry.
    ChangedAt(key, KeyChain{key});
}

void PrefsRoot::ChangedAt(const std::string& rootKey, KeyChain place) {
    // The two journals are filled together but taken separately, so emptying one leaves the
    // other's keys. Only mChanges records places here.
    mChanges.keys.Add(rootKey);
    mChanges.places.push_back(std::move(place));
    mShownChanges.keys.Add(rootKey);
}

KeyChain PrefsRoot::PlaceIn(const CFType& container, const std::string& rootKey,
                            std::optional<PathKey> key) {
    const CFTypeRef ref = container.Reference();
    // Repeated edits in one container skip the search. The chain is walked again because an array
    // edit can move the container: after element 0 of "A" is removed, what was at index 2 is at
    // index 1, and the old chain leads elsewhere.
    const bool known = mLastContainer.get() == ref && !mLastContainerChain.empty() &&
                       ValueAtChain(Reference(), mLastContainerChain) == ref;
    if (!known) {
        mLastContainerChain = ChainOfContainer(Reference(), rootKey, ref);
        // Retained so that its address cannot pass to a new container, which the comparison by
        // pointer would mistake for this one. After a failed search the chain is empty, so the
        // next call searches again.
        mLastContainer = cf::Owned<CFTypeRef>::retain(ref);
    }
    if (mLastContainerChain.empty()) {
        // Not found: the whole entry holds every place below it.
        return KeyChain{rootKey};
    }
    KeyChain place = mLastContainerChain;
    // With the container at "A", "B" and the key "x", the place is "A", "B", "x"; without a key it
    // is the container's own place.
    if (key) {
        place.push_back(std::move(*key));
    }
    return place;
}

// Hands over everything recorded and leaves the journal empty for the next round. Repeated keys
// are dropped, but places keep their repeats and their order.
PrefsRoot::Changes PrefsRoot::Journal::Take() {
    Changes changes;
    changes.all = std::exchange(all, false);
    changes.keys = keys.Take();
    changes.places = std::exchange(places, {});
    return changes;
}

void PrefsRoot::ChangedAll() {
    // The flag is added to what is already recorded; earlier keys and places stay until they are
    // taken.
    mChanges.all = true;
    mShownChanges.all = true;
}

bool PrefsRoot::IsThisDictionary(const CFType& dictionary) const {
    // Compares identity, not contents: a nested dictionary with equal entries must not pass for
    // the top level, while another wrapper of this same dictionary must.
    return dictionary.Reference() == Reference();
}
