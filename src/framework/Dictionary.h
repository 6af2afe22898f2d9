#pragma once
// The framework's dictionary: values by key, keys of any kind compared as Variant compares them
// (text ignoring case, numbers by value, objects by identity). Keys keep the order in which they
// were first added; setting an existing key (in any spelling) replaces its value and keeps its
// first spelling.
//
// A Dictionary is an object (held through std::shared_ptr, shared by every Variant that holds it).
// Its operations are virtual so that a subclass can compare keys by its own rule.

#include "framework/Object.h"
#include "framework/Pair.h"
#include "framework/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace framework {

class Dictionary : public Object {
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<Pair> entries);
    ~Dictionary() override = default;

    virtual int64_t Count() const;
    virtual bool HasKey(const Variant& key) const;
    // The value of the key; KeyNotFoundException when there is none.
    virtual Variant Value(const Variant& key) const;
    virtual void SetValue(const Variant& key, const Variant& value);
    // The value of the key, or the default when there is none.
    virtual Variant Lookup(const Variant& key, const Variant& defaultValue) const;
    // KeyNotFoundException when there is no such key.
    virtual void Remove(const Variant& key);
    virtual void RemoveAll();
    // The key at index (0 to Count() - 1) of Keys(); OutOfBoundsException outside.
    virtual Variant Key(int64_t index) const;
    virtual std::vector<Variant> Keys() const;
    // In the order of Keys().
    virtual std::vector<Variant> Values() const;

    // A new dictionary with the same entries (the values themselves are shared, not copied).
    std::shared_ptr<Dictionary> Clone() const;

private:
    struct Entry {
        Variant key;
        Variant value;
        bool live = true;
    };
    void Compact() const;
    std::vector<Variant> Collect(Variant Entry::*field) const;

    // Entries in order; removed ones stay as dead entries until the next compaction, so that a
    // removal does not move every later entry.
    mutable std::vector<Entry> mEntries;
    mutable std::unordered_map<Variant, size_t, Variant::Hasher> mIndex;
    mutable size_t mDead = 0;
};

} // namespace framework
