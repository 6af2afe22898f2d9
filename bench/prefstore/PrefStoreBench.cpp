// The store against the codec alone, on the same files under a temporary root:
//   - opening a domain of 100,000 entries and reading every key, beside reading and parsing the
//     file with the codec and visiting every value;
//   - setting one key and synchronising (the file is read again, merged and written atomically),
//     beside the codec reading the file and writing it back;
//   - `defaults domains` over a root with 5,000 domains, beside the codec reading those 5,000
//     files;
//   - `defaults read` of a domain of 200,000 entries (one read of its file, then its text),
//     beside the codec reading the file;
//   - synchronising that domain while its file stays as it was, beside the codec reading the
//     file: where the file's times tell (which reads nothing), and where they cannot (which reads
//     and hashes its bytes, and parses nothing).
// Figures name their yardsticks in their labels ("vs: ..."); scripts/bench.sh prints the ratios.

#include "DefaultsCommand.h"

#include "framework/StoreRoot.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/prefstore/CFPreferences.h"
#include "platform/prefstore/FileClock.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cf::Owned;

constexpr int kLargeDomainEntries = 100000;
// The labels of the huge-domain benchmarks spell this count out as text, so a change here has to
// be made in those strings too.
constexpr int kHugeDomainEntries = 200000;
constexpr int kDomainCount = 5000;
constexpr const char* kLargeDomain = "com.example.Large";
constexpr const char* kHugeDomain = "com.example.Huge";

// A file that cannot be opened gives an empty string, with no error raised here.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed before the function returns and a
// following read sees the whole file. Truncating lets the same path be written again on every
// pass, as CodecReadAndWriteFile does.
void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

Owned<CFStringRef> Text(const std::string& text) {
    return Owned<CFStringRef>(
        CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

std::string Serialise(CFPropertyListRef value) {
    const Owned<CFDataRef> data(
        CFPropertyListCreateData(nullptr, value, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    // The bytes are copied out because data releases its buffer when the function returns.
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                       static_cast<size_t>(CFDataGetLength(data.get())));
}

// CFDataCreate copies the bytes first, so each codec figure that goes through here includes that
// copy as well as the parse. Options of 0 ask for immutable containers. Bytes that are no property
// list give a null result.
Owned<CFPropertyListRef> Parse(const std::string& bytes) {
    const Owned<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                             static_cast<CFIndex>(bytes.size())));
    return Owned<CFPropertyListRef>(
        CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
}

// A temporary root holding one large domain and many small ones, for the whole run.
class BenchRoot {
public:
    BenchRoot() {
        std::string pattern = (fs::temp_directory_path() / "vm-bench-store-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's, so the string has to be writable and
        // afterwards holds the path of the new directory. Without a root there is nothing to
        // measure, hence the abort.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        mRoot = pattern;
        // The second root lies inside the first, so a single remove_all clears both. It has its
        // own Users folder, which keeps the two big domains out of the folder that holds the small
        // ones.
        mManyRoot = mRoot / "Many";
        UseLargeDomainRoot();
        WriteLargeDomain(LargeFile(), kLargeDomainEntries);
        WriteLargeDomain(HugeFile(), kHugeDomainEntries);
        WriteSmallDomains();
    }
    ~BenchRoot() {
        // The overload taking an error code reports a failed removal instead of throwing; an
        // exception leaving a destructor would end the process.
        std::error_code error;
        fs::remove_all(mRoot, error);
    }

    // The store reads the root from the environment at every call.
    void UseLargeDomainRoot() const { setenv("VELLUMARK_ROOT", mRoot.c_str(), 1); }
    // The variable belongs to the whole process and keeps its value until the next call, so each
    // benchmark that goes through the store picks its root before its loop rather than relying on
    // the one that ran before it.
    void UseManyDomainsRoot() const { setenv("VELLUMARK_ROOT", mManyRoot.c_str(), 1); }

    // WriteSmallDomains builds the same layout under mManyRoot by hand, so the two paths must
    // change together.
    fs::path Preferences() const {
        return mRoot / "Users" / framework::StoreRoot::LoginName() / "Library" / "Preferences";
    }
    fs::path LargeFile() const { return Preferences() / (std::string(kLargeDomain) + ".plist"); }
    fs::path HugeFile() const { return Preferences() / (std::string(kHugeDomain) + ".plist"); }
    const std::vector<fs::path>& SmallFiles() const { return mSmallFiles; }

private:
    // Entry 42 gets the key key.00000042 and the text "value number 42 of the benchmark". Eight
    // digits keep every key the same length, and both buffers have room to spare for the counts
    // used here.
    static void WriteLargeDomain(const fs::path& file, int entries) {
        const Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        for (int i = 0; i < entries; ++i) {
            char key[32];
            char value[64];
            std::snprintf(key, sizeof key, "key.%08d", i);
            std::snprintf(value, sizeof value, "value number %d of the benchmark", i);
            // The dictionary's callbacks retain the key and the value, so both temporaries may let
            // go at the end of this statement.
            CFDictionarySetValue(dict.get(), Text(key).get(), Text(value).get());
        }
        WriteFile(file, Serialise(dict.get()));
    }

    void WriteSmallDomains() {
        const Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(dict.get(), CFSTR("key"), CFSTR("value"));
        // Serialised once: all the small files hold the same bytes and differ only in name.
        const std::string bytes = Serialise(dict.get());
        const fs::path folder =
            mManyRoot / "Users" / framework::StoreRoot::LoginName() / "Library" / "Preferences";
        for (int i = 0; i < kDomainCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "com.example.domain%05d.plist", i);
            mSmallFiles.push_back(folder / name);
            WriteFile(mSmallFiles.back(), bytes);
        }
    }

    fs::path mRoot;
    fs::path mManyRoot;
    std::vector<fs::path> mSmallFiles;
};

// Built on the first call and removed at normal program exit. Each benchmark calls this before its
// timed loop, so writing the thousands of files is never part of a figure.
BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

void StoreOpenAndReadEveryKey(benchmark::State& state) {
    Root().UseLargeDomainRoot();
    const Owned<CFStringRef> domain = Text(kLargeDomain);
    for (auto _ : state) {
        _CFPreferencesResetForTests(); // the next read opens the domain from its file
        // The array owns its keys and the loop only borrows them, so it must outlive the reads
        // below. The values come from a Copy function and are released one by one, inside the
        // timing.
        const Owned<CFArrayRef> keys(CFPreferencesCopyKeyList(
            domain.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
        for (CFIndex i = 0; i < CFArrayGetCount(keys.get()); ++i) {
            const Owned<CFPropertyListRef> value(CFPreferencesCopyValue(
                static_cast<CFStringRef>(CFArrayGetValueAtIndex(keys.get(), i)), domain.get(),
                kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
            benchmark::DoNotOptimize(value.get());
        }
    }
    _CFPreferencesResetForTests();
}
BENCHMARK(StoreOpenAndReadEveryKey)->Unit(benchmark::kMillisecond);

void CodecReadEveryKey(benchmark::State& state) {
    const fs::path file = Root().LargeFile();
    for (auto _ : state) {
        const Owned<CFPropertyListRef> dict = Parse(ReadFile(file));
        const auto values = static_cast<CFDictionaryRef>(dict.get());
        std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(values)));
        // This fills a buffer supplied by the caller, which must already have room for every key.
        // Passing null for the values leaves each of them to be looked up by key, as the store's
        // benchmark does.
        CFDictionaryGetKeysAndValues(values, keys.data(), nullptr);
        for (const void* key : keys) {
            benchmark::DoNotOptimize(CFDictionaryGetValue(values, key));
        }
    }
}
BENCHMARK(CodecReadEveryKey)->Unit(benchmark::kMillisecond);

void StoreSetOneKeyAndSynchronise(benchmark::State& state) {
    Root().UseLargeDomainRoot();
    const Owned<CFStringRef> domain = Text(kLargeDomain);
    const Owned<CFStringRef> key = Text("key.changed");
    long long counter = 0;
    for (auto _ : state) {
        // Counting up gives each pass a value unlike the one before, so there is a real change to
        // merge and write. The key is not among the generated ones: the file gains one entry,
        // which benchmarks running later in the same process read too.
        const Owned<CFNumberRef> value(CFNumberCreate(nullptr, kCFNumberLongLongType, &++counter));
        CFPreferencesSetValue(key.get(), value.get(), domain.get(), kCFPreferencesCurrentUser,
                              kCFPreferencesAnyHost);
        if (!CFPreferencesSynchronize(domain.get(), kCFPreferencesCurrentUser,
                                      kCFPreferencesAnyHost)) {
            state.SkipWithError("synchronise failed");
            // SkipWithError only marks the run as failed; leaving the loop is up to the benchmark.
            break;
        }
    }
    _CFPreferencesResetForTests();
}
BENCHMARK(StoreSetOneKeyAndSynchronise)->Unit(benchmark::kMillisecond);

void CodecReadFile(benchmark::State& state) {
    const fs::path file = Root().LargeFile();
    for (auto _ : state) {
        // The parsed value lives until the end of this statement, so releasing it is timed along
        // with reading it.
        benchmark::DoNotOptimize(Parse(ReadFile(file)).get());
    }
}
BENCHMARK(CodecReadFile)->Unit(benchmark::kMillisecond);

void CodecReadAndWriteFile(benchmark::State& state) {
    const fs::path file = Root().LargeFile();
    // Writing beside the original leaves the large domain's own file as it was for the benchmarks
    // that follow.
    const fs::path copy = file.string() + ".codec-copy";
    for (auto _ : state) {
        const Owned<CFPropertyListRef> dict = Parse(ReadFile(file));
        WriteFile(copy, Serialise(dict.get()));
    }
    fs::remove(copy);
}
BENCHMARK(CodecReadAndWriteFile)->Unit(benchmark::kMillisecond);

void DefaultsDomains(benchmark::State& state) {
    Root().UseManyDomainsRoot();
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        // The command runs inside this process and prints into string streams, so the figure holds
        // neither a process start nor terminal output.
        defaults::Run({"domains"}, out, err);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["domains"] = kDomainCount;
}
BENCHMARK(DefaultsDomains)->Unit(benchmark::kMillisecond);

void CodecReadAllDomainFiles(benchmark::State& state) {
    const BenchRoot& root = Root();
    for (auto _ : state) {
        for (const fs::path& file : root.SmallFiles()) {
            benchmark::DoNotOptimize(Parse(ReadFile(file)).get());
        }
    }
}
BENCHMARK(CodecReadAllDomainFiles)->Unit(benchmark::kMillisecond);

// Five repetitions after a warm-up, each long enough to run the large cases several times.
void Repeated(benchmark::internal::Benchmark* benchmark) {
    // The minimum time applies to each repetition, and only the aggregates of the five are
    // displayed.
    benchmark->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(0.5)
        ->MinTime(1.0)
        ->Repetitions(5)
        ->DisplayAggregatesOnly(true);
}

void DefaultsReadHugeDomain(benchmark::State& state) {
    Root().UseLargeDomainRoot();
    for (auto _ : state) {
        _CFPreferencesResetForTests(); // as a new process starts
        std::ostringstream out;
        std::ostringstream err;
        if (defaults::Run({"read", kHugeDomain}, out, err) != 0) {
            state.SkipWithError("defaults read failed");
            break;
        }
        benchmark::DoNotOptimize(out.str().size());
    }
    _CFPreferencesResetForTests();
    state.SetLabel("200000 entries; vs: CodecReadHugeFile");
}
BENCHMARK(DefaultsReadHugeDomain)->Apply(Repeated);

void SynchroniseUnchangedHugeDomain(benchmark::State& state, const char* label) {
    Root().UseLargeDomainRoot();
    const Owned<CFStringRef> domain = Text(kHugeDomain);
    _CFPreferencesResetForTests();
    // Listing the keys loads the domain before timing starts, and nothing resets it inside the
    // loop, so the passes measure synchronising a domain already in memory. The list itself is not
    // used.
    const Owned<CFArrayRef> keys(
        CFPreferencesCopyKeyList(domain.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    for (auto _ : state) {
        if (!CFPreferencesSynchronize(domain.get(), kCFPreferencesCurrentUser,
                                      kCFPreferencesAnyHost)) {
            state.SkipWithError("synchronise failed");
            break;
        }
    }
    _CFPreferencesResetForTests();
    state.SetLabel(label);
}

// BENCHMARK takes a function whose only parameter is the state, which selects this overload and
// not the one with a label.
void SynchroniseUnchangedHugeDomain(benchmark::State& state) {
    SynchroniseUnchangedHugeDomain(state, "200000 entries; vs: CodecReadHugeFile");
}
BENCHMARK(SynchroniseUnchangedHugeDomain)->Apply(Repeated);

// A file system whose times never tell (a network's): every synchronise hashes the file's bytes.
class TimesNeverTell final : public prefstore::FileClock {
public:
    // Construction installs the object and destruction withdraws it, so the substitute clock lasts
    // exactly as long as its scope.
    TimesNeverTell() { Use(this); }
    ~TimesNeverTell() override { Use(nullptr); }
    // A copy would not install itself, yet its destructor would still withdraw the clock in use.
    TimesNeverTell(const TimesNeverTell&) = delete;
    TimesNeverTell& operator=(const TimesNeverTell&) = delete;
    bool StampsByThisClock(int) const override { return false; }
};

void SynchroniseUnchangedHugeDomainWhereTimesCannotTell(benchmark::State& state) {
    // Declared before the call so that it covers the first load as well as the loop, and gone
    // before the next benchmark starts.
    const TimesNeverTell clock;
    SynchroniseUnchangedHugeDomain(state, "200000 entries, bytes hashed; vs: CodecReadHugeFile");
}
BENCHMARK(SynchroniseUnchangedHugeDomainWhereTimesCannotTell)->Apply(Repeated);

// Three labels above name this function as their yardstick, so renaming it means editing them. It
// is registered with the same repetition settings as they are, which keeps the ratios like for
// like.
void CodecReadHugeFile(benchmark::State& state) {
    const fs::path file = Root().HugeFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Parse(ReadFile(file)).get());
    }
    state.SetLabel("200000 entries");
}
BENCHMARK(CodecReadHugeFile)->Apply(Repeated);

} // namespace

BENCHMARK_MAIN();
