#pragma once
// An undo step's picture of a whole loaded domain: what an immutable deep copy of it would hold,
// made so that the steps of a long session share what did not change. The first picture holds
// every top-level entry; each later one holds only the entries that changed since the picture
// before it (and the keys that went), and refers to that picture for the rest. Containers are
// immutable copies; leaves are the loaded domain's own immutable values, shared.
//
// SnapshotMaker takes the pictures of one domain, from the domain's journal of changed keys.

#include "corefoundation/CFDictionary.h"
#include "framework/Object.h"
#include "platform/cf/CFOwned.h"

#include <cstdint>
#include <memory>
#include <vector>

class PrefsRoot;

class DomainSnapshot : public framework::Object {
public:
    // values must be immutable; removed keys are strings.
    DomainSnapshot(std::shared_ptr<DomainSnapshot> before, cf::Owned<CFDictionaryRef> values,
                   std::vector<cf::Owned<CFStringRef>> removed);
    ~DomainSnapshot() override;
    DomainSnapshot(const DomainSnapshot&) = delete;
    DomainSnapshot& operator=(const DomainSnapshot&) = delete;

    // The whole picture as one dictionary (made anew at every call; its values are shared).
    cf::Owned<CFMutableDictionaryRef> Entries() const;
    std::shared_ptr<CoreFoundation::CFDictionary> Dictionary() const;
    // How many pictures this one stands on, itself included.
    std::int64_t Depth() const;
    // The entries this picture holds itself: every entry of a first picture, the changed ones of
    // a later one.
    std::int64_t OwnCount() const;

private:
    std::shared_ptr<DomainSnapshot> mBefore;
    cf::Owned<CFDictionaryRef> mValues;
    std::vector<cf::Owned<CFStringRef>> mRemoved;
};

class SnapshotMaker {
public:
    // The picture of the domain now: the last one again when nothing changed since, else a new
    // picture on top of it holding the changed top-level entries.
    std::shared_ptr<DomainSnapshot> Take(PrefsRoot& root);
    // The domain was put back into this picture: the next picture stands on it.
    void Restored(std::shared_ptr<DomainSnapshot> snapshot) { mLast = std::move(snapshot); }
    void Forget() { mLast.reset(); }

private:
    std::shared_ptr<DomainSnapshot> mLast;
};
