#pragma once
// A dictionary whose text keys compare exactly: Key and key are two entries. It stands on the
// framework's Dictionary (which folds case): each entry of the underlying dictionary is a group of
// the keys that are equal ignoring case, held as one array laid out key, value, key, value, ...
// Within a group keys compare by their text form, byte for byte.
//
// Keys and Values list the groups from the underlying dictionary's last to its first, and within a
// group the most recently added entry first; Key(i) follows the same order.

#include "framework/Dictionary.h"
#include "framework/Pair.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSDictionary : public framework::Dictionary {
public:
    CSDictionary() = default;
    // Stores each pair's Left under its Right, first to last. A null pair raises
    // NilObjectException; the pairs before it stay stored.
    explicit CSDictionary(const std::vector<std::shared_ptr<framework::Pair>>& pairs);

    std::int64_t Count() const override;
    bool HasKey(const framework::Variant& key) const override;
    // KeyNotFoundException when there is no entry with that exact key.
    framework::Variant Value(const framework::Variant& key) const override;
    void SetValue(const framework::Variant& key, const framework::Variant& value) override;
    framework::Variant Lookup(const framework::Variant& key,
                              const framework::Variant& defaultValue) const override;
    // Does nothing when there is no such entry.
    void Remove(const framework::Variant& key) override;
    // nil outside 0 to Count() - 1.
    framework::Variant Key(std::int64_t index) const override;
    std::vector<framework::Variant> Keys() const override;
    std::vector<framework::Variant> Values() const override;

private:
    // The group of key, nullptr when there is none.
    std::shared_ptr<framework::VariantArray> Group(const framework::Variant& key) const;
    // The position of key's entry in its group, -1 when there is none.
    static std::int64_t Find(const framework::VariantArray& group, const framework::Variant& key);
    std::vector<framework::Variant> Collect(bool keys) const;
};
