/*
 * Walks nested platform dictionaries and arrays by a chain of keys, where a string picks a
 * dictionary entry and an integer an array element. ValueOfKey takes one step, and ValueBelow
 * repeats it over part of a chain. ChainOfContainer goes the other way and searches for the path
 * that leads to a given container. The references answered are borrowed: nothing here retains them
 * for the caller, so the containers around them must stay alive.
 */
#include "domains/KeyChain.h"

#include "corefoundation/PlatformStrings.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFString.h"

#include <algorithm>

namespace {

bool IsDictionary(CFTypeRef value) {
    return value != nullptr && CFGetTypeID(value) == CFDictionaryGetTypeID();
}

bool IsArray(CFTypeRef value) {
    return value != nullptr && CFGetTypeID(value) == CFArrayGetTypeID();
}

cf::Owned<CFStringRef> KeyString(const std::string& key) {
    return cf::Owned<CFStringRef>(
        CoreFoundation::detail::CreatePlatformString(key, kCFStringEncodingUTF8));
}

// Depth first below value, whose chain is chain; true once the container is found.
bool Find(CFTypeRef value, CFTypeRef container, KeyChain& chain) {
    // Compares addresses, not contents: an equal container elsewhere in the tree is no match.
    if (value == container) {
        return true;
    }
    if (IsArray(value)) {
        const auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            // The index goes on before the descent and comes off only if that fails, so on success
            // the chain spells the whole path and on failure it is as it was.
            chain.emplace_back(std::int64_t{i});
            if (Find(CFArrayGetValueAtIndex(array, i), container, chain)) {
                return true;
            }
            chain.pop_back();
        }
    } else if (IsDictionary(value)) {
        const auto dictionary = static_cast<CFDictionaryRef>(value);
        const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dictionary));
        std::vector<const void*> keys(count);
        std::vector<const void*> values(count);
        // Both blocks are filled in the same order, so keys[i] belongs to values[i].
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        for (std::size_t i = 0; i < count; ++i) {
            // Plain values cannot hold the container; skipping them here also saves reading their
            // keys as text.
            if (!IsArray(values[i]) && !IsDictionary(values[i])) {
                continue;
            }
            chain.emplace_back(CoreFoundation::NotRetainedStringValue(keys[i]));
            if (Find(values[i], container, chain)) {
                return true;
            }
            chain.pop_back();
        }
    }
    return false;
}

} // namespace

CFTypeRef ValueOfKey(CFTypeRef container, const PathKey& key) {
    if (const auto* text = std::get_if<std::string>(&key)) {
        if (!IsDictionary(container)) {
            return nullptr;
        }
        const auto dictionary = static_cast<CFDictionaryRef>(container);
        // An ASCII key is found by its text, without a string made for it.
        if (CoreFoundation::detail::IsAsciiText(*text)) {
            const void* value = nullptr;
            _CFDictionaryGetKeyAndValueOfASCII(dictionary, text->data(),
                                               static_cast<CFIndex>(text->size()), nullptr, &value);
            return value;
        }
        // The temporary owns the key string and releases it once the lookup is over.
        return CFDictionaryGetValue(dictionary, KeyString(*text).get());
    }
    const std::int64_t index = std::get<std::int64_t>(key);
    // The type is tested first because the count may be asked only of an array. With 3 elements,
    // indexes 0 to 2 pass and -1 and 3 answer null.
    if (!IsArray(container) || index < 0 ||
        index >= CFArrayGetCount(static_cast<CFArrayRef>(container))) {
        return nullptr;
    }
    return CFArrayGetValueAtIndex(static_cast<CFArrayRef>(container), static_cast<CFIndex>(index));
}

void PrefetchValueOfKey(CFTypeRef container, const PathKey& key, bool entry) {
    const auto* text = std::get_if<std::string>(&key);
    if (text != nullptr && IsDictionary(container)) {
        _CFDictionaryPrefetchASCII(static_cast<CFDictionaryRef>(container), text->data(),
                                   static_cast<CFIndex>(text->size()), entry);
    }
}

// Follows the keys from up to but not including to, and stops with null at the first one missing.
// With from equal to to the answer is value itself. The caller must keep to within the chain's
// size.
CFTypeRef ValueBelow(CFTypeRef value, const KeyChain& chain, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && value != nullptr; ++i) {
        value = ValueOfKey(value, chain[i]);
    }
    return value;
}

CFTypeRef ValueAtChain(CFTypeRef root, const KeyChain& chain, std::size_t count) {
    return ValueBelow(root, chain, 0, count);
}

// Answers the container that the chain's last key is looked up in, and remembers it for the next
// call. After {"A", "B", 2} from 0, the chain {"A", "B", 3} has the same keys before its last and
// needs no new walk. mChain points at the caller's chain, so that chain must stay alive and
// unchanged between calls, as must the containers along it.
CFTypeRef ContainerFinder::ContainerOf(CFTypeRef top, const KeyChain& chain, std::size_t from) {
    // An empty chain has no last key, and subtracting from its size would wrap round to a huge
    // number.
    const std::size_t last = chain.empty() ? 0 : chain.size() - 1;
    const auto sameKeys = [&] {
        const auto start = static_cast<std::ptrdiff_t>(from);
        const auto end = static_cast<std::ptrdiff_t>(last);
        return mChain->size() == chain.size() &&
               std::equal(chain.begin() + start, chain.begin() + end, mChain->begin() + start);
    };
    // The order matters: sameKeys reads through mChain and needs from no greater than last, so
    // both are tested before it runs.
    if (mChain == nullptr || top != mTop || from != mFrom || from > last || !sameKeys()) {
        mTop = top;
        mChain = &chain;
        mFrom = from;
        mContainer = ValueBelow(top, chain, from, last);
    }
    return mContainer;
}

KeyChain ChainOfContainer(CFTypeRef root, const std::string& rootKey, CFTypeRef container) {
    KeyChain chain{rootKey};
    const CFTypeRef entry = ValueAtChain(root, chain);
    // When the entry is the container itself, the chain stays at rootKey alone. A found chain is
    // therefore never empty, and an empty one means not found.
    if (entry == nullptr || !Find(entry, container, chain)) {
        return {};
    }
    return chain;
}

// The chain {"A", 2, "b"} reads "A › 2 › b".
std::string ChainText(const KeyChain& chain) {
    std::string text;
    for (const PathKey& key : chain) {
        if (!text.empty()) {
            text += " \u203A ";
        }
        if (const auto* name = std::get_if<std::string>(&key)) {
            text += *name;
        } else {
            text += std::to_string(std::get<std::int64_t>(key));
        }
    }
    return text;
}

std::vector<KeyChain> OutermostChains(std::vector<KeyChain> chains) {
    // Sorted, a chain comes right after the chains it lies inside or beside theirs. An undo or
    // redo writes its places in order already.
    if (!std::is_sorted(chains.begin(), chains.end())) {
        std::sort(chains.begin(), chains.end());
    }
    std::vector<KeyChain> outermost;
    for (KeyChain& chain : chains) {
        if (!outermost.empty()) {
            const KeyChain& last = outermost.back();
            // Only the last kept chain needs comparing, since sorting puts everything below it
            // directly behind it. From {A}, {A, B}, {C} this keeps {A} and {C}; a duplicate counts
            // as lying inside its equal and is dropped too.
            if (last.size() <= chain.size() &&
                std::equal(last.begin(), last.end(), chain.begin())) {
                continue;
            }
        }
        outermost.push_back(std::move(chain));
    }
    return outermost;
}
