// The chooser's first list: gathering the names of every domain and building the rows, with and
// without the files' dates, on stores of 1,000 to 5,000 domains. The cost must grow linearly with
// the number of domains: the application map is read once per gathering, never once per row.
#include "app/App.h"
#include "chooser/DomainChooser.h"
#include "domains/SmartPreferences.h"
#include "framework/StoreRoot.h"
#include "framework/ui/Listbox.h"
#include "platform/prefstore/CFPreferences.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

class DomainChooserTestAccess {
public:
    static DomainChooser* Make() { return new DomainChooser; }
    static void Activate(DomainChooser& chooser) { chooser.Event_Activate(); }
    static void RebuildList(DomainChooser& chooser) { chooser.rebuildList(); }
    static std::int64_t Rows(DomainChooser& chooser) {
        return chooser.findChild<framework::Listbox*>("lb")->ListCount();
    }
};

namespace {

// A store root of its own with this many user domains, one small file each.
class Store {
public:
    explicit Store(std::int64_t domains) {
        setenv("VELLUMARK_ROOT", mRoot.path().toLocal8Bit().constData(), 1);
        framework::StoreRoot::ResetForTests();
        _CFPreferencesResetForTests();
        const std::filesystem::path folder = std::filesystem::path(mRoot.path().toStdString()) /
                                             "Users" / framework::StoreRoot::LoginName() /
                                             "Library" / "Preferences";
        std::filesystem::create_directories(folder);
        for (std::int64_t i = 0; i < domains; ++i) {
            std::ofstream(folder / ("com.example.domain" + std::to_string(i) + ".plist"))
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>k</key><integer>1</integer></dict></plist>\n";
        }
    }

private:
    QTemporaryDir mRoot;
};

// state.range(0): domains in the store; state.range(1): 1 with dates.
void GatherAndFirstBuild(benchmark::State& state) {
    const Store store(state.range(0));
    App app;
    const bool dates = state.range(1) != 0;
    app.Prefs().SetValue(DomainChooser::kShowDatesKey, dates);
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each gathering starts afresh, as after the user was in another program.
        app.Event_Deactivate();
        std::unique_ptr<DomainChooser> chooser(DomainChooserTestAccess::Make());
        state.ResumeTiming();
        DomainChooserTestAccess::Activate(*chooser);
        DomainChooserTestAccess::RebuildList(*chooser);
        rows = DomainChooserTestAccess::Rows(*chooser);
        state.PauseTiming();
        chooser.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(GatherAndFirstBuild)
    ->ArgNames({"domains", "dates"})
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
