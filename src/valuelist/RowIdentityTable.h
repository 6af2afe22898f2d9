#pragma once
// A fixed set of row identities, asked whether it holds the identity of a row that is being made
// from its parent's identity and its own key, without making that identity. A rebuild asks it for
// every container it makes: an open-addressing table of hashes beside the identities, so that a
// question about a row that is not there reads one slot, where a set of identities reads a chain
// of nodes scattered in memory.

#include "valuelist/RowIdentity.h"

#include <cstddef>
#include <string_view>
#include <vector>

class RowIdentityTable {
public:
    RowIdentityTable() = default;
    // The identities are lent: they must outlive the table and not change.
    explicit RowIdentityTable(const RowIdentitySet& identities);

    bool Empty() const { return mSlots.empty(); }
    // Whether the table holds parent followed by key, compared exactly.
    bool Contains(const RowIdentity& parent, std::string_view key) const;

private:
    struct Slot {
        std::size_t hash = 0;
        const RowIdentity* identity = nullptr;
    };

    std::vector<Slot> mSlots;
};
