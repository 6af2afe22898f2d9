#include "platform/prefstore/Domain.h"

#include "platform/prefstore/DomainFile.h"
#include "platform/prefstore/FolderLock.h"
#include "platform/prefstore/StoreLayout.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFDictionary.h"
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
      mPending(EmptyDictionary()), mOriginals(EmptyDictionary()) {}

void Domain::Load() {
    if (mLoaded) {
        return;
    }
    mLoaded = true;
    mValues = ValuesOf(DomainFile::Read(mLocation.Resolve()));
    mValuesMutable = false;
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
    if (!CFDictionaryContainsKey(mOriginals.get(), ownKey.get())) {
        const void* original = CFDictionaryGetValue(mValues.get(), ownKey.get());
        CFDictionarySetValue(mOriginals.get(), ownKey.get(), original ? original : kCFNull);
    }
    if (value == nullptr) {
        CFDictionaryRemoveValue(MutableValues(), ownKey.get());
        CFDictionarySetValue(mPending.get(), ownKey.get(), kCFNull);
    } else {
        CFDictionarySetValue(MutableValues(), ownKey.get(), value);
        CFDictionarySetValue(mPending.get(), ownKey.get(), value);
    }
}

void Domain::Refuse(CFStringRef key) {
    Load();
    mRefused = true;
    const void* original = CFDictionaryGetValue(mOriginals.get(), key);
    if (original == nullptr) {
        return; // not changed since the last synchronise
    }
    if (original == kCFNull) {
        CFDictionaryRemoveValue(MutableValues(), key);
    } else {
        CFDictionarySetValue(MutableValues(), key, original);
    }
    CFDictionaryRemoveValue(mPending.get(), key);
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

std::filesystem::path Domain::WriteTarget() const {
    const std::filesystem::path file = mLocation.Resolve();
    // Checked again here: the folders may have changed since the name was first resolved.
    if (mLocation.insideRootOnly && !StoreLayout::IsInsideRoot(file)) {
        return {};
    }
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) {
        return file;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    return !error && StoreLayout::IsInsideRoot(target) ? target : std::filesystem::path();
}

void Domain::ApplyPending(CFMutableDictionaryRef values) const {
    const CFIndex count = CFDictionaryGetCount(mPending.get());
    std::vector<const void*> keys(static_cast<size_t>(count));
    std::vector<const void*> changes(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(mPending.get(), keys.data(), changes.data());
    for (CFIndex i = 0; i < count; ++i) {
        if (changes[i] == kCFNull) {
            CFDictionaryRemoveValue(values, keys[i]);
        } else {
            CFDictionarySetValue(values, keys[i], changes[i]);
        }
    }
}

bool Domain::WriteMerged(const std::filesystem::path& file, const FileSnapshot& snapshot,
                         CFDictionaryRef merged) {
    if (CFDictionaryGetCount(merged) > 0) {
        return DomainFile::Write(file, merged, snapshot.format, snapshot.mode);
    }
    // A domain whose last key went has no file, as if it had never been written.
    return snapshot.state == FileSnapshot::State::Missing || DomainFile::Remove(file);
}

bool Domain::Synchronize() {
    Load();
    // A refused value is reported once, by this synchronise.
    const bool refused = std::exchange(mRefused, false);
    const std::filesystem::path file = WriteTarget();
    if (file.empty()) {
        return false;
    }
    const bool writing = CFDictionaryGetCount(mPending.get()) > 0;
    const FolderLock lock(file.parent_path(), writing);
    if (writing && !lock.Held()) {
        return false;
    }
    const FileSnapshot snapshot = DomainFile::Read(file);
    if (snapshot.state != FileSnapshot::State::Parsed &&
        snapshot.state != FileSnapshot::State::Missing) {
        return false;
    }
    if (!writing) {
        mValues = ValuesOf(snapshot);
        mValuesMutable = false;
        return !refused;
    }
    cf::Owned<CFMutableDictionaryRef> merged = MutableCopy(snapshot.values.get());
    ApplyPending(merged.get());
    if (!WriteMerged(file, snapshot, merged.get())) {
        return false;
    }
    mPending = EmptyDictionary();
    mOriginals = EmptyDictionary();
    mValues = cf::Owned<CFDictionaryRef>(merged.release());
    mValuesMutable = true;
    return !refused;
}

} // namespace prefstore
