// Copy and Copy as Command of one large entry, through the list as the Edit menu runs them, next
// to the codec's XML write of the same value: a 10 MB data value and a dictionary of 100,000
// entries. Each copy must stay within twice the XML write.
#include "corefoundation/CoreFoundation.h"
#include "domains/DomainStore.h"
#include "domains/PrefsID.h"
#include "framework/StoreRoot.h"
#include "platform/cf/CFPropertyList.h"
#include "valuelist/DefaultsListBox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::size_t kDataSize = 10 * 1000 * 1000;
constexpr int kEntries = 100000;

std::shared_ptr<CoreFoundation::CFPropertyList> MakeData() {
    framework::MemoryBlock block(static_cast<std::int64_t>(kDataSize));
    std::mt19937_64 generator(7);
    for (std::size_t i = 0; i < kDataSize; ++i) {
        block.Data()[i] = static_cast<std::uint8_t>(generator());
    }
    return std::make_shared<CoreFoundation::CFData>(block);
}

std::shared_ptr<CoreFoundation::CFPropertyList> MakeDictionary() {
    auto dict = std::make_shared<CoreFoundation::CFMutableDictionary>();
    for (int i = 0; i < kEntries; ++i) {
        char key[32];
        char value[64];
        std::snprintf(key, sizeof key, "key.%08d", i);
        std::snprintf(value, sizeof value, "value number %d of the benchmark", i);
        dict->SetCFValue(CoreFoundation::MakeCFString(key), CoreFoundation::MakeCFString(value));
    }
    return dict;
}

// One domain in a store root of its own, holding "data" and "dict", shown by one list.
class Fixture {
public:
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vm-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        mRoot = pattern;
        setenv("VELLUMARK_ROOT", mRoot.c_str(), 1);
        framework::StoreRoot::ResetForTests();
        const PrefsID id("com.example.Bench", PrefsID::Location::User, "");
        const auto store = DomainStore::System();
        store->SetValueForApp("data", id.FullID(), false, MakeData());
        store->SetValueForApp("dict", id.FullID(), false, MakeDictionary());
        store->SyncForApp(id.FullID(), false);
        list.SetBundleID(id);
        list.Rebuild("");
    }
    ~Fixture() {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // Row 0 is "data", row 1 "dict".
    CFTypeRef Value(std::int64_t row) const { return list.RowInfoAt(row)->Value()->Reference(); }

    DefaultsListBox list;

private:
    std::filesystem::path mRoot;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void XmlWrite(benchmark::State& state) {
    const CFTypeRef value = Shared().Value(state.range(0));
    for (auto _ : state) {
        const CoreFoundation::CFData xml(CFPropertyListCreateXMLData(nullptr, value), true);
        benchmark::DoNotOptimize(xml.Reference());
    }
}

void Copy(benchmark::State& state, DefaultsListBox::CopyType type) {
    DefaultsListBox& list = Shared().list;
    list.SetListIndex(state.range(0));
    for (auto _ : state) {
        list.copyToClipboard(false, type);
    }
}

void CopyPlist(benchmark::State& state) {
    Copy(state, DefaultsListBox::CopyType::Plist);
}

void CopyAsCommand(benchmark::State& state) {
    Copy(state, DefaultsListBox::CopyType::Command);
}

// Argument 0: the 10 MB data value; 1: the dictionary of 100,000 entries.
BENCHMARK(XmlWrite)->ArgName("dict")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyPlist)->ArgName("dict")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyAsCommand)->ArgName("dict")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
