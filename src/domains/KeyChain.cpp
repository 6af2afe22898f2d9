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

CFTypeRef Step(CFTypeRef container, const PathKey& key) {
    if (const auto* text = std::get_if<std::string>(&key)) {
        return IsDictionary(container)
                   ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(container),
                                          KeyString(*text).get())
                   : nullptr;
    }
    const std::int64_t index = std::get<std::int64_t>(key);
    if (!IsArray(container) || index < 0 ||
        index >= CFArrayGetCount(static_cast<CFArrayRef>(container))) {
        return nullptr;
    }
    return CFArrayGetValueAtIndex(static_cast<CFArrayRef>(container), static_cast<CFIndex>(index));
}

// Depth first below value, whose chain is chain; true once the container is found.
bool Find(CFTypeRef value, CFTypeRef container, KeyChain& chain) {
    if (value == container) {
        return true;
    }
    if (IsArray(value)) {
        const auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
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
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        for (std::size_t i = 0; i < count; ++i) {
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

CFTypeRef ValueAtChain(CFTypeRef root, const KeyChain& chain, std::size_t count) {
    CFTypeRef value = root;
    for (std::size_t i = 0; i < count && value != nullptr; ++i) {
        value = Step(value, chain[i]);
    }
    return value;
}

KeyChain ChainOfContainer(CFTypeRef root, const std::string& rootKey, CFTypeRef container) {
    KeyChain chain{rootKey};
    const CFTypeRef entry = ValueAtChain(root, chain);
    if (entry == nullptr || !Find(entry, container, chain)) {
        return {};
    }
    return chain;
}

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
            if (last.size() <= chain.size() &&
                std::equal(last.begin(), last.end(), chain.begin())) {
                continue;
            }
        }
        outermost.push_back(std::move(chain));
    }
    return outermost;
}
