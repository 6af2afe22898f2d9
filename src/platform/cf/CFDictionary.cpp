// Dictionaries: an open-addressing hash index over entries kept in insertion order, so lookups
// stay fast at hundreds of thousands of keys and enumeration is deterministic (the order in
// which keys were first added; replacing a value keeps the key's place).
#include "platform/cf/CFDictionary.h"

#include "platform/cf/CFDictionaryInternal.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFRuntime.h"
#include "platform/cf/CFString.h"

#include <vector>

namespace {

struct Entry {
    const void* key;
    const void* value;
    std::uint64_t hash;
    bool live;
};

constexpr std::int64_t kEmptySlot = -1;
constexpr std::int64_t kRemovedSlot = -2;

} // namespace

struct __CFDictionary : cf::Object {
    __CFDictionary(const CFDictionaryKeyCallBacks* key_cbs,
                   const CFDictionaryValueCallBacks* value_cbs, bool is_mutable)
        : Object(cf::kDictionaryTypeID, is_mutable, false),
          key_callbacks(key_cbs != nullptr ? *key_cbs : CFDictionaryKeyCallBacks{}),
          value_callbacks(value_cbs != nullptr ? *value_cbs : CFDictionaryValueCallBacks{}) {}
    ~__CFDictionary() {
        for (const Entry& entry : entries) {
            if (entry.live) {
                releaseKey(entry.key);
                releaseValue(entry.value);
            }
        }
    }
    __CFDictionary(const __CFDictionary&) = delete;
    __CFDictionary& operator=(const __CFDictionary&) = delete;

    std::uint64_t hashKey(const void* key) const {
        const std::uint64_t h = key_callbacks.hash != nullptr
                                    ? key_callbacks.hash(key)
                                    : reinterpret_cast<std::uintptr_t>(key);
        return cf::mixHash(h);
    }
    bool sameKey(const void* a, const void* b) const {
        return a == b || (key_callbacks.equal != nullptr && key_callbacks.equal(a, b));
    }
    bool sameValue(const void* a, const void* b) const {
        return a == b || (value_callbacks.equal != nullptr && value_callbacks.equal(a, b));
    }
    const void* retainKey(const void* key) const {
        return key_callbacks.retain != nullptr ? key_callbacks.retain(nullptr, key) : key;
    }
    const void* retainValue(const void* value) const {
        return value_callbacks.retain != nullptr ? value_callbacks.retain(nullptr, value) : value;
    }
    void releaseKey(const void* key) const {
        if (key_callbacks.release != nullptr) {
            key_callbacks.release(nullptr, key);
        }
    }
    void releaseValue(const void* value) const {
        if (value_callbacks.release != nullptr) {
            value_callbacks.release(nullptr, value);
        }
    }
    // Keys compared by value cannot be NULL: the callbacks would be handed NULL.
    bool acceptsKey(const void* key) const {
        return key != nullptr || (key_callbacks.hash == nullptr && key_callbacks.equal == nullptr);
    }

    // The entry index of an equal key, or -1.
    std::int64_t find(const void* key) const {
        if (slots.empty() || !acceptsKey(key)) {
            return -1;
        }
        const std::uint64_t h = hashKey(key);
        const size_t mask = slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const std::int64_t slot = slots[i];
            if (slot == kEmptySlot) {
                return -1;
            }
            if (slot >= 0 && entries[slot].hash == h && sameKey(entries[slot].key, key)) {
                return slot;
            }
        }
    }

    // Adds an entry for a key known to be absent; takes over the retains of key and value.
    void addNew(const void* key, const void* value) { addHashed(key, value, hashKey(key)); }

    // As addNew, with the key's mixed hash already known.
    void addHashed(const void* key, const void* value, std::uint64_t h) {
        if ((entries.size() + 1) * 2 > slots.size()) {
            rebuild();
        }
        const size_t mask = slots.size() - 1;
        size_t i = h & mask;
        while (slots[i] >= 0) {
            i = (i + 1) & mask;
        }
        slots[i] = static_cast<std::int64_t>(entries.size());
        entries.push_back(Entry{key, value, h, true});
        ++live;
    }

    // Takes an entry out and answers it, so the caller releases key and value after the table is
    // consistent again.
    Entry removeAt(std::int64_t index) {
        const Entry removed = entries[index];
        const size_t mask = slots.size() - 1;
        for (size_t i = removed.hash & mask;; i = (i + 1) & mask) {
            if (slots[i] == index) {
                slots[i] = kRemovedSlot;
                break;
            }
        }
        entries[index].live = false;
        --live;
        if (live == 0) {
            entries.clear();
            slots.clear();
        } else if (entries.size() > 16 && static_cast<size_t>(live) * 2 < entries.size()) {
            rebuild();
        }
        return removed;
    }

    // Drops removed entries and sizes the index for twice the live entries.
    void rebuild() {
        std::vector<Entry> kept;
        kept.reserve(static_cast<size_t>(live) + 1);
        for (const Entry& entry : entries) {
            if (entry.live) {
                kept.push_back(entry);
            }
        }
        size_t size = 8;
        while (size < (kept.size() + 1) * 4) {
            size *= 2;
        }
        slots.assign(size, kEmptySlot);
        const size_t mask = size - 1;
        for (size_t k = 0; k < kept.size(); ++k) {
            size_t i = kept[k].hash & mask;
            while (slots[i] != kEmptySlot) {
                i = (i + 1) & mask;
            }
            slots[i] = static_cast<std::int64_t>(k);
        }
        entries.swap(kept);
    }

    CFDictionaryKeyCallBacks key_callbacks;
    CFDictionaryValueCallBacks value_callbacks;
    std::vector<Entry> entries; // insertion order; removed ones have live false
    std::vector<std::int64_t> slots;
    CFIndex live = 0;
};

namespace cf {
namespace {

bool equalDictionaries(CFTypeRef a, CFTypeRef b) {
    const __CFDictionary* x = static_cast<CFDictionaryRef>(a);
    const __CFDictionary* y = static_cast<CFDictionaryRef>(b);
    if (x->live != y->live) {
        return false;
    }
    for (const Entry& entry : x->entries) {
        if (!entry.live) {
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
        if (entry.live) {
            text.append("\t").append(std::to_string(position++)).append(" : ");
            text.append(valueDescription(dict->key_callbacks.copyDescription, entry.key));
            text.append(" = ");
            text.append(valueDescription(dict->value_callbacks.copyDescription, entry.value));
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
    const std::int64_t index = dict->find(key);
    if (index >= 0) {
        if (mode == Store::kAdd) {
            return;
        }
        const void* stored = dict->retainValue(value);
        const void* old = std::exchange(dict->entries[index].value, stored);
        dict->releaseValue(old);
        return;
    }
    if (mode == Store::kReplace) {
        return;
    }
    const void* stored_key = dict->retainKey(key);
    dict->addNew(stored_key, dict->retainValue(value));
}

__CFDictionary* makeCopy(const __CFDictionary* source, bool is_mutable) {
    __CFDictionary* dict =
        create<__CFDictionary>(&source->key_callbacks, &source->value_callbacks, is_mutable);
    for (const Entry& entry : source->entries) {
        if (entry.live) {
            dict->addNew(dict->retainKey(entry.key), dict->retainValue(entry.value));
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
        from->key_callbacks.hash == CFHash && from->key_callbacks.equal == CFEqual;
    to->entries.reserve(static_cast<size_t>(from->live));
    for (size_t i = 0; i < from->entries.size(); ++i) {
        const Entry entry = from->entries[i];
        if (!entry.live) {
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
    if (value == nullptr && source->value_callbacks.equal != nullptr) {
        return false;
    }
    for (const Entry& entry : source->entries) {
        if (entry.live && source->sameValue(entry.value, value)) {
            return true;
        }
    }
    return false;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values) {
    const __CFDictionary* source = checked(dict, "CFDictionaryGetKeysAndValues");
    size_t k = 0;
    for (const Entry& entry : source->entries) {
        if (entry.live) {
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
        if (entry.live) {
            applier(entry.key, entry.value, context);
        }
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
    std::vector<Entry> old;
    old.swap(target->entries);
    target->slots.clear();
    target->live = 0;
    for (const Entry& entry : old) {
        if (entry.live) {
            target->releaseKey(entry.key);
            target->releaseValue(entry.value);
        }
    }
}
