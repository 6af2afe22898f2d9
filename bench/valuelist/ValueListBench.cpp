// The value list against the codec alone, on the same files under a temporary root:
//   - the codec's binary read of a domain file (the yardstick);
//   - opening a list on that domain: loading it, building every row, the sort and its restore,
//     the value column's width and the first painting, with the list's memory counted;
//   - the rebuild after a change, with one row selected and 50 dictionaries expanded;
//   - restoring a selection of 10,000 rows, counted in changes of the view's selection;
//   - a rebuild under a filter text;
//   - expanding one array of 100,000 elements, in a list sorted by no column, by the key column
//     and by the value column.

#include "../support/OffscreenQuiet.h"
#include "../support/StoreBench.h"
#include "domains/PrefsID.h"
#include "domains/PrefsOwner.h"
#include "domains/SmartPreferences.h"
#include "framework/StoreRoot.h"
#include "framework/ui/Application.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/prefstore/CFPreferences.h"
#include "valuelist/DefaultsListBox.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using cf::Owned;

constexpr const char* kArrayDomain = "com.example.Array";

std::string Domain(std::int64_t entries) {
    return "com.example.List" + std::to_string(entries);
}

Owned<CFStringRef> Text(const std::string& text) {
    return Owned<CFStringRef>(
        CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// Entry i of a domain: mostly texts and numbers, some reals, Booleans, dates, data, and a small
// dictionary every 20th entry.
Owned<CFTypeRef> Value(std::int64_t i) {
    char text[64];
    switch (i % 10) {
    case 0: {
        if (i % 20 == 0) {
            const Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
                nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
            CFDictionarySetValue(dict.get(), CFSTR("name"),
                                 Text("inner " + std::to_string(i)).get());
            CFDictionarySetValue(dict.get(), CFSTR("enabled"), kCFBooleanTrue);
            return Owned<CFTypeRef>(CFRetain(dict.get()));
        }
        const double real = static_cast<double>(i) + 0.25;
        return Owned<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &real));
    }
    case 1:
    case 2: {
        const long long number = i * 7;
        return Owned<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &number));
    }
    case 3:
        return Owned<CFTypeRef>(CFRetain(i % 3 == 0 ? kCFBooleanTrue : kCFBooleanFalse));
    case 4:
        return Owned<CFTypeRef>(CFDateCreate(nullptr, 7e8 + static_cast<double>(i)));
    case 5: {
        std::string bytes(static_cast<std::size_t>(8 + i % 40), '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            bytes[k] = static_cast<char>(k * 13 + static_cast<std::size_t>(i));
        }
        return Owned<CFTypeRef>(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                             static_cast<CFIndex>(bytes.size())));
    }
    default:
        std::snprintf(text, sizeof text, "value number %lld of the benchmark",
                      static_cast<long long>(i));
        return Owned<CFTypeRef>(Text(text).release());
    }
}

std::string Serialise(CFPropertyListRef value) {
    return bench::BinaryBytes(value);
}

using bench::ReadFile;

// A temporary root with one domain per size and the array domain, for the whole run.
class BenchRoot {
public:
    BenchRoot() {
        mRoot = bench::MakeStoreRoot("vm-bench-list");
        for (const std::int64_t entries : {1000, 20000, 200000}) {
            const Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
                nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
            for (std::int64_t i = 0; i < entries; ++i) {
                char key[32];
                std::snprintf(key, sizeof key, "key.%08lld", static_cast<long long>(i));
                CFDictionarySetValue(dict.get(), Text(key).get(), Value(i).get());
            }
            Write(Domain(entries), dict.get());
        }
        const Owned<CFMutableArrayRef> array(
            CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (std::int64_t i = 0; i < 100000; ++i) {
            CFArrayAppendValue(array.get(), Value(i * 10 + 7).get());
        }
        const Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(dict.get(), CFSTR("elements"), array.get());
        Write(kArrayDomain, dict.get());
    }
    ~BenchRoot() {
        std::error_code error;
        fs::remove_all(mRoot, error);
    }

    fs::path Preferences() const { return bench::UserPreferences(mRoot); }
    fs::path File(const std::string& domain) const { return Preferences() / (domain + ".plist"); }

private:
    void Write(const std::string& domain, CFPropertyListRef value) const {
        std::ofstream(File(domain), std::ios::binary | std::ios::trunc) << Serialise(value);
    }
    fs::path mRoot;
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

// The settings object a loaded domain asks for when it synchronises.
class BenchApp : public framework::Application, public PrefsOwner {
public:
    SmartPreferences& Prefs() override { return mPrefs; }
    void FlushPrefs() override {}

private:
    SmartPreferences mPrefs;
};

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Runs what the list left for the next passes of the event loop, then paints it once.
void SettleAndPaint(DefaultsListBox& list) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    list.View()->viewport()->repaint();
}

std::unique_ptr<DefaultsListBox> OpenList(const std::string& domain) {
    auto list = std::make_unique<DefaultsListBox>();
    list->resize(900, 600);
    list->show();
    _CFPreferencesResetForTests(); // the store reads the file again
    list->SetBundleID(PrefsID(domain, PrefsID::Location::User, ""));
    list->Rebuild("");
    SettleAndPaint(*list);
    return list;
}

void CodecReadBinary(benchmark::State& state) {
    bench::ParseEachIteration(state, ReadFile(Root().File(Domain(state.range(0)))));
}
BENCHMARK(CodecReadBinary)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The memory counted: the loaded domain (with the store's own copy of the file) and the list's
// rows on top of it.
void OpenListAndPaint(benchmark::State& state) {
    const PrefsID id(Domain(state.range(0)), PrefsID::Location::User, "");
    double domainMB = 0;
    double listMB = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto list = std::make_unique<DefaultsListBox>();
        list->resize(900, 600);
        list->show();
        _CFPreferencesResetForTests();
        list->SetBundleID(id);
        const std::size_t loaded = HeapInUse();
        list->Rebuild("");
        SettleAndPaint(*list);
        domainMB = static_cast<double>(loaded - before) / (1024 * 1024);
        listMB = static_cast<double>(HeapInUse() - loaded) / (1024 * 1024);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["domainMB"] = domainMB;
    state.counters["listMB"] = listMB;
}
BENCHMARK(OpenListAndPaint)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The parts of the open: loading the domain, and building and painting its rows.
void LoadDomain(benchmark::State& state) {
    const PrefsID id(Domain(state.range(0)), PrefsID::Location::User, "");
    for (auto _ : state) {
        _CFPreferencesResetForTests();
        benchmark::DoNotOptimize(std::make_shared<PrefsRoot>(id));
    }
}
BENCHMARK(LoadDomain)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BuildAndPaint(benchmark::State& state) {
    auto list = OpenList(Domain(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        list->DeleteAllRows();
        SettleAndPaint(*list);
        state.ResumeTiming();
        list->Rebuild("");
        SettleAndPaint(*list);
    }
}
BENCHMARK(BuildAndPaint)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void RebuildAfterAChange(benchmark::State& state) {
    auto list = OpenList(Domain(state.range(0)));
    // 50 dictionaries expanded, one row selected further down, scrolled to it.
    int expanded = 0;
    for (std::int64_t row = 0; row < list->ListCount() && expanded < 50; ++row) {
        if (list->RowIsFolder(row)) {
            list->SetExpanded(row, true);
            ++expanded;
        }
    }
    list->SetListIndex(list->ListCount() / 2);
    list->SetScrollPosition(list->ListCount() / 2);
    SettleAndPaint(*list);
    const auto key = Text("key.00000001");
    long long counter = 0;
    for (auto _ : state) {
        const Owned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberLongLongType, &++counter));
        list->RootDict()->SetCFValue(CoreFoundation::CFType::NewObject(key.get(), false, 0),
                                     CoreFoundation::CFType::NewObject(number.get(), false, 0));
        list->Rebuild("");
        SettleAndPaint(*list);
    }
    state.counters["expanded"] = expanded;
    state.counters["selected"] = static_cast<double>(list->SelCount());
}
BENCHMARK(RebuildAfterAChange)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void RestoreSelectionOf10000Rows(benchmark::State& state) {
    auto list = OpenList(Domain(20000));
    {
        framework::Listbox::SelectionBatch batch(*list);
        for (std::int64_t row = 0; row < 20000; row += 2) {
            list->SetSelected(row, true);
        }
    }
    list->SyncView();
    int changes = 0;
    QObject::connect(list->View()->selectionModel(), &QItemSelectionModel::selectionChanged,
                     [&] { ++changes; });
    ListBoxState saved(list->StateList(), true);
    saved.SaveState(true);
    int restores = 0;
    for (auto _ : state) {
        list->SetListIndex(-1);
        list->SyncView();
        saved.RestoreState(false);
        list->SyncView();
        ++restores;
    }
    state.counters["selected"] = static_cast<double>(list->SelCount());
    state.counters["viewChangesPerRestore"] = static_cast<double>(changes) / restores - 1;
}
BENCHMARK(RestoreSelectionOf10000Rows)->Unit(benchmark::kMillisecond);

void RebuildUnderAFilter(benchmark::State& state) {
    auto list = OpenList(Domain(state.range(0)));
    for (auto _ : state) {
        list->Rebuild("number 12");
        SettleAndPaint(*list);
    }
    state.counters["rowsShown"] = static_cast<double>(list->ListCount());
}
BENCHMARK(RebuildUnderAFilter)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Times the expansion of the list's first row until it is painted; the collapse after each is not
// timed.
void TimeExpansions(benchmark::State& state, DefaultsListBox& list) {
    for (auto _ : state) {
        list.SetExpanded(0, true);
        SettleAndPaint(list);
        state.PauseTiming();
        list.SetExpanded(0, false);
        SettleAndPaint(list);
        state.ResumeTiming();
    }
    state.counters["rows"] = 100001;
}

void ExpandAnArrayOf100000(benchmark::State& state) {
    auto list = OpenList(kArrayDomain);
    TimeExpansions(state, *list);
}
BENCHMARK(ExpandAnArrayOf100000)->Unit(benchmark::kMillisecond);

// The same in a list sorted by a column, as the window's list always is: the elements are put
// where a sort by it puts them as the expansion ends.
void ExpandAnArrayOf100000Sorted(benchmark::State& state) {
    auto list = OpenList(kArrayDomain);
    list->PressHeader(state.range(0));
    SettleAndPaint(*list);
    TimeExpansions(state, *list);
}
BENCHMARK(ExpandAnArrayOf100000Sorted)
    ->ArgName("column")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    bench::DropOffscreenPlatformWarnings();
    BenchApp app;
    Root(); // the domains' files, before any benchmark reads the store
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
