#pragma once
// What benchmarks on files of the store share: a temporary store root for the run, and the codec's
// read of a file's bytes (their yardstick).

#include "framework/StoreRoot.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

inline std::filesystem::path UserPreferences(const std::filesystem::path& root) {
    return root / "Users" / framework::StoreRoot::LoginName() / "Library" / "Preferences";
}

// A new empty folder that becomes the store's root (VELLUMARK_ROOT), with the user's preferences
// folder made; the caller removes it.
inline std::filesystem::path MakeStoreRoot(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    setenv("VELLUMARK_ROOT", pattern.c_str(), 1);
    std::filesystem::create_directories(UserPreferences(pattern));
    return pattern;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value as a binary property list, as the store writes domains.
inline std::string BinaryBytes(CFPropertyListRef value) {
    const cf::Owned<CFDataRef> data(
        CFPropertyListCreateData(nullptr, value, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                       static_cast<std::size_t>(CFDataGetLength(data.get())));
}

// Each iteration parses the bytes with the codec.
inline void ParseEachIteration(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        const cf::Owned<CFDataRef> data(CFDataCreate(nullptr,
                                                     reinterpret_cast<const UInt8*>(bytes.data()),
                                                     static_cast<CFIndex>(bytes.size())));
        const cf::Owned<CFPropertyListRef> value(
            CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
        benchmark::DoNotOptimize(value.get());
    }
}

} // namespace bench
