#pragma once
// The identity of one row of a domain's value list: the chain of keys from the top level of the
// loaded domain (PrefsRoot) down to the row's entry, and a weak reference to that domain. It holds
// no value: every read walks the chain from the domain again, so it sees the current contents.
//
// Key path: the chain's components joined by a TAB (a dictionary key as it is, an array index in
// decimal digits); the domain root has the empty path, a top-level entry its key alone. Keys are
// not escaped, so a key holding a TAB gives a path that does not split back; KeyTexts is the
// identity that never mixes two rows up.
//
// A framework object, so that a list row's tag can hold it.

#include "corefoundation/CFType.h"
#include "framework/Object.h"
#include "framework/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PrefsRoot;

class RowInfo : public framework::Object {
public:
    // The domain root's row (empty chain).
    explicit RowInfo(const std::shared_ptr<PrefsRoot>& root);
    // A child row: the parent's chain and then key (a String for a dictionary entry, an integer
    // for an array element). The parent is not changed.
    RowInfo(const RowInfo& parent, framework::Variant key);
    // A row by its whole chain of keys, from the top level down.
    RowInfo(const std::shared_ptr<PrefsRoot>& root, std::vector<framework::Variant> keys);

    static std::string keySeparator() { return "\t"; }
    // Rebuilds a row from a key path against a loaded domain. nil when the path does not lead
    // through existing containers; the last entry need not exist. An index below 0 on the way
    // raises framework::OutOfBoundsException.
    static std::shared_ptr<RowInfo> FromKeyPath(const std::string& path,
                                                const std::shared_ptr<PrefsRoot>& root);

    std::string KeyPath() const;
    // Every key as text, from the top level down: the row's identity, compared exactly. Made on
    // first use and kept until the row is renamed.
    const std::vector<std::string>& KeyTexts() const;
    // When the last key equals oldKey ignoring case, it becomes newKey. The root row has no key
    // (framework::OutOfBoundsException).
    void Rename(const std::string& oldKey, const std::string& newKey);
    // The key path of a sibling whose last key is key.
    std::string ContainerPathPlus(const framework::Variant& key) const;
    // True for a top-level entry (exactly one key).
    bool IsRootItem() const { return mKeys.size() == 1; }
    // The key path of the row's container; "" for the root row and top-level rows.
    std::string ContainerKeyPath() const;

    // The first key as text; "" for the root row.
    std::string RootKey() const;
    // The last key as it was given (String or number); nil for the root row.
    framework::Variant Key() const;
    // The last key as text; "" for the root row.
    std::string TopKey() const;

    // The value that holds the row's entry, and the row's value: the very objects inside the loaded
    // domain, as mutable wrappers. The walk raises framework::OutOfBoundsException for an index
    // outside an array, framework::IllegalCastException for a step through a value that is no
    // container, and framework::NilObjectException for a step past a missing entry or from a
    // domain that no longer exists. A missing last entry answers nil.
    std::shared_ptr<CoreFoundation::CFType> Container() const { return valueFromKeys(-1); }
    std::shared_ptr<CoreFoundation::CFType> Value() const { return valueFromKeys(0); }

    // Set by the value list: the row's value is a dictionary or an array.
    bool IsContainer = false;
    // Set by the value list: the row or one of its ancestors matched the filter.
    bool IsMatched = false;

private:
    // The walk over the keys up to (the last key's index + offset).
    std::shared_ptr<CoreFoundation::CFType> valueFromKeys(std::int64_t offset) const;
    static std::string Joined(const std::vector<framework::Variant>& keys, std::size_t count);

    std::vector<framework::Variant> mKeys;
    mutable std::vector<std::string> mKeyTexts;
    mutable bool mKeyTextsMade = false;
    std::weak_ptr<PrefsRoot> mRoot;
};
