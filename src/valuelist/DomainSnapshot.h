#pragma once
// An undo step's picture of a whole loaded domain: what an immutable deep copy of it would hold,
// made so that the steps of a long session share what did not change. The first picture holds
// every top-level entry; each later one holds only the entries that changed since the picture
// before it (and the keys that went), and refers to that picture for the rest. Containers are
// immutable copies; leaves are the loaded domain's own immutable values, shared.
//
// An undo step knows the places that its own change wrote (StepKeys): undo and redo put back
// those places alone, so that every other entry, and every other place inside the entries it
// wrote, stays as the store holds it, whoever wrote it.
//
// SnapshotMaker takes the pictures of one domain, from the domain's journal of changed keys.

#include "corefoundation/CFDictionary.h"
#include "domains/KeyChain.h"
#include "domains/PrefsRoot.h"
#include "framework/Object.h"
#include "platform/cf/CFOwned.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // The entries of these keys that the picture holds, without putting the whole picture
    // together (values shared).
    std::shared_ptr<CoreFoundation::CFDictionary>
    Entries(const std::vector<std::string>& keys) const;
    // The value the picture holds at a place, not retained; nullptr when the place is not in it.
    CFTypeRef ValueAt(const KeyChain& place) const;
    // The same for many places, in their order.
    std::vector<CFTypeRef> ValuesAt(const std::vector<KeyChain>& places) const;
    // The same, each with its place and, where the picture speaks of its top-level key, that
    // key's string as the picture holds it (lent).
    std::vector<PrefsRoot::PlacedValue> PlacedValuesAt(const std::vector<KeyChain>& places) const;
    // How many pictures this one stands on, itself included.
    std::int64_t Depth() const;
    // The entries this picture holds itself: every entry of a first picture, the changed ones of
    // a later one.
    std::int64_t OwnCount() const;

private:
    // The value of a top-level key in the newest picture that speaks of it; nullptr where that
    // one says it went, or none speaks of it.
    CFTypeRef topAt(CFStringRef key) const;
    // The same, the key found by its text; sets key to the picture's string of it where a
    // picture speaks of it.
    CFTypeRef topAtText(const std::string& rootKey, CFStringRef& key) const;

    std::shared_ptr<DomainSnapshot> mBefore;
    cf::Owned<CFDictionaryRef> mValues;
    // The keys that went, each to kCFBooleanTrue.
    cf::Owned<CFDictionaryRef> mRemoved;
};

// The places that one undo step's own change wrote (set, removed or renamed entries, arrays whose
// elements moved): what its undo and redo put back. Places that the domain took in from outside
// while the step was made are not among them. Filled in by SnapshotMaker when the step ends, at
// the next picture, which is also the first one the step left behind.
class StepKeys : public framework::Object {
public:
    // The top-level keys of the places, each once.
    const std::vector<std::string>& Keys() const { return mKeys; }
    // No place lies inside another one.
    const std::vector<KeyChain>& Places() const { return mPlaces; }
    // The domain as the step, or its last undo or redo, left it.
    const std::shared_ptr<DomainSnapshot>& Left() const { return mLeft; }

private:
    friend class SnapshotMaker;
    std::vector<std::string> mKeys;
    std::vector<KeyChain> mPlaces;
    std::shared_ptr<DomainSnapshot> mLeft;
};

// One side of an undo step: the domain's picture there, and the step's keys (shared by both
// sides).
class StepSnapshot : public framework::Object {
public:
    StepSnapshot(std::shared_ptr<DomainSnapshot> picture, std::shared_ptr<StepKeys> step)
        : mPicture(std::move(picture)), mStep(std::move(step)) {}

    const std::shared_ptr<DomainSnapshot>& Picture() const { return mPicture; }
    const std::shared_ptr<StepKeys>& Step() const { return mStep; }

private:
    std::shared_ptr<DomainSnapshot> mPicture;
    std::shared_ptr<StepKeys> mStep;
};

class SnapshotMaker {
public:
    // The picture of the domain now: the last one again when nothing changed since, else a new
    // picture on top of it holding the changed top-level entries. Ends the step begun last: its
    // keys are those that changes wrote since its picture.
    std::shared_ptr<DomainSnapshot> Take(PrefsRoot& root);
    // Begins a step, right after its picture was taken.
    std::shared_ptr<StepKeys> Begin();
    // Ends the step begun last, as soon as its change is written (Take).
    void End(PrefsRoot& root) { Take(root); }
    // Why the step's places cannot be put back into the domain as it holds them now, the place
    // named; empty when they can. Another program may have removed a place's container or given
    // it another kind, or moved an array's elements, so that an index on the way names an element
    // that no longer holds what the step left there.
    std::string Refusal(const PrefsRoot& root, const StepKeys& step) const;
    // Undo and redo: puts the step's places back into the domain as the picture holds them and
    // leaves everything else as it is. The next picture stands on the result.
    void Restore(PrefsRoot& root, const DomainSnapshot& picture, StepKeys& step);
    // The domain was put back into this picture as a whole: the next picture stands on it.
    void Restored(std::shared_ptr<DomainSnapshot> snapshot) { mLast = std::move(snapshot); }
    void Forget();

private:
    // The picture of the domain now, from the changes since the last one.
    std::shared_ptr<DomainSnapshot> Picture(PrefsRoot& root, const PrefsRoot::Changes& changes);

    std::shared_ptr<DomainSnapshot> mLast;
    std::shared_ptr<StepKeys> mOpen;
};
