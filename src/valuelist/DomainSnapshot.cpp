/*
 * Keeps the undo history of a loaded domain as a chain of immutable pictures, where the oldest
 * holds every top-level entry and each later one only what changed or went. Lookups walk from the
 * newest picture to the oldest and stop at the first that holds the key or marks it removed.
 * SnapshotMaker drains the domain's journal in Take, builds the next picture from it and closes
 * the open step with the places written. The order is Take, then Begin, then the writes, then Take
 * again. Restore puts back a step's places between two Takes, and Refusal must be asked before it,
 * since Restore itself checks nothing.
 */
#include "valuelist/DomainSnapshot.h"

#include "corefoundation/PlatformStrings.h"
#include "domains/KeyJournal.h"
#include "domains/PrefsRoot.h"
#include "framework/FetchAhead.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

#include <utility>

namespace {

// Capacity 0 sets no limit on the size. The type callbacks make the dictionary retain what is put
// in, so lent keys and values may be stored directly.
cf::Owned<CFMutableDictionaryRef> NewDictionary() {
    return cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// Containers copied immutable; immutable leaves come back as themselves.
cf::Owned<CFTypeRef> Frozen(CFTypeRef value) {
    return cf::Owned<CFTypeRef>(
        CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable));
}

// An immutable dictionary of these keys and values, made at once; it takes them over.
cf::Owned<CFDictionaryRef> ImmutableDictionary(std::vector<cf::Owned<CFStringRef>> keys,
                                               std::vector<cf::Owned<CFTypeRef>> values) {
    // Each slot carries one reference given up by its Owned holder. From the release() calls on,
    // these two vectors are the only record of what must still be released. Both inputs must have
    // the same length, because values is indexed by the position in keys.
    std::vector<const void*> keyRefs;
    std::vector<const void*> valueRefs;
    keyRefs.reserve(keys.size());
    valueRefs.reserve(values.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keyRefs.push_back(keys[i].release());
        valueRefs.push_back(values[i].release());
    }
    // The call also writes to both arrays: a slot that is null afterwards was taken over, and the
    // loop below releases the others. The count is that of the keys, and with no keys the result
    // is an empty dictionary.
    cf::Owned<CFDictionaryRef> dictionary(_CFDictionaryCreateAdopting(
        keyRefs.data(), valueRefs.data(), static_cast<CFIndex>(keyRefs.size()), false));
    // What it did not take over (a repeated key, a value a later one replaced) is still ours.
    for (const std::vector<const void*>* refs : {&keyRefs, &valueRefs}) {
        for (const void* left : *refs) {
            if (left != nullptr) {
                CFRelease(left);
            }
        }
    }
    return dictionary;
}

// Parallel arrays: values[i] belongs to keys[i]. The pointers are lent, so they hold only as long
// as the dictionary they came from keeps those entries.
struct KeysAndValues {
    std::vector<const void*> keys;
    std::vector<const void*> values;
};

KeysAndValues Contents(CFDictionaryRef dictionary) {
    KeysAndValues contents;
    const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dictionary));
    contents.keys.resize(count);
    contents.values.resize(count);
    CFDictionaryGetKeysAndValues(dictionary, contents.keys.data(), contents.values.data());
    return contents;
}

} // namespace

// A null before makes a first picture, whose values must then be the whole domain, because no
// older picture can supply the rest.
DomainSnapshot::DomainSnapshot(std::shared_ptr<DomainSnapshot> before,
                               cf::Owned<CFDictionaryRef> values,
                               std::vector<cf::Owned<CFStringRef>> removed)
    : mBefore(std::move(before)), mValues(std::move(values)) {
    // Made at once: an undone paste removes hundreds of thousands of keys.
    std::vector<cf::Owned<CFTypeRef>> marks;
    // One mark for each removed key, as ImmutableDictionary pairs the two by position. The size
    // has to be read here, before removed is moved away below.
    marks.reserve(removed.size());
    for (std::size_t i = 0; i < removed.size(); ++i) {
        marks.push_back(cf::Owned<CFTypeRef>::retain(kCFBooleanTrue));
    }
    mRemoved = ImmutableDictionary(std::move(removed), std::move(marks));
}

DomainSnapshot::~DomainSnapshot() {
    // A long history is a long chain: free it link by link, not by recursion.
    std::shared_ptr<DomainSnapshot> before = std::move(mBefore);
    // A count of 1 means this local pointer is the last owner. If a step or a newer picture also
    // holds the link, the loop stops and that owner frees the rest later.
    while (before && before.use_count() == 1) {
        // The link is emptied before it dies, so its own destructor finds no chain to walk. With C
        // on B on A and no other owners, destroying C frees B once A is moved out of it, then A.
        std::shared_ptr<DomainSnapshot> next = std::move(before->mBefore);
        before = std::move(next);
    }
}

// Replays the history from the oldest picture to the newest, so that later changes win. A first
// picture {a:1, b:2} followed by one with a:3 and b removed gives {a:3}.
cf::Owned<CFMutableDictionaryRef> DomainSnapshot::Entries() const {
    std::vector<const DomainSnapshot*> chain;
    for (const DomainSnapshot* picture = this; picture != nullptr;
         picture = picture->mBefore.get()) {
        chain.push_back(picture);
    }
    // The chain holds at least this picture, so back() exists. It is the oldest one, the only one
    // with a complete set of entries.
    cf::Owned<CFMutableDictionaryRef> entries(
        CFDictionaryCreateMutableCopy(nullptr, 0, chain.back()->mValues.get()));
    // Starts at the second oldest, because the copy above already holds the oldest. A key removed
    // in one picture and added again in a later one ends up present.
    for (auto picture = chain.rbegin() + 1; picture != chain.rend(); ++picture) {
        for (const void* key : Contents((*picture)->mRemoved.get()).keys) {
            CFDictionaryRemoveValue(entries.get(), key);
        }
        const KeysAndValues changed = Contents((*picture)->mValues.get());
        for (std::size_t i = 0; i < changed.keys.size(); ++i) {
            CFDictionarySetValue(entries.get(), changed.keys[i], changed.values[i]);
        }
    }
    return entries;
}

std::shared_ptr<CoreFoundation::CFDictionary> DomainSnapshot::Dictionary() const {
    return std::make_shared<CoreFoundation::CFDictionary>(Entries().release(), true);
}

// A key that went, or that no picture speaks of, is left out of the result. A name given twice
// sets the same entry again.
std::shared_ptr<CoreFoundation::CFDictionary>
DomainSnapshot::Entries(const std::vector<std::string>& keys) const {
    const cf::Owned<CFMutableDictionaryRef> entries = NewDictionary();
    for (const std::string& name : keys) {
        const cf::Owned<CFStringRef> key(
            CoreFoundation::detail::CreatePlatformString(name, kCFStringEncodingUTF8));
        // The newest picture that speaks of the key knows its value.
        for (const DomainSnapshot* picture = this; picture != nullptr;
             picture = picture->mBefore.get()) {
            if (const void* value = CFDictionaryGetValue(picture->mValues.get(), key.get())) {
                CFDictionarySetValue(entries.get(), key.get(), value);
                break;
            }
            // The search must end at a removal mark. Going on would bring back the value that an
            // older picture held before the key went.
            if (CFDictionaryContainsKey(picture->mRemoved.get(), key.get())) {
                break;
            }
        }
    }
    return std::make_shared<CoreFoundation::CFDictionary>(
        CFDictionaryCreateCopy(nullptr, entries.get()), true);
}

// The first key must be a string, since the domain's top level is a dictionary. An empty place, or
// one that starts with an index, yields nullptr.
CFTypeRef DomainSnapshot::ValueAt(const KeyChain& place) const {
    const auto* rootKey = place.empty() ? nullptr : std::get_if<std::string>(&place.front());
    if (rootKey == nullptr) {
        return nullptr;
    }
    const cf::Owned<CFStringRef> key(
        CoreFoundation::detail::CreatePlatformString(*rootKey, kCFStringEncodingUTF8));
    // The descent begins at position 1, because topAt has already resolved position 0. For {"A",
    // "B", 2} it goes from the value of "A" through "B" to element 2.
    return ValueBelow(topAt(key.get()), place, 1, place.size());
}

std::vector<CFTypeRef> DomainSnapshot::ValuesAt(const std::vector<KeyChain>& places) const {
    std::vector<CFTypeRef> values;
    values.reserve(places.size());
    for (const PrefsRoot::PlacedValue& placed : PlacedValuesAt(places)) {
        values.push_back(placed.value);
    }
    return values;
}

// Works in passes over all places: top-level values, then containers, then the values in them.
// Results keep the positions of the places, and a place the picture lacks keeps a null value. The
// keys and values are lent by the pictures, so the pictures must outlive the result.
std::vector<PrefsRoot::PlacedValue>
DomainSnapshot::PlacedValuesAt(const std::vector<KeyChain>& places) const {
    // Points into the caller's places, without copying text. Null marks a place with no string as
    // its first key, which is then skipped.
    std::vector<const std::string*> rootKeys(places.size(), nullptr);
    std::vector<PrefsRoot::PlacedValue> placed;
    placed.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        rootKeys[i] = places[i].empty() ? nullptr : std::get_if<std::string>(&places[i].front());
        placed.push_back({places[i], nullptr});
    }
    // Places in one top-level entry, one after another (a paste of many entries into one
    // dictionary), share that entry's value.
    const auto sameRootAsBefore = [&](std::size_t i) {
        // Only neighbours are compared, so sorting is not required but grouping saves lookups.
        // Roots A, A, B, A are looked up at positions 0, 2 and 3.
        return i > 0 && rootKeys[i] != nullptr && rootKeys[i - 1] != nullptr &&
               *rootKeys[i] == *rootKeys[i - 1];
    };
    // The top-level values first: most keys are found in this picture's own entries, or among the
    // keys that went here.
    std::vector<CFTypeRef> tops(places.size(), nullptr);
    // Places must be visited in ascending order here, because a repeated root copies the result at
    // i - 1. Only this picture's dictionaries are fetched ahead; older ones are read when the
    // search reaches them.
    framework::ForEachFetchingAhead(
        places.size(),
        [&](std::size_t i, bool entry) {
            if (rootKeys[i] != nullptr && !sameRootAsBefore(i)) {
                CoreFoundation::detail::PrefetchKeyOfText(mValues.get(), *rootKeys[i], entry);
                CoreFoundation::detail::PrefetchKeyOfText(mRemoved.get(), *rootKeys[i], entry);
            }
        },
        [&](std::size_t i) {
            if (sameRootAsBefore(i)) {
                tops[i] = tops[i - 1];
                placed[i].key = placed[i - 1].key;
            } else if (rootKeys[i] != nullptr) {
                tops[i] = topAtText(*rootKeys[i], placed[i].key);
            }
        });
    // Then each value below its top-level value, its container's look fetched a few places ahead.
    std::vector<CFTypeRef> containers(places.size(), nullptr);
    ContainerFinder finder;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A place of one key is its own top-level value. A deeper place under a missing top-level
        // value also takes the other branch and so gets null.
        if (tops[i] != nullptr && places[i].size() > 1) {
            containers[i] = finder.ContainerOf(tops[i], places[i], 1);
        } else {
            placed[i].value = tops[i];
        }
    }
    framework::ForEachFetchingAhead(
        places.size(),
        [&](std::size_t i, bool entry) {
            if (containers[i] != nullptr) {
                PrefetchValueOfKey(containers[i], places[i].back(), entry);
            }
        },
        [&](std::size_t i) {
            // Without a container the value stays as set before: the top-level value, or null
            // where the path could not be followed.
            if (containers[i] != nullptr) {
                placed[i].value = ValueOfKey(containers[i], places[i].back());
            }
        });
    return placed;
}

CFTypeRef DomainSnapshot::topAtText(const std::string& rootKey, CFStringRef& key) const {
    // Lookup by bytes works for ASCII text alone, and spares making a string for each key. Other
    // text is made into a CFString first.
    if (!CoreFoundation::detail::IsAsciiText(rootKey)) {
        const cf::Owned<CFStringRef> made(
            CoreFoundation::detail::CreatePlatformString(rootKey, kCFStringEncodingUTF8));
        return made ? topAt(made.get()) : nullptr;
    }
    const auto length = static_cast<CFIndex>(rootKey.size());
    for (const DomainSnapshot* picture = this; picture != nullptr;
         picture = picture->mBefore.get()) {
        // Receives the string stored in the dictionary, lent and not retained; it lives as long as
        // the picture that holds it.
        const void* own = nullptr;
        const void* value = nullptr;
        if (_CFDictionaryGetKeyAndValueOfASCII(picture->mValues.get(), rootKey.data(), length, &own,
                                               &value)) {
            key = static_cast<CFStringRef>(own);
            return value;
        }
        if (_CFDictionaryGetKeyAndValueOfASCII(picture->mRemoved.get(), rootKey.data(), length,
                                               &own, nullptr)) {
            // The key is set even though the value is null, which lets the caller tell a removed
            // key from one that no picture mentions.
            key = static_cast<CFStringRef>(own);
            return nullptr;
        }
    }
    return nullptr;
}

// Values are asked before removal marks in each picture, and the first picture that answers
// decides. Null therefore covers both a removed and an unknown key.
CFTypeRef DomainSnapshot::topAt(CFStringRef key) const {
    for (const DomainSnapshot* picture = this; picture != nullptr;
         picture = picture->mBefore.get()) {
        if (const void* value = CFDictionaryGetValue(picture->mValues.get(), key)) {
            return value;
        }
        if (CFDictionaryContainsKey(picture->mRemoved.get(), key)) {
            return nullptr;
        }
    }
    return nullptr;
}

std::int64_t DomainSnapshot::Depth() const {
    std::int64_t depth = 0;
    for (const DomainSnapshot* picture = this; picture != nullptr;
         picture = picture->mBefore.get()) {
        ++depth;
    }
    return depth;
}

// Removed keys are not counted, so a later picture that only records removals returns 0.
std::int64_t DomainSnapshot::OwnCount() const {
    return CFDictionaryGetCount(mValues.get());
}

// The caller and mOpen share the object. UndoBackup stores it in the step's hint while it is still
// empty, and the next Take fills in its keys, places and left picture. A step still open here
// would be replaced and never filled, hence the Take before.
std::shared_ptr<StepKeys> SnapshotMaker::Begin() {
    mOpen = std::make_shared<StepKeys>();
    return mOpen;
}

// With no last picture, the next Take copies the whole domain again. An open step is dropped
// without its places.
void SnapshotMaker::Forget() {
    mLast.reset();
    mOpen.reset();
}

// Reads only, and reports the first place that fails, so a refused step leaves the domain
// untouched. It checks the domain as loaded, which is why UndoBackup catches up with the store
// first.
std::string SnapshotMaker::Refusal(const PrefsRoot& root, const StepKeys& step) const {
    const CFTypeRef domain = root.Reference();
    ContainerFinder finder;
    for (const KeyChain& place : step.Places()) {
        // The place's container must be there, of the kind its last key needs.
        const std::size_t last = place.size() - 1;
        const CFTypeRef container = finder.ContainerOf(domain, place, 0);
        const bool byIndex = std::holds_alternative<std::int64_t>(place[last]);
        // A name needs a dictionary, an index needs an array that still has that element: with 3
        // elements, index 2 passes and index 3 is refused. A missing name is accepted, since
        // undoing a deletion has to put one back.
        const bool leads = container != nullptr &&
                           (byIndex ? CFGetTypeID(container) == CFArrayGetTypeID() &&
                                          std::get<std::int64_t>(place[last]) <
                                              CFArrayGetCount(static_cast<CFArrayRef>(container))
                                    : CFGetTypeID(container) == CFDictionaryGetTypeID());
        if (!leads) {
            return "\"" + ChainText(place) + "\" is no longer in the domain";
        }
        // An index names the element the step wrote only while it holds what the step left.
        for (std::size_t length = 1; length <= place.size(); ++length) {
            if (!std::holds_alternative<std::int64_t>(place[length - 1])) {
                continue;
            }
            const KeyChain element(place.begin(), place.begin() + static_cast<long>(length));
            const CFTypeRef now = ValueAtChain(domain, element);
            const CFTypeRef left = step.Left() ? step.Left()->ValueAt(element) : nullptr;
            // A side that is missing counts as a difference, so an index is also refused when the
            // step has no left picture yet.
            if (now == nullptr || left == nullptr || !_CFPropertyListEqualExactly(now, left)) {
                return "\"" + ChainText(element) + "\" no longer holds what it held";
            }
        }
    }
    return {};
}

// The step keeps its places, so the same ones serve undo and redo in turn; only the picture they
// are read from differs.
void SnapshotMaker::Restore(PrefsRoot& root, const DomainSnapshot& picture, StepKeys& step) {
    // What was written before belongs to the step that wrote it; the restore's own writes belong
    // to no step.
    Take(root);
    root.PutBack(picture.PlacedValuesAt(step.Places()));
    // The first Take closed any open step, so this one credits the restore's writes to none. The
    // new left picture is what the next Refusal compares array elements with; keeping the old one
    // would make it refuse the step's own result.
    step.mLeft = Take(root);
}

std::shared_ptr<DomainSnapshot> SnapshotMaker::Take(PrefsRoot& root) {
    PrefsRoot::Changes changes = root.TakeChanges();
    // The step is closed even when nothing was written, and then ends with no places. Later
    // changes cannot be added to it.
    const std::shared_ptr<StepKeys> step = std::exchange(mOpen, nullptr);
    // Has to run before the moves below, because it reads the changed keys that they take away.
    const std::shared_ptr<DomainSnapshot> picture = Picture(root, changes);
    if (step) {
        // The places of the step's own writes: those the journal took since it began.
        KeyJournal keys;
        keys.Add(std::move(step->mKeys));
        keys.Add(std::move(changes.keys));
        step->mKeys = keys.Take();
        // A place inside another is dropped, as the outer one already covers it: {"A"} and {"A",
        // "B"} leave {"A"}.
        step->mPlaces = OutermostChains(std::move(changes.places));
        step->mLeft = picture;
    }
    return picture;
}

std::shared_ptr<DomainSnapshot> SnapshotMaker::Picture(PrefsRoot& root,
                                                       const PrefsRoot::Changes& changes) {
    const auto domain = static_cast<CFDictionaryRef>(root.Reference());
    // The first picture takes the whole domain, so the changes passed in are not needed for it.
    if (!mLast) {
        mLast = std::make_shared<DomainSnapshot>(
            nullptr,
            cf::Owned<CFDictionaryRef>(static_cast<CFDictionaryRef>(Frozen(domain).release())),
            std::vector<cf::Owned<CFStringRef>>());
        return mLast;
    }
    // Returning the same object keeps the chain from growing with steps that find nothing new.
    if (changes.Empty()) {
        return mLast;
    }
    // The changed entries, put into the picture's dictionary in one make.
    std::vector<cf::Owned<CFStringRef>> keys;
    std::vector<cf::Owned<CFTypeRef>> values;
    std::vector<cf::Owned<CFStringRef>> removed;
    if (changes.all) {
        // Everything may have changed (the domain was read again): compare every entry with the
        // last picture; equal entries stay shared.
        const cf::Owned<CFMutableDictionaryRef> before = mLast->Entries();
        const KeysAndValues now = Contents(domain);
        for (std::size_t i = 0; i < now.keys.size(); ++i) {
            const void* old = CFDictionaryGetValue(before.get(), now.keys[i]);
            // Takes new keys and changed values. With {a:1, b:2} before and {a:1, b:3, c:4} now, b
            // and c are stored and a is left to the older picture.
            if (old == nullptr || !_CFPropertyListEqualExactly(old, now.values[i])) {
                keys.push_back(
                    cf::Owned<CFStringRef>::retain(static_cast<CFStringRef>(now.keys[i])));
                values.push_back(Frozen(now.values[i]));
            }
        }
        for (const void* key : Contents(before.get()).keys) {
            if (!CFDictionaryContainsKey(domain, key)) {
                // Retained because the merged dictionary that lends the key is released at the end
                // of this block.
                removed.push_back(cf::Owned<CFStringRef>::retain(static_cast<CFStringRef>(key)));
            }
        }
    } else {
        // Each key found by its text: a key still there is the domain's own string, shared by
        // the picture; only a removed one is made.
        std::vector<const std::string*> changed;
        // Holds pointers into changes.keys, which must stay unaltered until the loop below is
        // done.
        changed.reserve(changes.keys.size());
        for (const std::string& name : changes.keys) {
            changed.push_back(&name);
        }
        keys.reserve(changed.size());
        values.reserve(changed.size());
        framework::ForEachFetchingAhead(
            changed.size(), [&](std::size_t i) { framework::FetchObject(changed[i]->data()); },
            [&](std::size_t i, bool entry) {
                CoreFoundation::detail::PrefetchKeyOfText(domain, *changed[i], entry);
            },
            [&](std::size_t i) {
                // No comparison with the last picture is made here: a journaled key is stored even
                // if its value is equal again. The whole top-level value is copied, however small
                // the change inside it.
                CoreFoundation::detail::KeyAndValue found =
                    CoreFoundation::detail::FindKeyOfText(domain, *changed[i]);
                if (found.value != nullptr) {
                    keys.push_back(std::move(found.key));
                    values.push_back(Frozen(found.value));
                } else {
                    // The key may be one that no older picture holds, if it was added and removed
                    // between two pictures. Its mark then does nothing, since removing an absent
                    // key has no effect.
                    removed.push_back(std::move(found.key));
                }
            });
    }
    // Reached, for example, when the domain was read again and every entry compared equal.
    if (keys.empty() && removed.empty()) {
        return mLast;
    }
    // The new picture holds a reference to the old one before mLast is replaced, so the chain
    // stays whole.
    mLast = std::make_shared<DomainSnapshot>(
        mLast, ImmutableDictionary(std::move(keys), std::move(values)), std::move(removed));
    return mLast;
}
