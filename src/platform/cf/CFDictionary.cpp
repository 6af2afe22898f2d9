// Dictionaries: an open-addressing hash index over entries kept in insertion order, so lookups
// stay fast at hundreds of thousands of keys and enumeration is deterministic (the order in
// which keys were first added; replacing a value keeps the key's place).
#include "platform/cf/CFDictionary.h"

#include "platform/cf/AsciiBytes.h"
#include "platform/cf/CFDictionaryInternal.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFRuntime.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFStringInternal.h"
#include "platform/memory/LargeMemory.h"

#include <array>
#include <deque>
#include <limits>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Marks the key of a removed entry: no key a caller can give lies there.
constinit const char kRemovedKeyMark = 0;
const void* const kRemovedKey = &kRemovedKeyMark;

// A domain holds hundreds of thousands of entries, most of them in one table, and tens of
// thousands of small dictionaries: an entry is packed into 20 bytes (the pointers may then lie
// off their natural alignment, which costs nothing measurable where they are read).
#pragma pack(push, 4)
struct Entry {
    const void* key; // kRemovedKey once removed
    const void* value;
    std::uint32_t hash; // the key's mixed hash, cut to the bits an index can use

    bool live() const { return key != kRemovedKey; }
};
#pragma pack(pop)
static_assert(sizeof(Entry) == 2 * sizeof(void*) + sizeof(std::uint32_t));

constexpr std::int32_t kEmptySlot = -1;
constexpr std::int32_t kRemovedSlot = -2;
// Entry indexes live in 32-bit slots.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::int32_t>::max() - 1;
// A dictionary of at most this many entries (removed ones included) has no index: its keys are
// found by a walk over them. Most dictionaries of a document are that small.
constexpr std::size_t kMostWithoutIndex = 8;

// The smallest power of two (8 at least) that is at least `slots`.
std::size_t indexSize(std::size_t slots) {
    std::size_t size = 8;
    while (size < slots) {
        size *= 2;
    }
    return size;
}

struct CallBacks {
    CFDictionaryKeyCallBacks key;
    CFDictionaryValueCallBacks value;
};

bool sameCallBacks(const CallBacks& a, const CallBacks& b) {
    return a.key.version == b.key.version && a.key.retain == b.key.retain &&
           a.key.release == b.key.release && a.key.copyDescription == b.key.copyDescription &&
           a.key.equal == b.key.equal && a.key.hash == b.key.hash &&
           a.value.version == b.value.version && a.value.retain == b.value.retain &&
           a.value.release == b.value.release &&
           a.value.copyDescription == b.value.copyDescription && a.value.equal == b.value.equal;
}

// Every set of callbacks dictionaries were made with, kept once for the whole process: a domain
// holds tens of thousands of small dictionaries, and a copy of the callbacks in each would be a
// third of what one costs.
class SharedCallBacks {
public:
    const CallBacks* find(const CallBacks& wanted) {
        const std::lock_guard lock(mutex_);
        for (const CallBacks& each : records_) {
            if (sameCallBacks(each, wanted)) {
                return &each;
            }
        }
        return &records_.emplace_back(wanted); // a deque keeps each record where it was put
    }

private:
    std::mutex mutex_;
    std::deque<CallBacks> records_;
};

const CallBacks* sharedCallBacks(const CFDictionaryKeyCallBacks* key,
                                 const CFDictionaryValueCallBacks* value) {
    static cf::Immortal<SharedCallBacks> shared;
    const CallBacks wanted{key != nullptr ? *key : CFDictionaryKeyCallBacks{},
                           value != nullptr ? *value : CFDictionaryValueCallBacks{}};
    // Nearly every dictionary holds CF types: those callbacks are found without the lock.
    static const CallBacks* const cf_types =
        shared->find({kCFTypeDictionaryKeyCallBacks, kCFTypeDictionaryValueCallBacks});
    return sameCallBacks(wanted, *cf_types) ? cf_types : shared->find(wanted);
}

} // namespace

struct __CFDictionary : cf::Object {
    // The tables of a dictionary of many entries are large blocks of their own.
    using Entries = std::vector<Entry, memory::LargeAllocator<Entry>>;
    using Slots = std::vector<std::int32_t, memory::LargeAllocator<std::int32_t>>;

    __CFDictionary(const CFDictionaryKeyCallBacks* key_cbs,
                   const CFDictionaryValueCallBacks* value_cbs, bool is_mutable)
        : Object(cf::kDictionaryTypeID, is_mutable, false),
          callbacks(sharedCallBacks(key_cbs, value_cbs)) {}
    ~__CFDictionary() {
        // Releasing reads each key and value where it lies in memory: fetched a few entries
        // ahead, a large dictionary goes at the speed of memory rather than of its latency.
        constexpr std::size_t kAhead = 16;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (k + kAhead < entries.size()) {
                __builtin_prefetch(entries[k + kAhead].key, 1);
                __builtin_prefetch(entries[k + kAhead].value, 1);
            }
            const Entry& entry = entries[k];
            if (entry.live()) {
                releaseKey(entry.key);
                releaseValue(entry.value);
            }
        }
    }
    __CFDictionary(const __CFDictionary&) = delete;
    __CFDictionary& operator=(const __CFDictionary&) = delete;

    std::uint32_t hashKey(const void* key) const {
        const std::uint64_t h = callbacks->key.hash != nullptr
                                    ? callbacks->key.hash(key)
                                    : reinterpret_cast<std::uintptr_t>(key);
        return static_cast<std::uint32_t>(cf::mixHash(h));
    }
    bool sameKey(const void* a, const void* b) const {
        return a == b || (callbacks->key.equal != nullptr && callbacks->key.equal(a, b));
    }
    bool sameValue(const void* a, const void* b) const {
        return a == b || (callbacks->value.equal != nullptr && callbacks->value.equal(a, b));
    }
    const void* retainKey(const void* key) const {
        return callbacks->key.retain != nullptr ? callbacks->key.retain(nullptr, key) : key;
    }
    const void* retainValue(const void* value) const {
        return callbacks->value.retain != nullptr ? callbacks->value.retain(nullptr, value) : value;
    }
    void releaseKey(const void* key) const {
        if (callbacks->key.release != nullptr) {
            callbacks->key.release(nullptr, key);
        }
    }
    void releaseValue(const void* value) const {
        if (callbacks->value.release != nullptr) {
            callbacks->value.release(nullptr, value);
        }
    }
    // Keys compared by value cannot be NULL: the callbacks would be handed NULL.
    bool acceptsKey(const void* key) const {
        return key != nullptr ||
               (callbacks->key.hash == nullptr && callbacks->key.equal == nullptr);
    }

    // The entry index of an equal key, or -1.
    std::int64_t find(const void* key) const {
        if (entries.empty() || !acceptsKey(key)) {
            return -1;
        }
        return findHashed(key, hashKey(key));
    }

    // As find, with the key's hash already known.
    std::int64_t findHashed(const void* key, std::uint32_t h) const {
        return findMatching(h, [&](const void* own) { return sameKey(own, key); });
    }

    // The entry index of the key whose hash is h and that matches, or -1.
    template <class Matches> std::int64_t findMatching(std::uint32_t h, Matches&& matches) const {
        if (slots.empty()) {
            for (size_t k = 0; k < entries.size(); ++k) {
                const Entry& entry = entries[k];
                if (entry.live() && entry.hash == h && matches(entry.key)) {
                    return static_cast<std::int64_t>(k);
                }
            }
            return -1;
        }
        const size_t mask = slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const std::int32_t slot = slots[i];
            if (slot == kEmptySlot) {
                return -1;
            }
            if (slot >= 0 && entries[slot].hash == h && matches(entries[slot].key)) {
                return slot;
            }
        }
    }

    // Keys of this dictionary compare and hash as CF types do, so a string key can be found by
    // its characters.
    bool keysAreCFTypes() const {
        return callbacks->key.equal == CFEqual && callbacks->key.hash == CFHash;
    }

    // Adds an entry for a key known to be absent, whose hash is h; takes over the retains of key
    // and value.
    void addHashed(const void* key, const void* value, std::uint32_t h) {
        if (slots.empty()) {
            if (entries.size() >= kMostWithoutIndex) {
                // The room of removed entries first; a dictionary grown past the walk gets an
                // index.
                if (static_cast<size_t>(live) < entries.size()) {
                    dropRemoved();
                } else {
                    reindex(indexSize((static_cast<size_t>(live) + 2) * 4));
                }
            }
        } else if ((entries.size() + 1) * 2 > slots.size()) {
            if (entries.size() >= kMaxEntries) {
                cf::throwCapacity("CFDictionarySetValue", static_cast<CFIndex>(kMaxEntries));
            }
            // A quarter full after growing, so that it grows again only at twice the size: live
            // is half the slots here, and four times it a power of two already.
            reindex(indexSize(static_cast<size_t>(live) * 4));
        }
        if (!slots.empty()) {
            const size_t mask = slots.size() - 1;
            size_t i = h & mask;
            while (slots[i] >= 0) {
                i = (i + 1) & mask;
            }
            slots[i] = static_cast<std::int32_t>(entries.size());
        }
        entries.push_back(Entry{key, value, h});
        ++live;
    }

    // Makes room for `count` entries in all, so adding them grows nothing.
    void reserve(size_t count) {
        if (count > kMaxEntries) {
            cf::throwCapacity("CFDictionaryCreate", static_cast<CFIndex>(kMaxEntries));
        }
        if (!slots.empty() || count > kMostWithoutIndex) {
            const size_t needed = indexSize((count + 1) * 2);
            if (slots.size() < needed) {
                reindex(needed);
            }
        }
        // After the index: rebuilding it drops the removed entries, and their room with them.
        entries.reserve(count);
    }

    // Takes an entry out and answers it, so the caller releases key and value after the table is
    // consistent again.
    Entry removeAt(std::int64_t index) {
        const Entry removed = entries[index];
        if (!slots.empty()) {
            const size_t mask = slots.size() - 1;
            for (size_t i = removed.hash & mask;; i = (i + 1) & mask) {
                if (slots[i] == index) {
                    slots[i] = kRemovedSlot;
                    break;
                }
            }
        }
        entries[index].key = kRemovedKey;
        --live;
        if (live == 0) {
            entries.clear();
            slots.clear();
        } else if (entries.size() > 16 && static_cast<size_t>(live) * 2 < entries.size()) {
            reindex(indexSize((static_cast<size_t>(live) + 1) * 4));
        }
        return removed;
    }

    // Drops removed entries and rebuilds the index with index_size slots (a power of two).
    void reindex(size_t index_size) {
        dropRemoved();
        slots.assign(index_size, kEmptySlot);
        const size_t mask = slots.size() - 1;
        for (size_t k = 0; k < entries.size(); ++k) {
            size_t i = entries[k].hash & mask;
            while (slots[i] != kEmptySlot) {
                i = (i + 1) & mask;
            }
            slots[i] = static_cast<std::int32_t>(k);
        }
    }

    // Keeps the live entries only, in their order; an index is rebuilt after.
    void dropRemoved() {
        if (static_cast<size_t>(live) != entries.size()) {
            Entries kept;
            kept.reserve(static_cast<size_t>(live) + 1);
            for (const Entry& entry : entries) {
                if (entry.live()) {
                    kept.push_back(entry);
                }
            }
            entries.swap(kept);
        }
    }

    const CallBacks* callbacks; // shared with every dictionary made with the same ones
    Entries entries;            // insertion order; removed ones are not live()
    Slots slots;                // empty while the dictionary is walked
    CFIndex live = 0;
};
// A dictionary of a few entries costs its object, its entries and its index: the object is one
// block of 80 bytes.
static_assert(sizeof(void*) != 8 || sizeof(__CFDictionary) <= 80);

namespace cf {
namespace {

bool equalDictionaries(CFTypeRef a, CFTypeRef b) {
    const __CFDictionary* x = static_cast<CFDictionaryRef>(a);
    const __CFDictionary* y = static_cast<CFDictionaryRef>(b);
    if (x->live != y->live) {
        return false;
    }
    for (const Entry& entry : x->entries) {
        if (!entry.live()) {
            continue;
        }
        const std::int64_t other = y->find(entry.key);
        if (other < 0 || !x->sameValue(entry.value, y->entries[other].value)) {
            return false;
        }
    }
    return true;
}

CFHashCode hashDictionary(CFTypeRef cf) {
    return static_cast<CFHashCode>(static_cast<CFDictionaryRef>(cf)->live);
}

std::string describeDictionary(CFTypeRef cf) {
    const __CFDictionary* dict = static_cast<CFDictionaryRef>(cf);
    std::string text = std::string("{type = ") +
                       (dict->mutable_object ? "mutable dict" : "immutable dict") +
                       ", count = " + std::to_string(dict->live) + ",\nentries =>\n";
    CFIndex position = 0;
    for (const Entry& entry : dict->entries) {
        if (entry.live()) {
            text.append("\t").append(std::to_string(position++)).append(" : ");
            text.append(valueDescription(dict->callbacks->key.copyDescription, entry.key));
            text.append(" = ");
            text.append(valueDescription(dict->callbacks->value.copyDescription, entry.value));
            text.append("\n");
        }
    }
    return text.append("}");
}

const __CFDictionary* checked(CFDictionaryRef dict, const char* function) {
    return as<__CFDictionary>(dict, kDictionaryTypeID, function);
}

__CFDictionary* checkedMutable(CFMutableDictionaryRef dict, const char* function) {
    return asMutable<__CFDictionary>(dict, kDictionaryTypeID, function);
}

void checkKey(const __CFDictionary* dict, const void* key, const char* function) {
    if (!dict->acceptsKey(key)) {
        throwInvalid(function, "NULL key");
    }
}

enum class Store { kAdd, kSet, kReplace };

// Adds or replaces as the mode allows. An existing key keeps its key object and its place.
void store(__CFDictionary* dict, const void* key, const void* value, Store mode,
           const char* function) {
    checkKey(dict, key, function);
    const std::uint32_t h = dict->hashKey(key);
    const std::int64_t index = dict->findHashed(key, h);
    if (index >= 0) {
        if (mode == Store::kAdd) {
            return;
        }
        const void* stored = dict->retainValue(value);
        // Read and written by value: the packed entry's member takes no reference.
        const void* old = dict->entries[index].value;
        dict->entries[index].value = stored;
        dict->releaseValue(old);
        return;
    }
    if (mode == Store::kReplace) {
        return;
    }
    const void* stored_key = dict->retainKey(key);
    dict->addHashed(stored_key, dict->retainValue(value), h);
}

__CFDictionary* makeCopy(const __CFDictionary* source, bool is_mutable) {
    __CFDictionary* dict =
        create<__CFDictionary>(&source->callbacks->key, &source->callbacks->value, is_mutable);
    dict->reserve(static_cast<size_t>(source->live));
    // Each entry's key and value are retained and its slot written: fetched a few entries ahead,
    // a large dictionary is copied at the speed of memory rather than of its latency.
    constexpr std::size_t kAhead = 8;
    const std::size_t mask = dict->slots.empty() ? 0 : dict->slots.size() - 1;
    const __CFDictionary::Entries& entries = source->entries;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (k + kAhead < entries.size() && entries[k + kAhead].live()) {
            const Entry& ahead = entries[k + kAhead];
            __builtin_prefetch(ahead.key);
            __builtin_prefetch(ahead.value);
            if (!dict->slots.empty()) {
                __builtin_prefetch(&dict->slots[ahead.hash & mask]);
            }
        }
        const Entry& entry = entries[k];
        if (entry.live()) {
            // The same callbacks: the key hashes as it did there.
            dict->addHashed(dict->retainKey(entry.key), dict->retainValue(entry.value), entry.hash);
        }
    }
    return dict;
}

} // namespace

CFDictionaryRef copyDictionaryEntries(CFDictionaryRef source, bool is_mutable,
                                      CopyFunction copy_key, CopyFunction copy_value,
                                      void* context) {
    const __CFDictionary* from = checked(source, "CFPropertyListCreateDeepCopy");
    Owned<CFDictionaryRef> result(create<__CFDictionary>(
        &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks, is_mutable));
    __CFDictionary* to = const_cast<__CFDictionary*>(result.get());
    // Keys of a dictionary hashed and compared by value are distinct, and their copies hash as
    // they do: the copies go in without another lookup or hash.
    const bool by_value =
        from->callbacks->key.hash == CFHash && from->callbacks->key.equal == CFEqual;
    to->reserve(static_cast<size_t>(from->live));
    for (size_t i = 0; i < from->entries.size(); ++i) {
        const Entry entry = from->entries[i];
        if (!entry.live()) {
            continue;
        }
        Owned<CFTypeRef> key(copy_key(entry.key, context));
        Owned<CFTypeRef> value(key ? copy_value(entry.value, context) : nullptr);
        if (!value) {
            return nullptr;
        }
        if (by_value) {
            to->addHashed(key.release(), value.release(), entry.hash);
        } else {
            store(to, key.get(), value.get(), Store::kSet, "CFPropertyListCreateDeepCopy");
        }
    }
    return result.release();
}

constinit const ClassRecord kDictionaryClass = {
    "CFDictionary", destroy<__CFDictionary>, equalDictionaries, hashDictionary, describeDictionary};

} // namespace cf

using namespace cf;

namespace {

const void* retainObject(CFAllocatorRef, const void* value) {
    return CFRetain(value);
}
void releaseObject(CFAllocatorRef, const void* value) {
    CFRelease(value);
}
const void* copyStringKey(CFAllocatorRef, const void* key) {
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key));
}

} // namespace

constinit const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, retainObject, releaseObject, CFCopyDescription, CFEqual, CFHash};
// Keys are strings; a mutable key is copied, so changing it later cannot move the entry.
constinit const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, copyStringKey, releaseObject, CFCopyDescription, CFEqual, CFHash};
constinit const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, retainObject, releaseObject, CFCopyDescription, CFEqual};

CFTypeID CFDictionaryGetTypeID() {
    return kDictionaryTypeID;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex count, const CFDictionaryKeyCallBacks* key_callbacks,
                                   const CFDictionaryValueCallBacks* value_callbacks) {
    if (count < 0 || (count > 0 && (keys == nullptr || values == nullptr))) {
        throwInvalid("CFDictionaryCreate", "bad key or value buffer");
    }
    __CFDictionary* dict = create<__CFDictionary>(key_callbacks, value_callbacks, true);
    try {
        dict->reserve(static_cast<size_t>(count));
        // A key given twice keeps its first place and takes the later value.
        for (CFIndex i = 0; i < count; ++i) {
            store(dict, keys[i], values[i], Store::kSet, "CFDictionaryCreate");
        }
    } catch (...) {
        CFRelease(dict);
        throw;
    }
    freeze(dict);
    return dict;
}

CFDictionaryRef _CFDictionaryCreateAdopting(const void** keys, const void** values, CFIndex count,
                                            Boolean is_mutable) {
    if (count < 0 || (count > 0 && (keys == nullptr || values == nullptr))) {
        throwInvalid("_CFDictionaryCreateAdopting", "bad key or value buffer");
    }
    try {
        Owned<CFDictionaryRef> result(create<__CFDictionary>(
            &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks, is_mutable != 0));
        __CFDictionary* dict = const_cast<__CFDictionary*>(result.get());
        dict->reserve(static_cast<size_t>(count));
        // Keys and table slots lie all over memory: the hashes are taken in a first pass and the
        // entries placed in a second, each fetching what it needs a few steps ahead.
        constexpr CFIndex kAhead = 8;
        // The many small dictionaries of a document keep their hashes at hand, the large ones in
        // memory of their own.
        constexpr CFIndex kFewEntries = 16;
        std::array<std::uint32_t, kFewEntries> few_hashes;
        std::vector<std::uint32_t> many_hashes;
        if (count > kFewEntries) {
            many_hashes.resize(static_cast<size_t>(count));
        }
        const std::span<std::uint32_t> hashes =
            count > kFewEntries
                ? std::span<std::uint32_t>(many_hashes)
                : std::span<std::uint32_t>(few_hashes.data(), static_cast<size_t>(count));
        for (CFIndex i = 0; i < count; ++i) {
            if (i + kAhead < count && keys[i + kAhead] != nullptr) {
                __builtin_prefetch(keys[i + kAhead]);
            }
            checkKey(dict, keys[i], "_CFDictionaryCreateAdopting");
            if (values[i] == nullptr) {
                throwInvalid("_CFDictionaryCreateAdopting", "NULL value");
            }
            hashes[static_cast<size_t>(i)] = dict->hashKey(keys[i]);
        }
        const size_t mask = dict->slots.empty() ? 0 : dict->slots.size() - 1;
        for (CFIndex i = 0; i < count; ++i) {
            if (i + kAhead < count && !dict->slots.empty()) {
                __builtin_prefetch(&dict->slots[hashes[static_cast<size_t>(i + kAhead)] & mask]);
            }
            const std::uint32_t h = hashes[static_cast<size_t>(i)];
            const std::int64_t index = dict->findHashed(keys[i], h);
            if (index < 0) {
                dict->addHashed(keys[i], values[i], h);
                keys[i] = nullptr;
                values[i] = nullptr;
                continue;
            }
            // A key given twice keeps its first place and key object, and takes the later value:
            // the earlier value goes back to the caller in the later one's slot.
            const void* earlier = dict->entries[index].value;
            dict->entries[index].value = values[i];
            values[i] = earlier;
        }
        return result.release();
    } catch (...) {
        for (CFIndex i = 0; i < count; ++i) {
            for (const void* owned : {keys[i], values[i]}) {
                if (owned != nullptr) {
                    CFRelease(owned);
                }
            }
        }
        throw;
    }
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dict) {
    return makeCopy(checked(dict, "CFDictionaryCreateCopy"), false);
}

CFMutableDictionaryRef
CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                          const CFDictionaryKeyCallBacks* key_callbacks,
                          const CFDictionaryValueCallBacks* value_callbacks) {
    if (capacity < 0) {
        throwInvalid("CFDictionaryCreateMutable", "negative capacity");
    }
    return create<__CFDictionary>(key_callbacks, value_callbacks, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity,
                                                     CFDictionaryRef dict) {
    const __CFDictionary* source = checked(dict, "CFDictionaryCreateMutableCopy");
    if (capacity < 0) {
        throwInvalid("CFDictionaryCreateMutableCopy", "negative capacity");
    }
    return makeCopy(source, true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
    return checked(dict, "CFDictionaryGetCount")->live;
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
    const void* value = nullptr;
    CFDictionaryGetValueIfPresent(dict, key, &value);
    return value;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value) {
    const __CFDictionary* source = checked(dict, "CFDictionaryGetValueIfPresent");
    const std::int64_t index = source->find(key);
    if (index < 0) {
        return false;
    }
    if (value != nullptr) {
        *value = source->entries[index].value;
    }
    return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key) {
    return checked(dict, "CFDictionaryContainsKey")->find(key) >= 0;
}

Boolean CFDictionaryContainsValue(CFDictionaryRef dict, const void* value) {
    const __CFDictionary* source = checked(dict, "CFDictionaryContainsValue");
    if (value == nullptr && source->callbacks->value.equal != nullptr) {
        return false;
    }
    for (const Entry& entry : source->entries) {
        if (entry.live() && source->sameValue(entry.value, value)) {
            return true;
        }
    }
    return false;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values) {
    const __CFDictionary* source = checked(dict, "CFDictionaryGetKeysAndValues");
    size_t k = 0;
    for (const Entry& entry : source->entries) {
        if (entry.live()) {
            if (keys != nullptr) {
                keys[k] = entry.key;
            }
            if (values != nullptr) {
                values[k] = entry.value;
            }
            ++k;
        }
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef dict, CFDictionaryApplierFunction applier,
                               void* context) {
    const __CFDictionary* source = checked(dict, "CFDictionaryApplyFunction");
    if (applier == nullptr) {
        throwInvalid("CFDictionaryApplyFunction", "NULL applier");
    }
    // Re-indexed at each step, so an applier that changes the dictionary cannot make this read
    // outside it.
    for (size_t i = 0; i < source->entries.size(); ++i) {
        const Entry entry = source->entries[i];
        if (entry.live()) {
            applier(entry.key, entry.value, context);
        }
    }
}

void _CFDictionaryReserve(CFMutableDictionaryRef dict, CFIndex count) {
    __CFDictionary* target = checkedMutable(dict, "_CFDictionaryReserve");
    if (count < 0) {
        throwInvalid("_CFDictionaryReserve", "negative count");
    }
    target->reserve(static_cast<size_t>(count));
}

CFIndex _CFDictionaryGetCapacity(CFDictionaryRef dict) {
    return static_cast<CFIndex>(checked(dict, "_CFDictionaryGetCapacity")->entries.capacity());
}

void _CFDictionaryPrefetch(CFDictionaryRef dict, const void* key, Boolean entry) {
    if (dict == nullptr || dict->slots.empty() || !dict->acceptsKey(key)) {
        return;
    }
    const std::size_t at = dict->hashKey(key) & (dict->slots.size() - 1);
    if (!entry) {
        __builtin_prefetch(&dict->slots[at]);
        return;
    }
    if (const std::int32_t slot = dict->slots[at]; slot >= 0) {
        __builtin_prefetch(&dict->entries[static_cast<std::size_t>(slot)]);
    }
}

Boolean _CFDictionaryGetKeyAndValueOfASCII(CFDictionaryRef dict, const char* text, CFIndex length,
                                           const void** key, const void** value) {
    const __CFDictionary* target = checked(dict, "_CFDictionaryGetKeyAndValueOfASCII");
    if (text == nullptr || length < 0) {
        throwInvalid("_CFDictionaryGetKeyAndValueOfASCII", "no text");
    }
    const std::string_view ascii(text, static_cast<std::size_t>(length));
    std::int64_t found = -1;
    if (target->keysAreCFTypes() && cf::isAsciiBytes(ascii.data(), ascii.size())) {
        const auto h = static_cast<std::uint32_t>(cf::mixHash(cf::hashOfASCII(ascii)));
        found = target->findMatching(h, [&](const void* own) {
            return own != kRemovedKey && CFGetTypeID(own) == CFStringGetTypeID() &&
                   cf::equalsASCII(static_cast<CFStringRef>(own), ascii);
        });
    } else {
        // Keys of other kinds, or text that is not ASCII: the string made, then looked up.
        const cf::Owned<CFStringRef> made(CFStringCreateWithBytes(
            nullptr, reinterpret_cast<const UInt8*>(text), length, kCFStringEncodingUTF8, false));
        found = made ? target->find(made.get()) : -1;
    }
    if (found < 0) {
        return false;
    }
    const Entry& entry = target->entries[static_cast<std::size_t>(found)];
    if (key != nullptr) {
        *key = entry.key;
    }
    if (value != nullptr) {
        *value = entry.value;
    }
    return true;
}

void _CFDictionaryPrefetchASCII(CFDictionaryRef dict, const char* text, CFIndex length,
                                Boolean entry) {
    if (dict == nullptr || dict->slots.empty() || text == nullptr || length < 0 ||
        !dict->keysAreCFTypes()) {
        return;
    }
    const std::string_view ascii(text, static_cast<std::size_t>(length));
    const std::size_t at =
        static_cast<std::uint32_t>(cf::mixHash(cf::hashOfASCII(ascii))) & (dict->slots.size() - 1);
    if (!entry) {
        __builtin_prefetch(&dict->slots[at]);
        return;
    }
    if (const std::int32_t slot = dict->slots[at]; slot >= 0) {
        __builtin_prefetch(&dict->entries[static_cast<std::size_t>(slot)]);
    }
}

void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    store(checkedMutable(dict, "CFDictionaryAddValue"), key, value, Store::kAdd,
          "CFDictionaryAddValue");
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    store(checkedMutable(dict, "CFDictionarySetValue"), key, value, Store::kSet,
          "CFDictionarySetValue");
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    store(checkedMutable(dict, "CFDictionaryReplaceValue"), key, value, Store::kReplace,
          "CFDictionaryReplaceValue");
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key) {
    __CFDictionary* target = checkedMutable(dict, "CFDictionaryRemoveValue");
    const std::int64_t index = target->find(key);
    if (index < 0) {
        return;
    }
    const Entry removed = target->removeAt(index);
    target->releaseKey(removed.key);
    target->releaseValue(removed.value);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dict) {
    __CFDictionary* target = checkedMutable(dict, "CFDictionaryRemoveAllValues");
    __CFDictionary::Entries old;
    old.swap(target->entries);
    target->slots.clear();
    target->live = 0;
    for (const Entry& entry : old) {
        if (entry.live()) {
            target->releaseKey(entry.key);
            target->releaseValue(entry.value);
        }
    }
}
