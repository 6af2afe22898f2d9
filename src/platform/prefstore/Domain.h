#pragma once
// One domain of this process: its values in memory, read from the file the first time they are
// needed, and the keys this process changed since its last synchronise (pending keys).
//
// Set and remove change the values at once. Synchronise reads the file again, puts this process's
// pending keys on top (so keys that other processes wrote meanwhile survive) and writes the result
// in the file's own format (XML that cannot carry the values becomes binary); a domain left without
// keys loses its file. A file that exists but does not parse gives no values and is never written:
// synchronise fails until it parses again.
//
// A value that the store refuses takes back this process's unsynchronised changes of its key (a
// caller that rewrites a key removes it first) and makes the next synchronise fail, after it has
// written the other changes. A failed synchronise says why (Failure).
//
// Writing sweeps the folder of what interrupted writes left behind, under the folder's lock.

#include "platform/prefstore/DomainFile.h"
#include "platform/prefstore/DomainLocation.h"

#include "platform/cf/CFOwned.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prefstore {

class Domain {
public:
    explicit Domain(DomainLocation location);

    // Retained for the caller; NULL when the key is absent.
    CFPropertyListRef CopyValue(CFStringRef key);
    // value must be an immutable property list that no one else changes; NULL removes the key.
    void Set(CFStringRef key, CFPropertyListRef value);
    // Makes room in the values and the record of changes for so many keys more set and removed:
    // many changes at once grow no table on the way.
    void ReserveChanges(CFIndex sets, CFIndex removals);
    // Starts fetching from memory what a Set of the key will look at (in two stages: entry false
    // first, true some keys later), so that setting many keys goes at the speed of memory rather
    // than of its latency.
    void PrefetchSet(CFStringRef key, bool entry) const;
    // The value meant for the key was refused (reason says why): the key goes back to its
    // synchronised state.
    void Refuse(CFStringRef key, std::string reason);
    // The keys in the domain's order; NULL when it has none.
    CFArrayRef CopyKeyList();
    // Against the entries of values: the keys whose value differs from the domain's (exactly, so
    // an integer differs from a real) or that the domain lacks, and the domain's keys that values
    // lacks.
    void Differences(CFDictionaryRef values, std::vector<CFStringRef>& differing,
                     std::vector<CFStringRef>& missing);
    // The next successful synchronise makes the file hold exactly the domain's values, also
    // removing keys that other processes wrote meanwhile (the domain was replaced as a whole).
    void WriteExactlyAtNextSynchronize() { mExact = true; }
    // Every key with its value, retained for the caller: an immutable dictionary, empty when the
    // domain has no keys. Its values are the domain's own immutable values, shared.
    CFDictionaryRef CopyValues();
    bool Synchronize();
    // Takes in what others wrote to the file since this process last read or wrote it, when it
    // changed (DomainFile::ReadIfChanged: one status otherwise, or a hash of its bytes while its
    // times cannot tell), with this process's unsynchronised changes on top. Answers how many times
    // the domain has taken in the file's values, here or at a synchronise: the same count, no
    // outside change came in between.
    std::uint64_t CatchUp();
    // Why the last synchronise failed, in one line; empty when it succeeded.
    const std::string& Failure() const { return mFailure; }
    // Why the file gave no values when it was last read (it exists but cannot be read or
    // parsed); empty when it was read or there is none. Reads it if the domain has not yet.
    const std::string& ReadProblem();

private:
    void Load();
    // The values, copied into a mutable dictionary before their first change.
    CFMutableDictionaryRef MutableValues();
    // The file to replace: a link is followed, as long as its target lies inside the root.
    // Nothing (and failure says why) when the file may not be written.
    std::optional<std::filesystem::path> WriteTarget(std::string& failure) const;
    void ApplyPending(CFMutableDictionaryRef values) const;
    void ForgetChanges();
    // What the domain knows of its file as its values last came from it or went to it. While the
    // file holds the bytes of the signature, it holds exactly those values, and a synchronise
    // parses nothing (and reads nothing while its times tell).
    struct KnownFile {
        FileSnapshot::State state = FileSnapshot::State::Missing; // parsed or missing
        CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
        std::optional<mode_t> mode;
        std::optional<FileSignature> signature; // none for a missing file
    };
    // Notes what a read found (and counts it as taken in); a file that gave no values is read
    // again next time.
    void Remember(const FileSnapshot& snapshot);
    // The file (the link's target for a link) as it is now; Unchanged when it stands as the
    // domain last knew it, and then what is known of it is brought up to date.
    FileSnapshot ReadIfChanged(const std::filesystem::path& file);
    // Writes the merged values over the file, or removes the file when none are left, and notes
    // what the file is then; nothing when that worked, else why not.
    std::optional<std::string> WriteMerged(const std::filesystem::path& file,
                                           const FileSnapshot& snapshot, CFDictionaryRef merged);
    bool Fail(std::string why);

    DomainLocation mLocation;
    bool mLoaded = false;
    // As read from the file (immutable; CopyValues shares it) until the first change.
    cf::Owned<CFDictionaryRef> mValues;
    bool mValuesMutable = true;
    // The changes since the last synchronise: each changed key to its value before its first
    // change, or to mNoOriginal when it had none. Its value now is the one in mValues, and one
    // missing there was removed: one record per change, where a large change touches every key.
    cf::Owned<CFMutableDictionaryRef> mOriginals;
    // An object of this domain's own, equal to no value.
    cf::Owned<CFDataRef> mNoOriginal;
    // Why a value was refused since the last synchronise; empty when none was.
    std::string mRefusal;
    bool mExact = false;
    std::string mFailure;
    std::optional<KnownFile> mKnown;
    std::uint64_t mReadsTakenIn = 0;
    std::string mReadProblem;
};

} // namespace prefstore
