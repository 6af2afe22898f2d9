/*
 * Builds an open-addressing hash table of pointers to lent identities and looks up a parent's path
 * plus one key without joining them. Both sides hash through HashOfPath, so equal paths start at
 * the same slot and linear probing finds them.
 */
#include "valuelist/RowIdentityTable.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace {

std::size_t HashOfKey(std::size_t hash, std::string_view key) {
    return hash * 1000003u ^ std::hash<std::string_view>{}(key);
}

// The hash of the identity made of the first count keys of keys, then last.
std::size_t HashOfPath(const RowIdentity& keys, std::size_t count, std::string_view last) {
    // Counts last as well, so the stored {a, b} and the parent {a} with key b both start from 2.
    std::size_t hash = count + 1;
    for (std::size_t i = 0; i < count; ++i) {
        hash = HashOfKey(hash, keys[i]);
    }
    return HashOfKey(hash, last);
}

bool IsPath(const RowIdentity& identity, const RowIdentity& parent, std::string_view key) {
    // The size test comes first: it proves that identity has a last key and enough keys to
    // compare.
    return identity.size() == parent.size() + 1 && identity.back() == key &&
           std::equal(parent.begin(), parent.end(), identity.begin());
}

} // namespace

RowIdentityTable::RowIdentityTable(const RowIdentitySet& identities) {
    if (identities.empty()) {
        return;
    }
    // A power of two lets the mask replace a division: 5 identities get 16 slots. At least half
    // stay empty, and an empty slot is what ends each probe.
    mSlots.resize(std::bit_ceil(identities.size() * 2));
    const std::size_t mask = mSlots.size() - 1;
    for (const RowIdentity& identity : identities) {
        // The empty identity names no row: no row asks for it.
        if (identity.empty()) {
            continue;
        }
        const std::size_t hash = HashOfPath(identity, identity.size() - 1, identity.back());
        std::size_t i = hash & mask;
        while (mSlots[i].identity != nullptr) {
            i = (i + 1) & mask;
        }
        mSlots[i] = {hash, &identity};
    }
}

bool RowIdentityTable::Contains(const RowIdentity& parent, std::string_view key) const {
    // Without slots the mask would wrap to the largest value and the probe would read outside the
    // vector.
    if (mSlots.empty()) {
        return false;
    }
    const std::size_t hash = HashOfPath(parent, parent.size(), key);
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = hash & mask; mSlots[i].identity != nullptr; i = (i + 1) & mask) {
        if (mSlots[i].hash == hash && IsPath(*mSlots[i].identity, parent, key)) {
            return true;
        }
    }
    return false;
}
