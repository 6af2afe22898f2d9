#pragma once
// A place inside a loaded domain: its chain of keys from the top level down, each a dictionary's
// key (text) or an array's index. Unlike a key path of texts, a chain says which kind of container
// each key needs, so it never reads a dictionary's key as an index or the other way round.

#include "platform/cf/CFBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using PathKey = std::variant<std::string, std::int64_t>;
using KeyChain = std::vector<PathKey>;

// The value at the chain's first count keys below root (a dictionary), not retained; nullptr when
// the chain does not lead there: a key missing, an index outside its array, or a container of the
// other kind on the way.
CFTypeRef ValueAtChain(CFTypeRef root, const KeyChain& chain, std::size_t count);
inline CFTypeRef ValueAtChain(CFTypeRef root, const KeyChain& chain) {
    return ValueAtChain(root, chain, chain.size());
}

// The value at the chain's keys from `from` up to `to` (not included) below value, not retained;
// nullptr where they do not lead there.
CFTypeRef ValueBelow(CFTypeRef value, const KeyChain& chain, std::size_t from, std::size_t to);
// The value of one key in a container, not retained; nullptr when the container has none of that
// kind (or is no container).
CFTypeRef ValueOfKey(CFTypeRef container, const PathKey& key);
// Starts fetching where ValueOfKey(container, key) will look in a large dictionary (the fetch of
// framework::ForEachFetchingAhead); changes nothing.
void PrefetchValueOfKey(CFTypeRef container, const PathKey& key, bool entry);

// Finds the containers of many chains' last keys, one chain after another. A chain whose keys
// before its last are those of the chain before it, below the same value (many entries of one
// container, as a paste writes them), takes the container found for that one. The chains it is
// given and the values below them must stay as they are while it is used.
class ContainerFinder {
public:
    // ValueBelow(top, chain, from, the chain's last key): the container of that key, top being the
    // value of the chain's first `from` keys.
    CFTypeRef ContainerOf(CFTypeRef top, const KeyChain& chain, std::size_t from);

private:
    CFTypeRef mTop = nullptr;
    const KeyChain* mChain = nullptr;
    std::size_t mFrom = 0;
    CFTypeRef mContainer = nullptr;
};

// The chain of the container (compared by identity) inside the top-level entry rootKey of root;
// empty when it is not there.
KeyChain ChainOfContainer(CFTypeRef root, const std::string& rootKey, CFTypeRef container);

// The chain as the user reads it: its keys joined by " › ".
std::string ChainText(const KeyChain& chain);

// The chains with every one that lies inside another of them left out (and duplicates), sorted.
std::vector<KeyChain> OutermostChains(std::vector<KeyChain> chains);
