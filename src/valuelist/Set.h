#pragma once
// Sets of values held as the keys of a dictionary. Set compares its members as the framework's
// Dictionary compares keys (text ignoring case); CSSet compares text exactly (CSDictionary): Row
// and row are two members of a CSSet and one of a Set.

#include "framework/Dictionary.h"
#include "framework/RuntimeException.h"
#include "valuelist/CSDictionary.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

template <class Members> class BasicSet {
public:
    BasicSet() = default;
    BasicSet(std::initializer_list<framework::Variant> values) {
        for (const framework::Variant& value : values) {
            Add(value);
        }
    }
    // Every key of the dictionary (a CSDictionary's exact keys); nil raises NilObjectException.
    explicit BasicSet(const std::shared_ptr<const framework::Dictionary>& dictionary) {
        if (!dictionary) {
            throw framework::NilObjectException();
        }
        for (const framework::Variant& key : dictionary->Keys()) {
            Add(key);
        }
    }

    // Adding a member again changes nothing.
    void Add(const framework::Variant& value) { mDict->SetValue(value, true); }
    bool Contains(const framework::Variant& value) const { return mDict->HasKey(value); }
    // Does nothing for a value that is no member.
    void Remove(const framework::Variant& value) {
        if (mDict->HasKey(value)) {
            mDict->Remove(value);
        }
    }
    void Clear() { mDict->RemoveAll(); }
    std::int64_t Count() const { return mDict->Count(); }
    std::vector<framework::Variant> Items() const { return mDict->Keys(); }

private:
    std::shared_ptr<Members> mDict = std::make_shared<Members>();
};

using Set = BasicSet<framework::Dictionary>;
using CSSet = BasicSet<CSDictionary>;
