#pragma once
// Shared by the store's tests: the preferences functions for one domain and scope in short form,
// and property-list files written and read with the codec alone.

#include "CFTestSupport.h"
#include "platform/prefstore/CFPreferences.h"

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// One domain in one scope: host false is (current user, any host), true (any user, current host).
// It holds no Core Foundation object, so a fixture may keep one past the live-object check.
class TestDomain {
public:
    explicit TestDomain(std::string name, bool host = false)
        : mName(std::move(name)), mHost(host) {}

    CFStringRef User() const { return mHost ? kCFPreferencesAnyUser : kCFPreferencesCurrentUser; }
    CFStringRef Host() const { return mHost ? kCFPreferencesCurrentHost : kCFPreferencesAnyHost; }
    // The name as a string; NUL inside stays.
    Owned<CFStringRef> Name() const {
        return Owned<CFStringRef>(CFStringCreateWithBytes(
            nullptr, reinterpret_cast<const UInt8*>(mName.data()),
            static_cast<CFIndex>(mName.size()), kCFStringEncodingUTF8, false));
    }

    void Set(const char* key, CFPropertyListRef value) const {
        CFPreferencesSetValue(str(key).get(), value, Name().get(), User(), Host());
    }
    Owned<CFPropertyListRef> Copy(const char* key) const {
        return Owned<CFPropertyListRef>(
            CFPreferencesCopyValue(str(key).get(), Name().get(), User(), Host()));
    }
    Owned<CFArrayRef> Keys() const {
        return Owned<CFArrayRef>(CFPreferencesCopyKeyList(Name().get(), User(), Host()));
    }
    bool Sync() const { return CFPreferencesSynchronize(Name().get(), User(), Host()) != 0; }
    // Why the last synchronise failed; "" when it did not.
    std::string Failure() const {
        const Owned<CFStringRef> why(
            _CFPreferencesCopySynchronizeFailure(Name().get(), User(), Host()));
        return why ? text(why.get()) : std::string();
    }

private:
    std::string mName;
    bool mHost;
};

inline std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline Owned<CFDictionaryRef> ReadPlistFile(const std::filesystem::path& file,
                                            CFPropertyListFormat* format = nullptr) {
    const std::string bytes = FileBytes(file);
    const Owned<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                             static_cast<CFIndex>(bytes.size())));
    return Owned<CFDictionaryRef>(static_cast<CFDictionaryRef>(
        CFPropertyListCreateWithData(nullptr, data.get(), 0, format, nullptr)));
}

inline void WritePlistFile(const std::filesystem::path& file, CFDictionaryRef values,
                           CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0) {
    const Owned<CFDataRef> data(CFPropertyListCreateData(nullptr, values, format, 0, nullptr));
    WriteBytes(file, std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                                 static_cast<size_t>(CFDataGetLength(data.get()))));
}

// A dictionary of string keys; the values are borrowed.
inline Owned<CFDictionaryRef>
Dict(std::initializer_list<std::pair<const char*, CFTypeRef>> entries) {
    const Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [key, value] : entries) {
        CFDictionarySetValue(dict.get(), str(key).get(), value);
    }
    return Owned<CFDictionaryRef>(CFDictionaryCreateCopy(nullptr, dict.get()));
}

// Whether a dictionary (read from a file, perhaps NULL) holds the key.
inline bool HasKey(CFDictionaryRef dict, const char* key) {
    return dict != nullptr && CFDictionaryContainsKey(dict, str(key).get());
}

inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> Texts(CFArrayRef array) {
    std::vector<std::string> out;
    for (CFIndex i = 0; array != nullptr && i < CFArrayGetCount(array); ++i) {
        out.push_back(text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    }
    return out;
}

#include "CFLiveObjects.h"
#include "TemporaryStoreRoot.h"

// Each test gets an empty root; the store's domains are dropped before the live-object count is
// checked.
class StoreTest : public CFLiveObjectsTest {
protected:
    void TearDown() override {
        _CFPreferencesResetForTests();
        CFLiveObjectsTest::TearDown();
    }

    TemporaryStoreRoot mRoot;
};
