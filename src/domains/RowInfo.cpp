/*
 * Addresses one entry of a loaded preference domain by its chain of keys from the top level down,
 * and looks the value up afresh each time it is asked for. A chain mixes two sorts of key, numbers
 * that lead through arrays and texts that lead through dictionaries, and valueFromKeys picks the
 * container kind by that sort alone. The domain is held weakly, so a row can outlive it. Path
 * texts are joined from the same keys, and FromKeyPath turns such a text back into a row by
 * walking the loaded values.
 */
#include "domains/RowInfo.h"

#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFString.h"
#include "domains/PrefsRoot.h"
#include "domains/TabFields.h"
#include "framework/TextCase.h"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFDictionary;
using CoreFoundation::CFType;
using CoreFoundation::kMutableContainersAndLeaves;

// The key of one level as FromKeyPath keeps it: an index below an array, the text otherwise.
framework::Variant KeyFor(const std::shared_ptr<CFType>& current, const std::string& part) {
    // The container decides, not the look of the text: "2" becomes the number 2 below an array but
    // stays the text "2" below a dictionary.
    if (std::dynamic_pointer_cast<CFArray>(current)) {
        return framework::Variant(part).Int64Value();
    }
    return part;
}

bool IsIndex(const framework::Variant& key) {
    return key.GetKind() == framework::Variant::Kind::Int32 ||
           key.GetKind() == framework::Variant::Kind::Int64;
}

} // namespace

RowInfo::RowInfo(const std::shared_ptr<PrefsRoot>& root) : mRoot(root) {}

RowInfo::RowInfo(const std::shared_ptr<PrefsRoot>& root, std::vector<framework::Variant> keys)
    : mKeys(std::move(keys)), mRoot(root) {}

RowInfo::RowInfo(const RowInfo& parent, framework::Variant key)
    : mKeys(parent.mKeys), mRoot(parent.mRoot) {
    // The parent's cached key texts are not copied, so KeyTexts builds the longer list on first
    // use.
    mKeys.push_back(std::move(key));
}

std::shared_ptr<RowInfo> RowInfo::FromKeyPath(const std::string& path,
                                              const std::shared_ptr<PrefsRoot>& root) {
    std::vector<std::string> parts = SplitAtTabs(path);
    // Copied, because pop_back destroys the element.
    const std::string last = parts.back();
    parts.pop_back();

    auto row = std::make_shared<RowInfo>(root);
    std::shared_ptr<CFType> current = root;
    for (const std::string& part : parts) {
        row->mKeys.push_back(KeyFor(current, part));
        if (const auto dictionary = std::dynamic_pointer_cast<CFDictionary>(current)) {
            const auto key = CoreFoundation::MakeCFString(part);
            if (!dictionary->HasKey(key)) {
                return nullptr;
            }
            current = dictionary->CFValue(key, kMutableContainersAndLeaves);
        } else if (const auto array = std::dynamic_pointer_cast<CFArray>(current)) {
            const std::int64_t index = row->mKeys.back().Int64Value();
            if (index >= array->Count()) {
                return nullptr;
            }
            current = CoreFoundation::CFValue(*array, index, kMutableContainersAndLeaves);
        } else {
            return nullptr;
        }
    }
    // The last key is not looked up, so a path may name an entry that does not exist; a missing
    // step before it gives nullptr.
    row->mKeys.push_back(KeyFor(current, last));
    return row;
}

// Joins the first count keys, which must not exceed the number of keys; a count of 0 gives an
// empty path.
std::string RowInfo::Joined(const std::vector<framework::Variant>& keys, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            path += keySeparator();
        }
        path += keys[i].StringValue();
    }
    return path;
}

std::string RowInfo::KeyPath() const {
    return Joined(mKeys, mKeys.size());
}

// Built on first call and kept until Rename clears the flag; the next call then refills the same
// vector, changing what earlier references see.
const std::vector<std::string>& RowInfo::KeyTexts() const {
    if (!mKeyTextsMade) {
        mKeyTexts.clear();
        mKeyTexts.reserve(mKeys.size());
        for (const framework::Variant& key : mKeys) {
            mKeyTexts.push_back(key.StringValue());
        }
        mKeyTextsMade = true;
    }
    return mKeyTexts;
}

// Changes only this row's last key, not the domain. A last key that differs from oldKey by more
// than case is left alone without an error.
void RowInfo::Rename(const std::string& oldKey, const std::string& newKey) {
    if (mKeys.empty()) {
        throw framework::OutOfBoundsException();
    }
    if (framework::EqualsIgnoringCase(mKeys.back().StringValue(), oldKey)) {
        mKeys.back() = newKey;
        mKeyTextsMade = false;
    }
}

// The path of a sibling: keys A, B with C give A, C. An empty row gives the key alone.
std::string RowInfo::ContainerPathPlus(const framework::Variant& key) const {
    std::vector<framework::Variant> keys(mKeys.begin(), mKeys.end() - (mKeys.empty() ? 0 : 1));
    keys.push_back(key);
    return Joined(keys, keys.size());
}

std::string RowInfo::ContainerKeyPath() const {
    // The test for empty keeps the unsigned size from wrapping below 0.
    return Joined(mKeys, mKeys.empty() ? 0 : mKeys.size() - 1);
}

std::string RowInfo::RootKey() const {
    return mKeys.empty() ? std::string() : mKeys.front().StringValue();
}

framework::Variant RowInfo::Key() const {
    return mKeys.empty() ? framework::Variant() : mKeys.back();
}

std::string RowInfo::TopKey() const {
    return mKeys.empty() ? std::string() : mKeys.back().StringValue();
}

// Offset 0 gives the row's value and -1 its container: three keys with -1 take two steps. It must
// not be positive, or the loop would read past the keys.
std::shared_ptr<CFType> RowInfo::valueFromKeys(std::int64_t offset) const {
    std::shared_ptr<CFType> current = mRoot.lock();
    const auto steps = static_cast<std::int64_t>(mKeys.size()) + offset;
    for (std::int64_t i = 0; i < steps; ++i) {
        const framework::Variant& key = mKeys[static_cast<std::size_t>(i)];
        // Checked before each step only, so a nil result of the last step is returned, while a
        // vanished domain or a nil value on the way throws.
        if (!current) {
            throw framework::NilObjectException();
        }
        // An index leads only through an array and a key only through a dictionary: another
        // program may have given a container on the way the other kind.
        if (IsIndex(key)) {
            current = CoreFoundation::CFValue(*framework::Cast<CFArray>(current), key.Int64Value(),
                                              kMutableContainersAndLeaves);
            continue;
        }
        current = framework::Cast<CFDictionary>(current)->CFValue(
            CoreFoundation::MakeCFString(key.StringValue()), kMutableContainersAndLeaves);
    }
    return current;
}
