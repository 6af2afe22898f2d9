// The domain window against the codec alone, on the same binary file of 20,000 entries under a
// temporary root:
//   - the codec's binary read of the file (the yardstick);
//   - opening a window as the program does (App::HandleOpenID), until its list has painted;
//   - the same until the window is quiet: the first activation's reload done and painted;
//   - the reload of a later activation, until the list has painted again.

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
    const cf::Owned<CFDataRef> binary(CFPropertyListCreateData(
        nullptr, value.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(binary.get())),
                       static_cast<std::size_t>(CFDataGetLength(binary.get())));
}

// A temporary root holding the domain, for the whole run.
class BenchRoot {
public:
    BenchRoot() {
        std::string pattern = (fs::temp_directory_path() / "vm-bench-window-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        mRoot = pattern;
        setenv("VELLUMARK_ROOT", mRoot.c_str(), 1);
        const fs::path folder =
            mRoot / "Users" / framework::StoreRoot::LoginName() / "Library" / "Preferences";
        fs::create_directories(folder);
        mBytes = BinaryDomain(kEntries);
        std::ofstream(folder / (std::string(kDomain) + ".plist"), std::ios::binary) << mBytes;
    }
    ~BenchRoot() {
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    const std::string& Bytes() const { return mBytes; }

private:
    fs::path mRoot;
    std::string mBytes;
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

std::shared_ptr<const PrefsID> Id() {
    return std::make_shared<PrefsID>(kDomain, PrefsID::Location::User, "");
}

DefaultsWin* OpenWindow() {
    App::Instance().HandleOpenID(Id());
    return dynamic_cast<DefaultsWin*>(framework::WindowRegistry::Instance().FrontVisibleWindow());
}

void Paint(DefaultsWin& window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
    window.lb()->View()->viewport()->repaint();
}

// Runs the deferred work of the window until its activation has settled.
void Settle(DefaultsWin& window) {
    for (int pass = 0; pass < 100 && window.ActivationState() != 3; ++pass) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

void CloseWindow(DefaultsWin* window) {
    if (window != nullptr) {
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CodecReadBinary(benchmark::State& state) {
    const std::string& bytes = Root().Bytes();
    for (auto _ : state) {
        const cf::Owned<CFDataRef> data(CFDataCreate(nullptr,
                                                     reinterpret_cast<const UInt8*>(bytes.data()),
                                                     static_cast<CFIndex>(bytes.size())));
        const cf::Owned<CFPropertyListRef> value(
            CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
        benchmark::DoNotOptimize(value.get());
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(CodecReadBinary)->Unit(benchmark::kMillisecond);

void OpenUntilFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        _CFPreferencesResetForTests(); // the store reads the file again
        DefaultsWin* const window = OpenWindow();
        Paint(*window);
        state.PauseTiming();
        Settle(*window);
        CloseWindow(window);
        state.ResumeTiming();
    }
}
BENCHMARK(OpenUntilFirstPaint)->Unit(benchmark::kMillisecond);

void OpenUntilSettled(benchmark::State& state) {
    for (auto _ : state) {
        _CFPreferencesResetForTests();
        DefaultsWin* const window = OpenWindow();
        Settle(*window);
        Paint(*window);
        state.PauseTiming();
        CloseWindow(window);
        state.ResumeTiming();
    }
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

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    Root(); // the domain's file, before the application reads its settings
    Cocoa::StartBridge();
    DefaultsWin::Install();
    App app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
