/*
 * Keeps the entries in a vector, in order of first insertion, and a hash index from key to vector
 * position; look-ups go through the index, listings walk the vector. A removal leaves a dead slot
 * behind, so a position equals an ordinal index only after Compact. The index holds live keys
 * only, which is why its size is the count.
 */
#include "framework/Dictionary.h"

#include "framework/RuntimeException.h"

namespace framework {

// Entries go in through SetValue, so a repeated key keeps its first place and takes the last
// value. During construction this is Dictionary's own SetValue, even for a subclass.
Dictionary::Dictionary(std::initializer_list<Pair> entries) {
    for (const Pair& entry : entries) {
        SetValue(entry.Left(), entry.Right());
    }
}

int64_t Dictionary::Count() const {
    return static_cast<int64_t>(mIndex.size());
}

bool Dictionary::HasKey(const Variant& key) const {
    return mIndex.contains(key);
}

Variant Dictionary::Value(const Variant& key) const {
    const auto found = mIndex.find(key);
    if (found == mIndex.end()) {
        throw KeyNotFoundException();
    }
    return mEntries[found->second].value;
}

void Dictionary::SetValue(const Variant& key, const Variant& value) {
    const auto found = mIndex.find(key);
    if (found != mIndex.end()) {
        mEntries[found->second].value = value;
        return;
    }
    // The vector size, dead slots included, is the position the new entry is about to take, so
    // this must come before push_back.
    mIndex.emplace(key, mEntries.size());
    mEntries.push_back({key, value, true});
}

Variant Dictionary::Lookup(const Variant& key, const Variant& defaultValue) const {
    const auto found = mIndex.find(key);
    return found == mIndex.end() ? defaultValue : mEntries[found->second].value;
}

void Dictionary::Remove(const Variant& key) {
    const auto found = mIndex.find(key);
    if (found == mIndex.end()) {
        throw KeyNotFoundException();
    }
    Entry& entry = mEntries[found->second];
    // Clearing the slot releases the key and value now rather than at the next compaction.
    entry = Entry{{}, {}, false};
    mIndex.erase(found);
    ++mDead;
    // Compacting only once dead slots outnumber live ones spreads its cost over many removals: of
    // 4 entries, the third removal leaves 3 dead against 1 live and triggers it.
    if (mDead > mIndex.size()) {
        Compact();
    }
}

void Dictionary::RemoveAll() {
    mEntries.clear();
    mIndex.clear();
    mDead = 0;
}

void Dictionary::Compact() const {
    if (mDead == 0) {
        return;
    }
    std::erase_if(mEntries, [](const Entry& e) { return !e.live; });
    for (size_t i = 0; i < mEntries.size(); ++i) {
        // Every surviving key is already in the index, so this only corrects positions and adds
        // nothing.
        mIndex[mEntries[i].key] = i;
    }
    mDead = 0;
}

Variant Dictionary::Key(int64_t index) const {
    if (index < 0 || index >= Count()) {
        throw OutOfBoundsException();
    }
    // Closes the gaps so that index is also the position; with the first entry removed, index 0
    // would otherwise hit a dead slot.
    Compact();
    return mEntries[static_cast<size_t>(index)].key;
}

std::vector<Variant> Dictionary::Collect(Variant Entry::*field) const {
    std::vector<Variant> items;
    items.reserve(mIndex.size());
    for (const Entry& entry : mEntries) {
        if (entry.live) {
            items.push_back(entry.*field);
        }
    }
    return items;
}

std::vector<Variant> Dictionary::Keys() const {
    return Collect(&Entry::key);
}

std::vector<Variant> Dictionary::Values() const {
    return Collect(&Entry::value);
}

std::shared_ptr<Dictionary> Dictionary::Clone() const {
    auto copy = std::make_shared<Dictionary>();
    for (const Entry& entry : mEntries) {
        if (entry.live) {
            copy->SetValue(entry.key, entry.value);
        }
    }
    return copy;
}

} // namespace framework
