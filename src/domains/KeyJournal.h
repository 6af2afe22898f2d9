#pragma once
// The top-level keys that changes wrote, in the order written, taken each once. A change of many
// entries adds every one of them, so adding a key is an append, with neither compares nor (for a
// short key) an allocation; the repeats go when the keys are taken, in one pass over them.

#include <cstddef>
#include <string>
#include <vector>

class KeyJournal {
public:
    // A key added right after itself (every entry of a paste into one dictionary) is kept once
    // at once.
    void Add(const std::string& key) {
        if (mKeys.empty() || mKeys.back() != key) {
            mKeys.push_back(key);
        }
    }
    void Add(std::vector<std::string> keys);
    // Room for count keys more, before a change of many entries adds them.
    void Reserve(std::size_t count) { mKeys.reserve(mKeys.size() + count); }
    bool Empty() const { return mKeys.empty(); }
    // Each key once, in the order it was first added; the journal is left empty.
    std::vector<std::string> Take();

private:
    std::vector<std::string> mKeys;
};
