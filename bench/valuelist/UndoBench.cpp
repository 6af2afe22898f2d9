// Changing and undoing on domains of 20,000 and 200,000 entries, through the list as a user does:
//   - one value change end to end: the cell's commit (undo snapshot, write-through), the
//     synchronise, the rebuild and the restore after its sort;
//   - one undo end to end: the snapshot of the state undone, the domain put back by difference,
//     the synchronise, the rebuild and the list state applied;
//   - the memory that 100 recorded changes add, beside that of one deep copy of the domain (leaves
//     included, as a copy of a domain of mutable leaves would be) and of one copy of its
//     containers alone.
#include "domains/PrefsID.h"
#include "framework/StoreRoot.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/prefstore/CFPreferences.h"
#include "valuelist/DefaultsListBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

cf::Owned<CFStringRef> Text(const std::string& text) {
    return cf::Owned<CFStringRef>(
        CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// Entry i: texts, integers, and every 25th a small dictionary.
cf::Owned<CFTypeRef> Entry(long long i) {
    if (i % 25 == 0) {
        const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(dict.get(), CFSTR("title"), Text("entry " + std::to_string(i)).get());
        CFDictionarySetValue(dict.get(), CFSTR("on"), kCFBooleanTrue);
        return cf::Owned<CFTypeRef>(CFRetain(dict.get()));
    }
    if (i % 3 == 0) {
        return cf::Owned<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &i));
    }
    return cf::Owned<CFTypeRef>(Text("a text value, number " + std::to_string(i)).release());
}

std::size_t HeapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// Answers Save as the domain window does, at once: synchronise, rebuild.
class SavingOwner : public DefaultsListBoxOwner {
public:
    explicit SavingOwner(DefaultsListBox& list) : mList(list) {}
    void Save(bool) override {
        if (!saving) {
            return;
        }
        mList.RootDict()->Sync();
        mList.Rebuild("");
    }
    bool saving = true;

private:
    DefaultsListBox& mList;
};

// A domain of entries under a temporary root, shown in a list; "key.00000001" (a text) is the
// entry that changes.
class Session {
public:
    explicit Session(long long entries) : mOwner(mList) {
        std::string pattern = (fs::temp_directory_path() / "vm-bench-undo-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        mRoot = pattern;
        setenv("VELLUMARK_ROOT", mRoot.c_str(), 1);
        framework::StoreRoot::ResetForTests();
        _CFPreferencesResetForTests();
        const PrefsID id("com.example.Undo", PrefsID::Location::User, "");
        const cf::Owned<CFStringRef> name = Text(id.FullID());
        for (long long i = 0; i < entries; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "key.%08lld", i);
            CFPreferencesSetAppValue(Text(key).get(), Entry(i).get(), name.get());
        }
        CFPreferencesAppSynchronize(name.get());
        _CFPreferencesResetForTests();
        mList.SetOwner(&mOwner);
        mList.resize(800, 600);
        mList.SetBundleID(id);
        mList.Rebuild("");
        mList.show();
        Settle();
        mRow = 1;
    }
    ~Session() {
        mList.Close();
        _CFPreferencesResetForTests();
        std::error_code error;
        fs::remove_all(mRoot, error);
    }

    // Commits a new text in the changing entry's value cell, as typing and leaving it does.
    void Change(const std::string& text) {
        mList.SetListIndex(mRow);
        mList.EditCell(mRow, 2);
        for (QLineEdit* editor : mList.View()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                editor->setText(QString::fromStdString(text));
            }
        }
        mList.ClearFocus();
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    }

    DefaultsListBox mList;
    SavingOwner mOwner;

private:
    fs::path mRoot;
    std::int64_t mRow = 0;
};

void BM_ChangeEndToEnd(benchmark::State& state) {
    Session session(state.range(0));
    long long n = 0;
    for (auto _ : state) {
        session.Change("changed " + std::to_string(++n));
    }
    state.counters["steps"] = static_cast<double>(session.mList.Undoer()->Count());
}

void BM_UndoEndToEnd(benchmark::State& state) {
    Session session(state.range(0));
    session.Change("first");
    for (auto _ : state) {
        session.mList.HandleUndo();
        Session::Settle();
        state.PauseTiming();
        session.mList.HandleRedo();
        Session::Settle();
        state.ResumeTiming();
    }
}

void BM_MemoryOf100Steps(benchmark::State& state) {
    for (auto _ : state) {
        Session session(state.range(0));
        const auto domain = static_cast<CFPropertyListRef>(session.mList.RootDict()->Reference());
        std::size_t before = HeapInUse();
        double deepCopy = 0;
        double containersCopy = 0;
        {
            const cf::Owned<CFPropertyListRef> copy(CFPropertyListCreateDeepCopy(
                nullptr, domain, kCFPropertyListMutableContainersAndLeaves));
            deepCopy = static_cast<double>(HeapInUse() - before);
        }
        before = HeapInUse();
        {
            const cf::Owned<CFPropertyListRef> copy(
                CFPropertyListCreateDeepCopy(nullptr, domain, kCFPropertyListImmutable));
            containersCopy = static_cast<double>(HeapInUse() - before);
        }
        // The history alone: no synchronise or rebuild between the changes.
        session.mOwner.saving = false;
        before = HeapInUse();
        for (int i = 0; i < 100; ++i) {
            session.Change("step " + std::to_string(i));
        }
        const double steps = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        state.counters["MB_100_steps"] = steps / 1e6;
        state.counters["MB_deep_copy"] = deepCopy / 1e6;
        state.counters["MB_containers_copy"] = containersCopy / 1e6;
        state.counters["steps_per_deep_copy"] = steps / deepCopy;
    }
}

} // namespace

BENCHMARK(BM_ChangeEndToEnd)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoEndToEnd)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOf100Steps)
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
