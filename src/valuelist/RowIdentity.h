#pragma once
// The identity of a row of a list whose state is kept across rebuilds: the sequence of its keys
// from the top level down, compared exactly (letter case counts, and a key that holds a TAB is
// one key). The empty sequence names no row.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

using RowIdentity = std::vector<std::string>;

struct RowIdentityHash {
    std::size_t operator()(const RowIdentity& identity) const {
        std::size_t hash = identity.size();
        for (const std::string& key : identity) {
            hash = hash * 1000003u ^ std::hash<std::string>{}(key);
        }
        return hash;
    }
};

using RowIdentitySet = std::unordered_set<RowIdentity, RowIdentityHash>;
