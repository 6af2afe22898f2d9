// The deep copy of a large dictionary of strings against reading the same dictionary from its
// binary form: the copy should cost well under twice the read.
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times two ways of getting a second copy of one dictionary of strings: a deep copy in memory, and
// a parse of its binary property list. Both benchmarks build their input here before their timed
// loops, with the same count, so their times can be compared directly.
cf::Owned<CFDictionaryRef> dictionaryOfStrings(int count) {
    const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (int i = 0; i < count; ++i) {
        const std::string key = "key." + std::to_string(i);
        // For i = 3 the entry is "key.3" with "value number 21", so no two entries share a key or
        // a value.
        const std::string value = "value number " + std::to_string(i * 7);
        const cf::Owned<CFStringRef> k(
            CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
        const cf::Owned<CFStringRef> v(
            CFStringCreateWithCString(nullptr, value.c_str(), kCFStringEncodingUTF8));
        // The kCFType callbacks make the dictionary retain both strings, so they outlive this
        // pass's k and v.
        CFDictionarySetValue(dict.get(), k.get(), v.get());
    }
    return cf::Owned<CFDictionaryRef>(CFDictionaryCreateCopy(nullptr, dict.get()));
}

void DeepCopy(benchmark::State& state) {
    const auto dict = dictionaryOfStrings(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The second benchmark argument is passed as the mutability option, so each registered
        // pair times a different kind of copy.
        const cf::Owned<CFPropertyListRef> copy(
            CFPropertyListCreateDeepCopy(nullptr, dict.get(), state.range(1)));
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(DeepCopy)->Args({100000, 0})->Args({100000, 2})->Unit(benchmark::kMillisecond);

void BinaryRead(benchmark::State& state) {
    const auto dict = dictionaryOfStrings(static_cast<int>(state.range(0)));
    // Written once, ahead of the loop, so that only parsing is timed.
    const cf::Owned<CFDataRef> data(CFPropertyListCreateData(
        nullptr, dict.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    for (auto _ : state) {
        const cf::Owned<CFPropertyListRef> read(
            CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
        benchmark::DoNotOptimize(read.get());
    }
}
BENCHMARK(BinaryRead)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
