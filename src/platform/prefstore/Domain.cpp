#include "platform/prefstore/Domain.h"

#include "platform/prefstore/DomainFile.h"
#include "platform/prefstore/FolderLock.h"
#include "platform/prefstore/StoreLayout.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

#include <system_error>
#include <utility>
#include <vector>

namespace prefstore {

namespace {

cf::Owned<CFMutableDictionaryRef> EmptyDictionary() {
    return cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

cf::Owned<CFMutableDictionaryRef> MutableCopy(CFDictionaryRef values) {
    if (values == nullptr) {
        return EmptyDictionary();
    }
    return cf::Owned<CFMutableDictionaryRef>(CFDictionaryCreateMutableCopy(nullptr, 0, values));
}

// The values of a file as the domain keeps them until its first change: shared, not copied.
cf::Owned<CFDictionaryRef> ValuesOf(const FileSnapshot& snapshot) {
    if (snapshot.values) {
        return snapshot.values;
    }
    return cf::Owned<CFDictionaryRef>(EmptyDictionary().release());
}

} // namespace

Domain::Domain(DomainLocation location)
    : mLocation(std::move(location)), mValues(EmptyDictionary().release()),
      mOriginals(EmptyDictionary()), mNoOriginal(CFDataCreate(nullptr, nullptr, 0)) {}

void Domain::Load() {
    if (mLoaded) {
        return;
    }
    mLoaded = true;
    const FileSnapshot snapshot = DomainFile::Read(mLocation.Resolve());
    Remember(snapshot);
    mValues = ValuesOf(snapshot);
    mValuesMutable = false;
}

const std::string& Domain::ReadProblem() {
    Load();
    return mReadProblem;
}

void Domain::Remember(const FileSnapshot& snapshot) {
    const bool gaveValues = snapshot.state == FileSnapshot::State::Parsed ||
                            snapshot.state == FileSnapshot::State::Missing;
    mReadProblem = gaveValues ? std::string() : snapshot.problem;
    mKnown.reset();
    if (gaveValues) {
        mKnown = KnownFile{snapshot.state, snapshot.format, snapshot.mode, snapshot.signature};
        ++mReadsTakenIn;
    }
}

std::uint64_t Domain::CatchUp() {
    Load();
    // A domain replaced as a whole writes exactly its values, whatever the file holds.
    if (mExact) {
        return mReadsTakenIn;
    }
    const FileSnapshot snapshot = ReadIfChanged(mLocation.Resolve());
    if (snapshot.state != FileSnapshot::State::Parsed &&
        snapshot.state != FileSnapshot::State::Missing) {
        return mReadsTakenIn; // unchanged, or the next synchronise says why
    }
    Remember(snapshot);
    cf::Owned<CFMutableDictionaryRef> merged = MutableCopy(snapshot.values.get());
    ApplyPending(merged.get());
    mValues = cf::Owned<CFDictionaryRef>(merged.release());
    mValuesMutable = true;
    return mReadsTakenIn;
}

FileSnapshot Domain::ReadIfChanged(const std::filesystem::path& file) {
    if (!mKnown) {
        return DomainFile::Read(file);
    }
    FileSnapshot snapshot = DomainFile::ReadIfChanged(file, mKnown->signature);
    if (snapshot.state == FileSnapshot::State::Unchanged) {
        // What the look confirmed: the status now, and whether its times tell from here on.
        mKnown->signature = snapshot.signature;
        mKnown->mode = snapshot.mode;
    }
    return snapshot;
}

CFMutableDictionaryRef Domain::MutableValues() {
    if (!mValuesMutable) {
        cf::Owned<CFMutableDictionaryRef> copy = MutableCopy(mValues.get());
        mValues = cf::Owned<CFDictionaryRef>(copy.release());
        mValuesMutable = true;
    }
    return const_cast<CFMutableDictionaryRef>(mValues.get());
}

CFPropertyListRef Domain::CopyValue(CFStringRef key) {
    Load();
    const void* value = CFDictionaryGetValue(mValues.get(), key);
    return value == nullptr ? nullptr : CFRetain(value);
}

void Domain::Set(CFStringRef key, CFPropertyListRef value) {
    Load();
    // A caller's mutable key could change under the dictionary.
    const cf::Owned<CFStringRef> ownKey(CFStringCreateCopy(nullptr, key));
    // The value before the first change since the last synchronise; a later change keeps it (an
    // add does nothing to a key present), in one look at the record.
    const void* original = CFDictionaryGetValue(mValues.get(), ownKey.get());
    CFDictionaryAddValue(mOriginals.get(), ownKey.get(),
                         original != nullptr ? original : mNoOriginal.get());
    if (value == nullptr) {
        CFDictionaryRemoveValue(MutableValues(), ownKey.get());
    } else {
        CFDictionarySetValue(MutableValues(), ownKey.get(), value);
    }
}

void Domain::ReserveChanges(CFIndex sets, CFIndex removals) {
    Load();
    const auto reserve = [](CFMutableDictionaryRef record, CFIndex more) {
        if (more > 0) {
            _CFDictionaryReserve(record, CFDictionaryGetCount(record) + more);
        }
    };
    if (sets > 0) {
        reserve(MutableValues(), sets);
    }
    reserve(mOriginals.get(), sets + removals);
}

void Domain::PrefetchSet(CFStringRef key, bool entry) const {
    for (CFDictionaryRef table : {mValues.get(), static_cast<CFDictionaryRef>(mOriginals.get())}) {
        _CFDictionaryPrefetch(table, key, entry);
    }
}

void Domain::Refuse(CFStringRef key, std::string reason) {
    Load();
    mRefusal = std::move(reason);
    const void* original = CFDictionaryGetValue(mOriginals.get(), key);
    if (original == nullptr) {
        return; // not changed since the last synchronise
    }
    if (original == mNoOriginal.get()) {
        CFDictionaryRemoveValue(MutableValues(), key);
    } else {
        CFDictionarySetValue(MutableValues(), key, original);
    }
    CFDictionaryRemoveValue(mOriginals.get(), key);
}

CFArrayRef Domain::CopyKeyList() {
    Load();
    const CFIndex count = CFDictionaryGetCount(mValues.get());
    if (count == 0) {
        return nullptr;
    }
    std::vector<const void*> keys(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(mValues.get(), keys.data(), nullptr);
    return CFArrayCreate(nullptr, keys.data(), count, &kCFTypeArrayCallBacks);
}

void Domain::Differences(CFDictionaryRef values, std::vector<CFStringRef>& differing,
                         std::vector<CFStringRef>& missing) {
    Load();
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(values)));
    std::vector<const void*> wanted(keys.size());
    CFDictionaryGetKeysAndValues(values, keys.data(), wanted.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        const void* current = CFDictionaryGetValue(mValues.get(), keys[i]);
        if (current == nullptr || !_CFPropertyListEqualExactly(current, wanted[i])) {
            differing.push_back(static_cast<CFStringRef>(keys[i]));
        }
    }
    keys.resize(static_cast<size_t>(CFDictionaryGetCount(mValues.get())));
    CFDictionaryGetKeysAndValues(mValues.get(), keys.data(), nullptr);
    for (const void* key : keys) {
        if (!CFDictionaryContainsKey(values, key)) {
            missing.push_back(static_cast<CFStringRef>(key));
        }
    }
}

CFDictionaryRef Domain::CopyValues() {
    Load();
    // The file's dictionary is never changed in place (MutableValues copies it first), so the
    // caller may hold it; a dictionary changed since then is copied, its values shared.
    if (!mValuesMutable) {
        return static_cast<CFDictionaryRef>(CFRetain(mValues.get()));
    }
    return CFDictionaryCreateCopy(nullptr, mValues.get());
}

std::optional<std::filesystem::path> Domain::WriteTarget(std::string& failure) const {
    const std::filesystem::path file = mLocation.Resolve();
    // Checked again here: the folders may have changed since the name was first resolved.
    if (mLocation.insideRootOnly && !StoreLayout::IsInsideRoot(file)) {
        failure = "the file " + file.string() + " lies outside the store root";
        return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) {
        return file;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    if (error || !StoreLayout::IsInsideRoot(target)) {
        failure = "the file " + file.string() + " is a link to " +
                  (error ? std::string("a place that cannot be found") : target.string()) +
                  ", outside the store root";
        return std::nullopt;
    }
    return target;
}

void Domain::ApplyPending(CFMutableDictionaryRef values) const {
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(mOriginals.get())));
    CFDictionaryGetKeysAndValues(mOriginals.get(), keys.data(), nullptr);
    for (const void* key : keys) {
        // A changed key holds its new value in the domain's values; one missing there was removed.
        if (const void* now = CFDictionaryGetValue(mValues.get(), key)) {
            CFDictionarySetValue(values, key, now);
        } else {
            CFDictionaryRemoveValue(values, key);
        }
    }
}

void Domain::ForgetChanges() {
    mOriginals = EmptyDictionary();
}

std::optional<std::string> Domain::WriteMerged(const std::filesystem::path& file,
                                               const FileSnapshot& snapshot,
                                               CFDictionaryRef merged) {
    mKnown.reset(); // whatever happens, the file is to be read again unless it is known below
    if (CFDictionaryGetCount(merged) > 0) {
        WrittenFile written;
        std::optional<std::string> failure =
            DomainFile::Write(file, merged, snapshot.format, snapshot.mode, &written);
        if (!failure) {
            mKnown = KnownFile{FileSnapshot::State::Parsed, written.format,
                               snapshot.mode.value_or(DomainFile::kNewFileMode), written.signature};
        }
        return failure;
    }
    // A domain whose last key went has no file, as if it had never been written.
    std::optional<std::string> failure;
    if (snapshot.state != FileSnapshot::State::Missing) {
        failure = DomainFile::Remove(file);
    }
    if (!failure) {
        mKnown = KnownFile{};
    }
    return failure;
}

bool Domain::Fail(std::string why) {
    mFailure = std::move(why);
    return false;
}

bool Domain::Synchronize() {
    Load();
    mFailure.clear();
    // A refused value is reported once, by this synchronise.
    const std::string refusal = std::exchange(mRefusal, {});
    std::string failure;
    const std::optional<std::filesystem::path> target = WriteTarget(failure);
    if (!target) {
        return Fail(failure);
    }
    const std::filesystem::path& file = *target;
    const std::filesystem::path folder = file.parent_path();
    const bool writing = mExact || CFDictionaryGetCount(mOriginals.get()) > 0;
    if (writing) {
        if (const std::optional<std::string> missing = StoreLayout::MakeFolder(folder)) {
            return Fail(*missing);
        }
    }
    const FolderLock lock(folder);
    if (writing && !lock.Held()) {
        return Fail("the folder " + folder.string() + " cannot be locked for writing");
    }
    // A file that stands as the domain last read or wrote it holds the domain's values with this
    // process's changes taken back: it need not be parsed again.
    FileSnapshot snapshot = ReadIfChanged(file);
    const bool unchanged = snapshot.state == FileSnapshot::State::Unchanged;
    if (unchanged) {
        snapshot.state = mKnown->state;
        snapshot.format = mKnown->format;
        snapshot.mode = mKnown->mode;
    } else {
        Remember(snapshot);
    }
    if (snapshot.state == FileSnapshot::State::Unparseable) {
        return Fail("the file " + file.string() + " is damaged: " + snapshot.problem);
    }
    if (snapshot.state == FileSnapshot::State::Unreadable) {
        return Fail("the file " + file.string() + " cannot be read: " + snapshot.problem);
    }
    if (!writing) {
        if (!unchanged) {
            mValues = ValuesOf(snapshot);
            mValuesMutable = false;
        }
        return refusal.empty() || Fail(refusal);
    }
    DomainFile::SweepAbandonedWrites(folder);
    // Replaced as a whole: the file gets exactly the domain's values. Otherwise this process's
    // changes go on top of what others stored; on an unchanged file, that is what the domain
    // holds already.
    // The domain's own values are written as they lie: a copy of a large domain would touch
    // every key and value twice more.
    const bool whole = mExact || unchanged;
    cf::Owned<CFMutableDictionaryRef> merged;
    if (!whole) {
        merged = MutableCopy(snapshot.values.get());
        ApplyPending(merged.get());
    }
    if (const std::optional<std::string> written =
            WriteMerged(file, snapshot, whole ? mValues.get() : merged.get())) {
        return Fail("the file " + file.string() + " cannot be written: " + *written);
    }
    ForgetChanges();
    mExact = false;
    if (!whole) {
        mValues = cf::Owned<CFDictionaryRef>(merged.release());
        mValuesMutable = true;
    }
    return refusal.empty() || Fail(refusal);
}

} // namespace prefstore
