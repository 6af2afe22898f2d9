#pragma once
// One domain of this process: its values in memory, read from the file the first time they are
// needed, and the keys this process changed since its last synchronise (pending keys).
//
// Set and remove change the values at once. Synchronise reads the file again, puts this process's
// pending keys on top (so keys that other processes wrote meanwhile survive) and writes the result
// in the file's own format; a domain left without keys loses its file. A file that exists but does
// not parse gives no values and is never written: synchronise fails until it parses again.
//
// A value that the store refuses takes back this process's unsynchronised changes of its key (a
// caller that rewrites a key removes it first) and makes the next synchronise fail, after it has
// written the other changes.

#include "platform/prefstore/DomainFile.h"
#include "platform/prefstore/DomainLocation.h"

#include "platform/cf/CFOwned.h"

namespace prefstore {

class Domain {
public:
    explicit Domain(DomainLocation location);

    // Retained for the caller; NULL when the key is absent.
    CFPropertyListRef CopyValue(CFStringRef key);
    // value must be an immutable property list that no one else changes; NULL removes the key.
    void Set(CFStringRef key, CFPropertyListRef value);
    // The value meant for the key was refused: the key goes back to its synchronised state.
    void Refuse(CFStringRef key);
    // The keys in the domain's order; NULL when it has none.
    CFArrayRef CopyKeyList();
    bool Synchronize();

private:
    void Load();
    // The values, copied into a mutable dictionary before their first change.
    CFMutableDictionaryRef MutableValues();
    // The file to replace: a link is followed, as long as its target lies inside the root.
    std::filesystem::path WriteTarget() const;
    void ApplyPending(CFMutableDictionaryRef values) const;
    // Writes the merged values over the file, or removes the file when none are left.
    static bool WriteMerged(const std::filesystem::path& file, const FileSnapshot& snapshot,
                            CFDictionaryRef merged);

    DomainLocation mLocation;
    bool mLoaded = false;
    // As read from the file (immutable, shared with no one) until the first change.
    cf::Owned<CFDictionaryRef> mValues;
    bool mValuesMutable = true;
    // Key to its new value, or to kCFNull for a removal.
    cf::Owned<CFMutableDictionaryRef> mPending;
    // Each pending key to its value before its first change, or to kCFNull when it had none.
    cf::Owned<CFMutableDictionaryRef> mOriginals;
    // A value was refused since the last synchronise.
    bool mRefused = false;
};

} // namespace prefstore
