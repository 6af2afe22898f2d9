// The domain window against the codec alone, on the same binary file of 20,000 entries under a
// temporary root:
//   - the codec's binary read of the file (the yardstick);
//   - opening a window as the program does (App::HandleOpenID), until its list has painted;
//   - the same until the window is quiet: the first activation's reload done and painted;
//   - the reload of a later activation, until the list has painted again.
// And on a binary file of 200 short texts and one text of 50,000,000 characters (a 50 MB string):
//   - the codec's binary read of that file (the yardstick again);
//   - opening its window until the list has painted, and until the window is quiet;
//   - scrolling the list down a page and back, painting each time;
//   - a filter text that the huge text holds only at its end, until the list has painted;
//   - closing the window as quitting does.

#include "../support/OffscreenQuiet.h"
#include "../support/StoreBench.h"
#include "../support/WindowBench.h"
#include "app/App.h"
#include "bridge/Cocoa.h"
#include "domains/PrefsID.h"
#include "editor/DefaultsWin.h"
#include "framework/StoreRoot.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/prefstore/CFPreferences.h"
#include "valuelist/DefaultsListBox.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 20000;
constexpr const char* kDomain = "com.example.Window20000";
constexpr const char* kHugeDomain = "com.example.HugeText";
constexpr std::size_t kHugeLength = 50'000'000;
constexpr int kHugeNeighbours = 200;

// Entry i as XML: texts, integers, reals, Booleans, dates, data, and every 25th a dictionary
// of two entries.
std::string EntryXML(int i) {
    char buffer[160];
    switch (i % 8) {
    case 0:
        std::snprintf(buffer, sizeof buffer,
                      i % 25 == 0 ? "<dict><key>name</key><string>inner %d</string>"
                                    "<key>on</key><true/></dict>"
                                  : "<real>%d.5</real>",
                      i);
        break;
    case 1:
    case 2:
        std::snprintf(buffer, sizeof buffer, "<integer>%d</integer>", i * 3);
        break;
    case 3:
        return i % 2 == 0 ? "<true/>" : "<false/>";
    case 4:
        std::snprintf(buffer, sizeof buffer, "<date>2024-%02d-%02dT10:%02d:00Z</date>", 1 + i % 12,
                      1 + i % 28, i % 60);
        break;
    case 5:
        return "<data>SGVsbG8sIHdpbmRvdyBvZiB0aGUgYmVuY2htYXJrIQ==</data>";
    default:
        std::snprintf(buffer, sizeof buffer, "<string>text %d of a domain window</string>", i);
        break;
    }
    return buffer;
}

std::string Serialised(CFPropertyListRef value) {
    const cf::Owned<CFDataRef> binary(
        CFPropertyListCreateData(nullptr, value, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(binary.get())),
                       static_cast<std::size_t>(CFDataGetLength(binary.get())));
}

// The domain as a binary file, as the store keeps domains it writes.
std::string BinaryDomain(int entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
    for (int i = 0; i < entries; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "<key>entry.%05d</key>", i);
        xml += key + EntryXML(i);
    }
    xml += "</dict></plist>";
    const cf::Owned<CFDataRef> text(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size())));
    const cf::Owned<CFPropertyListRef> value(
        CFPropertyListCreateWithData(nullptr, text.get(), 0, nullptr, nullptr));
    return Serialised(value.get());
}

cf::Owned<CFStringRef> Text(const std::string& text) {
    return cf::Owned<CFStringRef>(
        CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// The domain with one huge text among short ones, as a binary file. The huge text is words of
// letters, and its last word is found by no other entry.
std::string HugeTextDomain() {
    std::string huge(kHugeLength, ' ');
    for (std::size_t i = 0; i < huge.size(); ++i) {
        if (i % 9 != 8) {
            huge[i] = static_cast<char>('a' + i % 23);
        }
    }
    huge.replace(huge.size() - 6, 6, "needle");
    const cf::Owned<CFMutableDictionaryRef> values(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(values.get(), CFSTR("huge"), Text(huge).get());
    for (int i = 0; i < kHugeNeighbours; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "entry.%03d", i);
        CFDictionarySetValue(values.get(), Text(key).get(),
                             Text("a short text beside a huge one").get());
    }
    return Serialised(values.get());
}

// A temporary root holding the domains, for the whole run.
class BenchRoot {
public:
    BenchRoot() {
        mRoot = bench::MakeStoreRoot("vm-bench-window");
        const fs::path folder = bench::UserPreferences(mRoot);
        mBytes = BinaryDomain(kEntries);
        std::ofstream(folder / (std::string(kDomain) + ".plist"), std::ios::binary) << mBytes;
        mHugeBytes = HugeTextDomain();
        std::ofstream(folder / (std::string(kHugeDomain) + ".plist"), std::ios::binary)
            << mHugeBytes;
    }
    ~BenchRoot() {
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    const std::string& Bytes() const { return mBytes; }
    const std::string& HugeBytes() const { return mHugeBytes; }

private:
    fs::path mRoot;
    std::string mBytes;
    std::string mHugeBytes;
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

DefaultsWin* OpenWindow(const char* domain = kDomain) {
    return bench::OpenWindow(domain);
}

using bench::CloseWindow;
using bench::Paint;
using bench::Settle;

void CodecReadBinary(benchmark::State& state) {
    bench::ParseEachIteration(state, Root().Bytes());
    state.counters["entries"] = kEntries;
}
BENCHMARK(CodecReadBinary)->Unit(benchmark::kMillisecond);

void OpenUntilFirstPaintOf(benchmark::State& state, const char* domain) {
    for (auto _ : state) {
        _CFPreferencesResetForTests(); // the store reads the file again
        DefaultsWin* const window = OpenWindow(domain);
        Paint(*window);
        state.PauseTiming();
        Settle(*window);
        CloseWindow(window);
        state.ResumeTiming();
    }
}

void OpenUntilSettledOf(benchmark::State& state, const char* domain) {
    for (auto _ : state) {
        _CFPreferencesResetForTests();
        DefaultsWin* const window = OpenWindow(domain);
        Settle(*window);
        Paint(*window);
        state.PauseTiming();
        CloseWindow(window);
        state.ResumeTiming();
    }
}

void OpenUntilFirstPaint(benchmark::State& state) {
    OpenUntilFirstPaintOf(state, kDomain);
}
BENCHMARK(OpenUntilFirstPaint)->Unit(benchmark::kMillisecond);

void OpenUntilSettled(benchmark::State& state) {
    OpenUntilSettledOf(state, kDomain);
}
BENCHMARK(OpenUntilSettled)->Unit(benchmark::kMillisecond);

void ActivationReload(benchmark::State& state) {
    _CFPreferencesResetForTests();
    DefaultsWin* const window = OpenWindow();
    Settle(*window);
    std::int64_t rows = 0;
    for (auto _ : state) {
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window, &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &activate);
        Settle(*window);
        Paint(*window);
        rows = window->lb()->ListCount();
    }
    state.counters["rows"] = static_cast<double>(rows);
    CloseWindow(window);
}
BENCHMARK(ActivationReload)->Unit(benchmark::kMillisecond);

void CodecReadHugeText(benchmark::State& state) {
    bench::ParseEachIteration(state, Root().HugeBytes());
    state.counters["MB"] = static_cast<double>(Root().HugeBytes().size()) / 1e6;
}
BENCHMARK(CodecReadHugeText)->Unit(benchmark::kMillisecond);

void HugeTextOpenUntilFirstPaint(benchmark::State& state) {
    OpenUntilFirstPaintOf(state, kHugeDomain);
}
BENCHMARK(HugeTextOpenUntilFirstPaint)->Unit(benchmark::kMillisecond);

void HugeTextOpenUntilSettled(benchmark::State& state) {
    OpenUntilSettledOf(state, kHugeDomain);
}
BENCHMARK(HugeTextOpenUntilSettled)->Unit(benchmark::kMillisecond);

// A settled window on the huge text's domain for the benchmarks below, closed at their end.
class HugeTextWindow {
public:
    HugeTextWindow() {
        _CFPreferencesResetForTests();
        mWindow = OpenWindow(kHugeDomain);
        Settle(*mWindow);
        Paint(*mWindow);
    }
    ~HugeTextWindow() { CloseWindow(mWindow); }
    HugeTextWindow(const HugeTextWindow&) = delete;
    HugeTextWindow& operator=(const HugeTextWindow&) = delete;
    DefaultsWin& operator*() const { return *mWindow; }

private:
    DefaultsWin* mWindow = nullptr;
};

void HugeTextScroll(benchmark::State& state) {
    const HugeTextWindow window;
    QScrollBar* const bar = (*window).lb()->View()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep());
        Paint(*window);
        bar->setValue(0);
        Paint(*window);
    }
    state.counters["rows"] = static_cast<double>((*window).lb()->ListCount());
}
BENCHMARK(HugeTextScroll)->Unit(benchmark::kMillisecond);

void HugeTextFilter(benchmark::State& state) {
    const HugeTextWindow window;
    std::int64_t rows = 0;
    for (auto _ : state) {
        (*window).lb()->Rebuild("NEEDLE");
        Settle(*window);
        Paint(*window);
        rows = (*window).lb()->ListCount();
        state.PauseTiming();
        (*window).lb()->Rebuild("");
        Settle(*window);
        state.ResumeTiming();
    }
    state.counters["rowsShown"] = static_cast<double>(rows);
}
BENCHMARK(HugeTextFilter)->Unit(benchmark::kMillisecond);

void HugeTextCloseAsQuitDoes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        _CFPreferencesResetForTests();
        DefaultsWin* const window = OpenWindow(kHugeDomain);
        Settle(*window);
        Paint(*window);
        state.ResumeTiming();
        CloseWindow(window);
    }
}
BENCHMARK(HugeTextCloseAsQuitDoes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    bench::DropOffscreenPlatformWarnings();
    Root(); // the domain's file, before the application reads its settings
    Cocoa::StartBridge();
    DefaultsWin::Install();
    App app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
