/*
 * Stores each entry as a key and value pair in an array that the underlying dictionary holds per
 * case-folded key. Methods fetch that array, find the exact key in it and change it in place;
 * nothing is stored back, so the array must stay shared with the dictionary. Removing the last
 * pair removes the group, so no empty group remains.
 */
#include "valuelist/CSDictionary.h"

#include "framework/RuntimeException.h"

using framework::Variant;
using framework::VariantArray;

// A later pair with the same exact key replaces the earlier value.
CSDictionary::CSDictionary(const std::vector<std::shared_ptr<framework::Pair>>& pairs) {
    for (const auto& pair : pairs) {
        if (!pair) {
            throw framework::NilObjectException();
        }
        SetValue(pair->Left(), pair->Right());
    }
}

std::shared_ptr<VariantArray> CSDictionary::Group(const Variant& key) const {
    // The base class is named in such calls because the plain name would reach this class's
    // override, and HasKey would call Group again without end.
    if (!Dictionary::HasKey(key)) {
        return nullptr;
    }
    return Dictionary::Value(key).ArrayValue();
}

std::int64_t CSDictionary::Find(const VariantArray& group, const Variant& key) {
    const std::string text = key.StringValue();
    // Steps over the keys from the last pair back: with six elements, 4, 2, 0. The index is signed
    // so that it can drop below zero and end the loop.
    for (auto i = static_cast<std::int64_t>(group.size()) - 2; i >= 0; i -= 2) {
        if (group[static_cast<std::size_t>(i)].StringValue() == text) {
            return i;
        }
    }
    return -1;
}

std::int64_t CSDictionary::Count() const {
    std::int64_t count = 0;
    for (const Variant& group : Dictionary::Values()) {
        count += static_cast<std::int64_t>(group.ArrayValue()->size() / 2);
    }
    return count;
}

bool CSDictionary::HasKey(const Variant& key) const {
    const auto group = Group(key);
    return group && Find(*group, key) >= 0;
}

Variant CSDictionary::Value(const Variant& key) const {
    // A missing group fails in the underlying dictionary's own read.
    const auto group = Dictionary::Value(key).ArrayValue();
    const std::int64_t found = Find(*group, key);
    // The group may exist for another spelling only, which still counts as not found.
    if (found < 0) {
        throw framework::KeyNotFoundException();
    }
    return (*group)[static_cast<std::size_t>(found) + 1];
}

void CSDictionary::SetValue(const Variant& key, const Variant& value) {
    const auto group = Group(key);
    if (!group) {
        // The first spelling starts the group: setting Key to 1 and then key to 2 gives Key, 1,
        // key, 2.
        Dictionary::SetValue(key, Variant(VariantArray{key, value}));
        return;
    }
    const std::int64_t found = Find(*group, key);
    // Only the value changes, so the entry keeps its place in the listing order.
    if (found >= 0) {
        (*group)[static_cast<std::size_t>(found) + 1] = value;
        return;
    }
    group->push_back(key);
    group->push_back(value);
}

Variant CSDictionary::Lookup(const Variant& key, const Variant& defaultValue) const {
    const auto group = Group(key);
    const std::int64_t found = group ? Find(*group, key) : -1;
    return found < 0 ? defaultValue : (*group)[static_cast<std::size_t>(found) + 1];
}

void CSDictionary::Remove(const Variant& key) {
    const auto group = Group(key);
    const std::int64_t found = group ? Find(*group, key) : -1;
    if (found < 0) {
        return;
    }
    // The dictionary may know the group by a spelling removed earlier; as it folds case, this key
    // still reaches it.
    if (group->size() == 2) {
        Dictionary::Remove(key);
        return;
    }
    // Key and value go together, or the later pairs would shift and values be read as keys.
    group->erase(group->begin() + found, group->begin() + found + 2);
}

// Keys and Values share this walk, so equal positions belong to the same entry. Groups A, 1, a, 2
// and B, 3 give the keys B, a, A and the values 3, 2, 1.
std::vector<Variant> CSDictionary::Collect(bool keys) const {
    std::vector<Variant> items;
    const std::vector<Variant> groups = Dictionary::Values();
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        const VariantArray& entries = *group->ArrayValue();
        for (auto i = static_cast<std::int64_t>(entries.size()) - 2; i >= 0; i -= 2) {
            items.push_back(entries[static_cast<std::size_t>(i) + (keys ? 0 : 1)]);
        }
    }
    return items;
}

Variant CSDictionary::Key(std::int64_t index) const {
    if (index < 0) {
        return {};
    }
    // The whole list is built at each call, so a loop over all entries is cheaper with one call of
    // Keys.
    const std::vector<Variant> keys = Keys();
    return index < static_cast<std::int64_t>(keys.size()) ? keys[static_cast<std::size_t>(index)]
                                                          : Variant();
}

std::vector<Variant> CSDictionary::Keys() const {
    return Collect(true);
}

std::vector<Variant> CSDictionary::Values() const {
    return Collect(false);
}
