// Reading and writing property lists with the codec and with libplist, on the same documents:
// dictionaries of 10,000, 100,000 and 200,000 entries of every type (as a large domain holds
// them: mostly texts and numbers, some dates, data and small containers) and one 100 MB data
// value. Each timed step includes freeing what it made. Each figure names its yardstick in its
// label ("vs: ..."), which scripts/bench.sh prints beside it as a ratio:
//   - the codec's XML and binary writing against libplist's;
//   - the codec's binary reading against libplist's and against a floor: one pass over the
//     file's objects making one allocation for each, the least any reader of it does;
//   - the binary writing of many 1,000-byte data values that differ only in their middle against
//     that of values that differ in their first bytes (equal data is written once, so the writer
//     looks each one up: similar values must cost no more to tell apart).

#include "platform/cf/CoreFoundation.h"
#include "platform/plist/OwnedCF.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using plist::adopt;
using plist::OwnedCF;

constexpr std::int64_t kDataDocument = 0; // the argument that stands for the 100 MB data value
constexpr std::size_t kDataSize = 100 * 1000 * 1000;

OwnedCF text(const std::string& utf8) {
    return adopt(CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8));
}

OwnedCF integer(std::int64_t value) {
    return adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

OwnedCF real(double value) {
    return adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value));
}

// The value of entry i: half of them texts and numbers, the rest spread over the other types.
OwnedCF entryValue(std::int64_t i) {
    const std::string number = std::to_string(i);
    switch (i % 8) {
    case 0:
    case 1:
        return text("value number " + number + " of the benchmark");
    case 2:
        return integer(i * 7919 - 1000000);
    case 3:
        return real(static_cast<double>(i) * 0.37 + 0.001);
    case 4:
        return plist::retain(i % 16 == 4 ? kCFBooleanTrue : kCFBooleanFalse);
    case 5:
        return adopt(CFDateCreate(nullptr, 600000000.0 + static_cast<double>(i) * 61.0));
    case 6: {
        const std::string bytes = "data " + number + " of the benchmark";
        return adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size())));
    }
    default: {
        const OwnedCF name = text("item " + number);
        const OwnedCF count = integer(i);
        const void* keys[] = {CFSTR("name"), CFSTR("count")};
        const void* values[] = {name.get(), count.get()};
        return adopt(CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks));
    }
    }
}

OwnedCF makeDictionary(std::int64_t entries) {
    const OwnedCF dict = adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    for (std::int64_t i = 0; i < entries; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "key.%08lld", static_cast<long long>(i));
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.get())),
                             text(key).get(), entryValue(i).get());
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

// What the document is, and the yardsticks of the figure ("vs: BM_A, BM_B", each at the same
// argument), which scripts/bench.sh puts beside it.
void label(benchmark::State& state, const std::string& yardsticks = {}) {
    std::string text = state.range(0) == kDataDocument
                           ? "100 MB data"
                           : std::to_string(state.range(0)) + " entries";
    if (!yardsticks.empty()) {
        text += "; vs: " + yardsticks;
    }
    state.SetLabel(text);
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
    label(state, binary ? "BM_ReadBinary_Floor, BM_ReadBinary_Libplist" : "BM_ReadXml_Libplist");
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

void writeOurs(benchmark::State& state, CFPropertyListFormat format) {
    const Document& doc = document(state.range(0));
    for (auto _ : state) {
        const OwnedCF data =
            adopt(CFPropertyListCreateData(nullptr, doc.value.get(), format, 0, nullptr));
        if (!data) {
            state.SkipWithError("the codec did not write the document");
        }
        benchmark::DoNotOptimize(data.get());
    }
    label(state, format == kCFPropertyListXMLFormat_v1_0 ? "BM_WriteXml_Libplist"
                                                         : "BM_WriteBinary_Libplist");
}

void writeLibplist(benchmark::State& state, bool binary) {
    const Document& doc = document(state.range(0));
    plist_t value = nullptr;
    plist_from_bin(doc.binary.data(), static_cast<std::uint32_t>(doc.binary.size()), &value);
    for (auto _ : state) {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        if (binary) {
            plist_to_bin(value, &bytes, &length);
        } else {
            plist_to_xml(value, &bytes, &length);
        }
        benchmark::DoNotOptimize(bytes);
        if (binary) {
            plist_to_bin_free(bytes);
        } else {
            plist_to_xml_free(bytes);
        }
    }
    plist_free(value);
    label(state);
}

void BM_WriteBinary_Vellumark(benchmark::State& state) {
    writeOurs(state, kCFPropertyListBinaryFormat_v1_0);
}
void BM_WriteBinary_Libplist(benchmark::State& state) {
    writeLibplist(state, true);
}
void BM_WriteXml_Vellumark(benchmark::State& state) {
    writeOurs(state, kCFPropertyListXMLFormat_v1_0);
}
void BM_WriteXml_Libplist(benchmark::State& state) {
    writeLibplist(state, false);
}

// The big-endian unsigned number of width bytes at bytes.
std::uint64_t bigEndian(const std::uint8_t* bytes, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The bytes an object's marker at bytes[offset] is followed by, and where they start.
std::pair<std::size_t, std::size_t> objectPayload(const std::string& file, std::size_t offset,
                                                  unsigned ref_size) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    const unsigned marker = bytes[offset];
    const unsigned type = marker >> 4;
    const unsigned info = marker & 0xF;
    std::size_t start = offset + 1;
    if (type == 0x0) {
        return {start, 0};
    }
    if (type == 0x1 || type == 0x2) {
        return {start, std::size_t{1} << info};
    }
    if (type == 0x3) {
        return {start, 8};
    }
    std::size_t count = info;
    if (info == 0xF) {
        const unsigned width = 1U << (bytes[start] & 0xF);
        count = bigEndian(bytes + start + 1, width);
        start += 1 + width;
    }
    const std::size_t unit = type == 0x6   ? 2
                             : type == 0xA ? ref_size
                             : type == 0xD ? 2 * ref_size
                                           : 1;
    return {start, count * unit};
}

// The floor of reading a binary document: one pass over its objects through the offset table,
// one allocation per object holding a copy of its bytes, all freed at the end.
void BM_ReadBinary_Floor(benchmark::State& state) {
    const std::string& file = document(state.range(0)).binary;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::uint8_t* trailer = bytes + file.size() - 32;
    const unsigned offset_size = trailer[6];
    const unsigned ref_size = trailer[7];
    const std::size_t count = bigEndian(trailer + 8, 8);
    const std::size_t table = bigEndian(trailer + 24, 8);
    std::vector<void*> objects(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t offset = bigEndian(bytes + table + i * offset_size, offset_size);
            const auto [start, size] = objectPayload(file, offset, ref_size);
            void* object = std::malloc(32 + size);
            std::memcpy(static_cast<char*>(object) + 32, bytes + start, size);
            objects[i] = object;
        }
        benchmark::DoNotOptimize(objects.data());
        for (void* object : objects) {
            std::free(object);
        }
    }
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

// A dictionary of count data values of 1,000 bytes, alike but for eight bytes that hold the
// entry's number: at the start of each value, or in its middle.
OwnedCF makeDataValues(std::int64_t count, std::size_t differing_at) {
    const OwnedCF dict = adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    std::string bytes(1000, 'd');
    for (std::int64_t i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "key.%08lld", static_cast<long long>(i));
        std::memcpy(bytes.data() + differing_at, &i, sizeof i);
        const OwnedCF value = asData(bytes);
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.get())),
                             text(key).get(), value.get());
    }
    return dict;
}

void writeDataValues(benchmark::State& state, std::size_t differing_at) {
    const OwnedCF value = makeDataValues(state.range(0), differing_at);
    for (auto _ : state) {
        const OwnedCF data = adopt(CFPropertyListCreateData(
            nullptr, value.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
        if (!data) {
            state.SkipWithError("the codec did not write the document");
        }
        benchmark::DoNotOptimize(data.get());
    }
}

void BM_WriteBinary_DistinctData(benchmark::State& state) {
    writeDataValues(state, 0);
    state.SetLabel(std::to_string(state.range(0)) + " data values differing at byte 0");
}

void BM_WriteBinary_SimilarData(benchmark::State& state) {
    writeDataValues(state, 500);
    state.SetLabel(std::to_string(state.range(0)) +
                   " data values differing in the middle; vs: BM_WriteBinary_DistinctData");
}

// Medians of five repetitions after a warm-up, each repetition long enough to run even the
// largest document several times: no figure is one cold iteration.
void documents(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10000)->Arg(100000)->Arg(200000)->Arg(kDataDocument);
    benchmark->Unit(benchmark::kMillisecond);
    benchmark->MinWarmUpTime(0.5)->MinTime(1.0)->Repetitions(5)->DisplayAggregatesOnly(true);
}

BENCHMARK(BM_ReadBinary_Vellumark)->Apply(documents);
BENCHMARK(BM_ReadBinary_Libplist)->Apply(documents);
BENCHMARK(BM_ReadBinary_Floor)->Apply(documents);
BENCHMARK(BM_ReadXml_Vellumark)->Apply(documents);
BENCHMARK(BM_ReadXml_Libplist)->Apply(documents);
BENCHMARK(BM_WriteBinary_Vellumark)->Apply(documents);
// libplist takes seconds for the larger documents (its writer grows faster than linearly): one
// run of each is yardstick enough.
BENCHMARK(BM_WriteBinary_Libplist)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(kDataDocument)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_WriteXml_Vellumark)->Apply(documents);
BENCHMARK(BM_WriteXml_Libplist)->Apply(documents);
BENCHMARK(BM_DeepCopyImmutable_Vellumark)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinary_DistinctData)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinary_SimilarData)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
