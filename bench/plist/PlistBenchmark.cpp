// Reading and writing property lists with the codec and with libplist, on the same documents:
// dictionaries of 10,000, 100,000 and 200,000 string entries and one 100 MB data value. Each
// timed step includes freeing what it made.

#include "platform/cf/CoreFoundation.h"
#include "platform/plist/OwnedCF.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

using plist::adopt;
using plist::OwnedCF;

constexpr std::int64_t kDataDocument = 0; // the argument that stands for the 100 MB data value
constexpr std::size_t kDataSize = 100 * 1000 * 1000;

OwnedCF makeDictionary(std::int64_t entries) {
    const OwnedCF dict = adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    for (std::int64_t i = 0; i < entries; ++i) {
        char key[32];
        char value[64];
        std::snprintf(key, sizeof key, "key.%08lld", static_cast<long long>(i));
        std::snprintf(value, sizeof value, "value number %lld of the benchmark",
                      static_cast<long long>(i));
        const OwnedCF k = adopt(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        const OwnedCF v = adopt(CFStringCreateWithCString(nullptr, value, kCFStringEncodingUTF8));
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.get())),
                             k.get(), v.get());
    }
    return adopt(CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(dict.get())));
}

OwnedCF makeData() {
    std::string bytes(kDataSize, '\0');
    std::mt19937_64 generator(7);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                              static_cast<CFIndex>(bytes.size())));
}

struct Document {
    OwnedCF value;
    std::string binary;
    std::string xml;
};

std::string serialise(CFTypeRef value, CFPropertyListFormat format) {
    const OwnedCF data = adopt(CFPropertyListCreateData(nullptr, value, format, 0, nullptr));
    const auto ref = static_cast<CFDataRef>(data.get());
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)),
                       static_cast<std::size_t>(CFDataGetLength(ref)));
}

// Made on first use and kept for the whole run, so every benchmark sees the same bytes.
const Document& document(std::int64_t entries) {
    static std::map<std::int64_t, Document> documents;
    auto found = documents.find(entries);
    if (found == documents.end()) {
        Document doc;
        doc.value = entries == kDataDocument ? makeData() : makeDictionary(entries);
        doc.binary = serialise(doc.value.get(), kCFPropertyListBinaryFormat_v1_0);
        doc.xml = serialise(doc.value.get(), kCFPropertyListXMLFormat_v1_0);
        found = documents.emplace(entries, std::move(doc)).first;
    }
    return found->second;
}

OwnedCF asData(const std::string& bytes) {
    return adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                              static_cast<CFIndex>(bytes.size())));
}

void label(benchmark::State& state) {
    state.SetLabel(state.range(0) == kDataDocument ? "100 MB data"
                                                   : std::to_string(state.range(0)) + " entries");
}

void readOurs(benchmark::State& state, bool binary) {
    const Document& doc = document(state.range(0));
    const OwnedCF input = asData(binary ? doc.binary : doc.xml);
    for (auto _ : state) {
        const OwnedCF value = adopt(CFPropertyListCreateWithData(
            nullptr, static_cast<CFDataRef>(input.get()), 0, nullptr, nullptr));
        if (!value) {
            state.SkipWithError("the codec did not read the document");
        }
    }
    label(state);
}

void readLibplist(benchmark::State& state, bool binary) {
    const Document& doc = document(state.range(0));
    const std::string& bytes = binary ? doc.binary : doc.xml;
    for (auto _ : state) {
        plist_t value = nullptr;
        if (binary) {
            plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &value);
        } else {
            plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &value);
        }
        if (value == nullptr) {
            state.SkipWithError("libplist did not read the document");
        }
        plist_free(value);
    }
    label(state);
}

void BM_ReadBinary_Vellumark(benchmark::State& state) {
    readOurs(state, true);
}
void BM_ReadBinary_Libplist(benchmark::State& state) {
    readLibplist(state, true);
}
void BM_ReadXml_Vellumark(benchmark::State& state) {
    readOurs(state, false);
}
void BM_ReadXml_Libplist(benchmark::State& state) {
    readLibplist(state, false);
}

void BM_WriteBinary_Vellumark(benchmark::State& state) {
    const Document& doc = document(state.range(0));
    for (auto _ : state) {
        const OwnedCF data = adopt(CFPropertyListCreateData(
            nullptr, doc.value.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
        benchmark::DoNotOptimize(data.get());
    }
    label(state);
}

void BM_WriteBinary_Libplist(benchmark::State& state) {
    const Document& doc = document(state.range(0));
    plist_t value = nullptr;
    plist_from_bin(doc.binary.data(), static_cast<std::uint32_t>(doc.binary.size()), &value);
    for (auto _ : state) {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(value, &bytes, &length);
        benchmark::DoNotOptimize(bytes);
        plist_to_bin_free(bytes);
    }
    plist_free(value);
    label(state);
}

void BM_DeepCopyImmutable_Vellumark(benchmark::State& state) {
    const Document& doc = document(state.range(0));
    const OwnedCF input = asData(doc.binary);
    const OwnedCF read = adopt(CFPropertyListCreateWithData(
        nullptr, static_cast<CFDataRef>(input.get()), 0, nullptr, nullptr));
    for (auto _ : state) {
        const OwnedCF copy =
            adopt(CFPropertyListCreateDeepCopy(nullptr, read.get(), kCFPropertyListImmutable));
        benchmark::DoNotOptimize(copy.get());
    }
    label(state);
}

void documents(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10000)->Arg(100000)->Arg(200000)->Arg(kDataDocument);
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadBinary_Vellumark)->Apply(documents);
BENCHMARK(BM_ReadBinary_Libplist)->Apply(documents);
BENCHMARK(BM_ReadXml_Vellumark)->Apply(documents);
BENCHMARK(BM_ReadXml_Libplist)->Apply(documents);
BENCHMARK(BM_WriteBinary_Vellumark)->Apply(documents);
BENCHMARK(BM_WriteBinary_Libplist)->Apply(documents);
BENCHMARK(BM_DeepCopyImmutable_Vellumark)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
