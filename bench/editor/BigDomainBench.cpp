// The domain window on binary domains of 10, 20,000 and 200,000 entries of mixed values, driven
// as a user drives it, each figure from the key (or click) to the file written, the event loop
// idle and the list painted, beside the codec's own work on the same file:
//   - the codec's read of the file's bytes, and its read+write: the file read from disk, parsed,
//     written binary and put in place as the store puts a domain's file (the yardstick), and
//     the same by a whole `plistconv` process, start and exit included (beside which each
//     budget is also given, as "x its");
//   - opening the window until it is shown, settled and painted, with the memory it holds;
//   - a value typed (Return in the cell's editor), a Boolean toggled (Space), a key renamed, an
//     entry added (the add button, its sheet answered at once), an entry deleted (Delete), an
//     Undo (Ctrl+Z) and a Redo (Ctrl+Shift+Z);
//   - a keystroke in the filter field (a letter of "window" or a Backspace, then Return);
//   - typing "1", "12", "123" into the filter field as a user types and taking it back with
//     Backspace to the empty filter, on a domain where a sixth of the values are small
//     dictionaries, each keystroke through the field's pause and again with Return, which filters
//     at once (beside that domain's read+write);
//   - the memory of a fresh process with the window open on the domain: resident and peak;
//   - a paste of many entries (Ctrl+V), its undo and its redo: into the domain of 10 entries, at
//     its top level and into an expanded dictionary, and at the top level of the domain of
//     200,000 entries (below, with its own table: within 3 x the read+write of the file the
//     paste leaves + 0.1 s).
// Every figure is the median of five repetitions, each after an untimed run of its own. At the
// end a table sets each figure beside its yardstick and its budget:
//   - opening: what it costs more than a domain of 10 entries, within 3 x read+write + 0.1 s;
//   - each change, undo and redo: within 1.5 x read+write + 50 ms;
//   - a filter keystroke: within 150 ms; a typed one within 1.5 x read+write + 50 ms;
//   - memory: the window's domain held open within 8 x the file's size; a fresh process with
//     the domain open, above one with the domain of 10 entries: resident within 8 x the file,
//     peak within 12 x;
//   - each figure at 200,000 entries within 11 x its figure at 20,000.

#include "../support/OffscreenQuiet.h"
#include "../support/StoreBench.h"
#include "../support/WindowBench.h"
#include "app/App.h"
#include "bridge/Cocoa.h"
#include "bridge/NSSearchField.h"
#include "domains/PrefsID.h"
#include "domains/RowInfo.h"
#include "editor/DefaultsWin.h"
#include "framework/ReplacingFile.h"
#include "framework/StoreRoot.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/prefstore/CFPreferences.h"
#include "valuelist/DefaultsListBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSmall = 10;
constexpr int kRepetitions = 5;

std::string DomainName(std::int64_t entries) {
    return "com.example.Big" + std::to_string(entries);
}

std::string KeyOf(std::int64_t i) {
    char key[32];
    std::snprintf(key, sizeof key, "entry.%06lld", static_cast<long long>(i));
    return key;
}

cf::Owned<CFStringRef> Text(const std::string& text) {
    return cf::Owned<CFStringRef>(
        CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

// Entry i: reals, integers, Booleans, dates, data, texts, and every 25th a small dictionary.
cf::Owned<CFTypeRef> Entry(std::int64_t i) {
    switch (i % 8) {
    case 0: {
        if (i % 25 == 0) {
            const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
                nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
            CFDictionarySetValue(dict.get(), CFSTR("name"),
                                 Text("inner " + std::to_string(i)).get());
            CFDictionarySetValue(dict.get(), CFSTR("on"), kCFBooleanTrue);
            return cf::Owned<CFTypeRef>(CFRetain(dict.get()));
        }
        const double real = static_cast<double>(i) + 0.5;
        return cf::Owned<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &real));
    }
    case 1:
    case 2: {
        const long long number = i * 3;
        return cf::Owned<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &number));
    }
    case 3:
        return cf::Owned<CFTypeRef>(CFRetain(i % 2 == 0 ? kCFBooleanTrue : kCFBooleanFalse));
    case 4:
        return cf::Owned<CFTypeRef>(CFDateCreate(nullptr, 7.2e8 + static_cast<double>(i) * 61));
    case 5: {
        static const char kBytes[] = "Hello, window of the benchmark!";
        return cf::Owned<CFTypeRef>(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(kBytes), sizeof kBytes - 1));
    }
    default:
        return cf::Owned<CFTypeRef>(
            Text("text " + std::to_string(i) + " of a domain window").release());
    }
}

std::string BinaryDomain(std::int64_t entries) {
    const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (std::int64_t i = 0; i < entries; ++i) {
        CFDictionarySetValue(dict.get(), Text(KeyOf(i)).get(), Entry(i).get());
    }
    return bench::BinaryBytes(dict.get());
}

using bench::ReadFile;

// A temporary root with the domains, for the whole run.
class BenchRoot {
public:
    BenchRoot() {
        mRoot = bench::MakeStoreRoot("vm-bench-big");
        for (const std::int64_t entries : {kSmall, std::int64_t{20000}, std::int64_t{200000}}) {
            mBytes[entries] = BinaryDomain(entries);
            Restore(entries);
        }
    }
    ~BenchRoot() {
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    fs::path Folder() const { return bench::UserPreferences(mRoot); }
    fs::path File(std::int64_t entries) const {
        return Folder() / (DomainName(entries) + ".plist");
    }
    const std::string& Bytes(std::int64_t entries) { return mBytes[entries]; }
    // Puts the domain's file back as it was made, so that every benchmark starts from it.
    void Restore(std::int64_t entries) {
        std::ofstream(File(entries), std::ios::binary | std::ios::trunc) << mBytes[entries];
    }

private:
    fs::path mRoot;
    std::map<std::int64_t, std::string> mBytes;
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

// Runs the work deferred to later passes of the event loop until none is left: each round
// ends with a timer of 0 ms started after everything that was pending.
void Idle() {
    for (int round = 0; round < 8; ++round) {
        bool reached = false;
        QTimer::singleShot(0, [&reached] { reached = true; });
        while (!reached) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
}

using bench::CloseWindow;
using bench::Paint;

// Settled as a user sees it: activated, idle and painted.
void Settle(DefaultsWin& window) {
    bench::Settle(window);
    Idle();
    Paint(window);
}

DefaultsWin* OpenWindow(std::int64_t entries) {
    return bench::OpenWindow(DomainName(entries));
}

// Memory in use by the process: resident pages, and the heap's bytes in use.
struct Memory {
    double resident = 0;
    double heap = 0;
};

Memory MemoryNow() {
    malloc_trim(0);
    Memory memory;
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks are mapped by themselves and counted apart.
    memory.heap = static_cast<double>(heap.uordblks + heap.hblkhd);
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    memory.resident = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
    return memory;
}

// The row whose key path is path; -1 when none.
std::int64_t RowAt(const DefaultsListBox& list, const std::string& path) {
    for (std::int64_t row = 0; row < list.ListCount(); ++row) {
        if (list.RowInfoAt(row)->KeyPath() == path) {
            return row;
        }
    }
    return -1;
}

QLineEdit* CellEditor(const DefaultsWin& window) {
    for (QLineEdit* editor : window.lb()->View()->findChildren<QLineEdit*>()) {
        if (editor->isVisible()) {
            return editor;
        }
    }
    return nullptr;
}

QLineEdit* FilterLine(const DefaultsWin& window) {
    return qobject_cast<QLineEdit*>(appkit::WidgetOf(window.filterEdit()->id()));
}

bool Shortcut(DefaultsWin& window, const QKeySequence& keys) {
    return framework::MenuLayer::Instance().HandleShortcut(keys, &window);
}

// The entries that the changes act on: near the middle of the domain, of the kind each needs.
std::int64_t Middle(std::int64_t entries, int kind) {
    std::int64_t i = entries / 2;
    while (i % 8 != kind || i % 25 == 0) {
        ++i;
    }
    return i;
}

// A settled window on a domain fresh from its file, closed at the end of the benchmark.
class Session {
public:
    explicit Session(std::int64_t entries) : mEntries(entries) {
        Root().Restore(entries);
        _CFPreferencesResetForTests();
        mWindow = OpenWindow(entries);
        Settle(*mWindow);
        mWindow->lb()->SetAddSheet([this](QWidget*, bool,
                                          const std::shared_ptr<CoreFoundation::CFType>&,
                                          std::string& key, std::string& type) {
            key = "added." + std::to_string(++mAdded);
            type = "String";
            return true;
        });
    }
    ~Session() {
        CloseWindow(mWindow);
        _CFPreferencesResetForTests();
        Root().Restore(mEntries);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    DefaultsWin& Window() const { return *mWindow; }
    DefaultsListBox& List() const { return *mWindow->lb(); }
    std::int64_t Entries() const { return mEntries; }

    // Selects the row and gives the list the focus, as a click on it would.
    std::int64_t Select(const std::string& path) const {
        const std::int64_t row = RowAt(List(), path);
        List().SetListIndex(row);
        List().setFocus();
        Idle();
        return row;
    }
    // Opens the cell's editor and types text over its content, without ending the edit.
    void TypeInto(const std::string& path, std::int64_t column, const std::string& text) const {
        const std::int64_t row = Select(path);
        List().EditCell(row, column);
        QLineEdit* const editor = CellEditor(*mWindow);
        if (editor == nullptr) {
            std::abort();
        }
        editor->selectAll();
        editor->insert(QString::fromStdString(text));
    }
    // Ends the open edit with Return and waits until everything it caused is done.
    void PressReturnInEditor() const {
        QLineEdit* const editor = CellEditor(*mWindow);
        if (editor == nullptr) {
            std::abort();
        }
        QTest::keyClick(editor, Qt::Key_Return);
        Done();
    }
    void PressInList(Qt::Key key) const {
        QTest::keyClick(List().View(), key);
        Done();
    }
    void Done() const {
        Idle();
        Paint(*mWindow);
    }

private:
    std::int64_t mEntries;
    DefaultsWin* mWindow = nullptr;
    std::int64_t mAdded = 0;
};

// The codec alone.

void CodecRead(benchmark::State& state) {
    const std::string& bytes = Root().Bytes(state.range(0));
    bench::ParseEachIteration(state, bytes);
    state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
}

// Each iteration reads the file, parses it, writes it binary and puts it in place beside it.
void ReadWriteEachIteration(benchmark::State& state, const fs::path& file) {
    const fs::path copy = fs::path(file).replace_extension(".copy.plist");
    for (auto _ : state) {
        const std::string bytes = ReadFile(file);
        const cf::Owned<CFDataRef> data(CFDataCreate(nullptr,
                                                     reinterpret_cast<const UInt8*>(bytes.data()),
                                                     static_cast<CFIndex>(bytes.size())));
        const cf::Owned<CFPropertyListRef> value(
            CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
        const cf::Owned<CFDataRef> binary(CFPropertyListCreateData(
            nullptr, value.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
        framework::ReplacingFile out(copy, ".bench-");
        if (!out.Write(CFDataGetBytePtr(binary.get()),
                       static_cast<std::size_t>(CFDataGetLength(binary.get())), 0600) ||
            !out.Replace()) {
            std::abort();
        }
    }
    std::error_code error;
    fs::remove(copy, error);
}

void CodecReadWrite(benchmark::State& state) {
    ReadWriteEachIteration(state, Root().File(state.range(0)));
}

// The read+write as one waits for it on the command line: a whole `plistconv` process, from its
// start until it has ended (its memory fresh, its exit included).
void WholeProcessReadWrite(benchmark::State& state, const fs::path& file) {
    const fs::path copy = fs::path(file).replace_extension(".plistconv.plist");
    const std::string in = file.string();
    const std::string out = copy.string();
    std::vector<std::string> words = {VELLUMARK_PLISTCONV, in, out, "--format", "binary"};
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::abort();
        }
    }
    std::error_code error;
    fs::remove(copy, error);
}

void PlistconvReadWrite(benchmark::State& state) {
    WholeProcessReadWrite(state, Root().File(state.range(0)));
}

// The window.

void Open(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    Root().Restore(entries);
    Memory before;
    Memory after;
    const auto open = [&] {
        DefaultsWin* const window = OpenWindow(entries);
        Settle(*window);
        return window;
    };
    _CFPreferencesResetForTests();
    CloseWindow(open()); // warm-up
    for (auto _ : state) {
        state.PauseTiming();
        _CFPreferencesResetForTests(); // the store reads the file again
        before = MemoryNow();
        state.ResumeTiming();
        DefaultsWin* const window = open();
        state.PauseTiming();
        after = MemoryNow();
        CloseWindow(window);
        state.ResumeTiming();
    }
    const double file = static_cast<double>(Root().Bytes(entries).size());
    state.counters["residentMB"] = (after.resident - before.resident) / 1e6;
    state.counters["heapMB"] = (after.heap - before.heap) / 1e6;
    state.counters["residentPerFile"] = (after.resident - before.resident) / file;
    state.counters["heapPerFile"] = (after.heap - before.heap) / file;
}

// Runs change once untimed, then once per iteration timed; prepare runs untimed before each.
template <class Prepare, class Change>
void Changes(benchmark::State& state, Session& session, Prepare prepare, Change change) {
    prepare();
    change();
    // Page faults of each change, beside its time: memory touched for the first time is much of
    // what a change of many entries waits on.
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        state.ResumeTiming();
        change();
        state.PauseTiming();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
        state.ResumeTiming();
    }
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.counters["rows"] = static_cast<double>(session.List().ListCount());
}

void ValueTyped(benchmark::State& state) {
    Session session(state.range(0));
    const std::string path = KeyOf(Middle(session.Entries(), 6));
    int n = 0;
    Changes(
        state, session, [&] { session.TypeInto(path, 2, "typed value " + std::to_string(++n)); },
        [&] { session.PressReturnInEditor(); });
}

void BooleanToggled(benchmark::State& state) {
    Session session(state.range(0));
    const std::string path = KeyOf(Middle(session.Entries(), 3));
    Changes(
        state, session, [&] { session.Select(path); }, [&] { session.PressInList(Qt::Key_Space); });
}

void KeyRenamed(benchmark::State& state) {
    Session session(state.range(0));
    const std::string key = KeyOf(Middle(session.Entries(), 7));
    const std::string renamed = key + ".renamed";
    bool there = false;
    Changes(
        state, session,
        [&] {
            session.TypeInto(there ? renamed : key, 0, there ? key : renamed);
            there = !there;
        },
        [&] { session.PressReturnInEditor(); });
}

void EntryAdded(benchmark::State& state) {
    Session session(state.range(0));
    const std::string path = KeyOf(Middle(session.Entries(), 6));
    Changes(
        state, session,
        [&] {
            // The added entry's value opens for editing: that edit ends unchanged.
            if (session.List().CellEditorOpen()) {
                session.List().ClearFocus();
                Idle();
            }
            session.Select(path);
        },
        [&] {
            QTest::mouseClick(session.Window().addBut(), Qt::LeftButton);
            session.Done();
        });
}

void EntryDeleted(benchmark::State& state) {
    Session session(state.range(0));
    std::int64_t next = Middle(session.Entries(), 6);
    Changes(
        state, session, [&] { session.Select(KeyOf(next++)); },
        [&] { session.PressInList(Qt::Key_Delete); });
}

// One value changed before the loop, then undone or redone in turn; undo times the undo, redo
// the redo.
void UndoOrRedo(benchmark::State& state, bool timeUndo) {
    Session session(state.range(0));
    session.TypeInto(KeyOf(Middle(session.Entries(), 6)), 2, "undone and redone");
    session.PressReturnInEditor();
    const auto press = [&](bool undo) {
        if (!Shortcut(session.Window(), undo ? QKeySequence(Qt::CTRL | Qt::Key_Z)
                                             : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))) {
            std::abort();
        }
        session.Done();
    };
    Changes(
        state, session, [&] { press(!timeUndo); }, [&] { press(timeUndo); });
}

void Undo(benchmark::State& state) {
    UndoOrRedo(state, true);
}

void Redo(benchmark::State& state) {
    UndoOrRedo(state, false);
}

// The keystrokes of typing "window" and taking it back, one per iteration: a letter or a
// Backspace, then Return, which filters at once instead of after the field's pause.
void FilterKeystroke(benchmark::State& state) {
    Session session(state.range(0));
    QLineEdit* const line = FilterLine(session.Window());
    const std::string word = "window";
    std::size_t step = 0;
    const auto keystroke = [&] {
        const std::size_t at = step++ % (2 * word.size());
        if (at < word.size()) {
            QTest::keyClick(line, word[at]);
        } else {
            QTest::keyClick(line, Qt::Key_Backspace);
        }
        QTest::keyClick(line, Qt::Key_Return);
        session.Done();
    };
    keystroke();
    for (auto _ : state) {
        keystroke();
    }
    state.counters["rows"] = static_cast<double>(session.List().ListCount());
}

// Typing into the filter field as a user types, on a domain of the same mixed values where a
// sixth are small dictionaries {x: i, y: "z"}, so that texts of digits match values nested in
// many of them: "1", "12", "123", then Backspace three times back to the empty filter. Each
// keystroke is timed from the key, through the field's pause, until the list is rebuilt, the
// event loop idle and the list painted; every repetition types into a window opened afresh.
const std::vector<std::string> kTypedFilters = {"1", "12", "123", "12", "1", ""};

std::string NestedDomainName(std::int64_t entries) {
    return "com.example.Nested" + std::to_string(entries);
}

cf::Owned<CFTypeRef> NestedEntry(std::int64_t i) {
    if (i % 6 != 0) {
        return Entry(i);
    }
    const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const long long x = i;
    const cf::Owned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberLongLongType, &x));
    CFDictionarySetValue(dict.get(), CFSTR("x"), number.get());
    CFDictionarySetValue(dict.get(), CFSTR("y"), CFSTR("z"));
    return cf::Owned<CFTypeRef>(CFRetain(dict.get()));
}

// The domain's file in the store, made once; answers its bytes.
const std::string& NestedBytes(std::int64_t entries) {
    static std::map<std::int64_t, std::string> made;
    std::string& bytes = made[entries];
    if (bytes.empty()) {
        const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        for (std::int64_t i = 0; i < entries; ++i) {
            CFDictionarySetValue(dict.get(), Text(KeyOf(i)).get(), NestedEntry(i).get());
        }
        bytes = bench::BinaryBytes(dict.get());
        std::ofstream(Root().Folder() / (NestedDomainName(entries) + ".plist"), std::ios::binary)
            << bytes;
    }
    return bytes;
}

void NestedCodecReadWrite(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    state.counters["fileMB"] = static_cast<double>(NestedBytes(entries).size()) / 1e6;
    ReadWriteEachIteration(state, Root().Folder() / (NestedDomainName(entries) + ".plist"));
}

void NestedPlistconvReadWrite(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    NestedBytes(entries); // the file, made once
    WholeProcessReadWrite(state, Root().Folder() / (NestedDomainName(entries) + ".plist"));
}

// Types one key into the filter field; answers the milliseconds from the key until the list,
// rebuilt after the field's pause (or at once, with Return after the key), is idle and painted.
double TypeIntoFilter(DefaultsWin& window, QLineEdit* line, Qt::Key key, bool atOnce) {
    const std::int64_t rebuilds = window.Rebuilds();
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(line, key);
    if (atOnce) {
        QTest::keyClick(line, Qt::Key_Return);
    }
    while (window.Rebuilds() == rebuilds) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    Idle();
    Paint(window);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The counter of a step: "1", "12", "123" as typed, "12<", "1<", "<" after a Backspace.
std::string TypedStepName(std::size_t step) {
    return kTypedFilters[step] + (step >= 3 ? "<" : "");
}

void TypeFilters(benchmark::State& state, bool atOnce) {
    const std::int64_t entries = state.range(0);
    NestedBytes(entries);
    for (auto _ : state) {
        _CFPreferencesResetForTests();
        DefaultsWin* const window = bench::OpenWindow(NestedDomainName(entries));
        Settle(*window);
        QLineEdit* const line = FilterLine(*window);
        double total = 0;
        for (std::size_t step = 0; step < kTypedFilters.size(); ++step) {
            const Qt::Key key =
                step < 3 ? static_cast<Qt::Key>(kTypedFilters[2][step]) : Qt::Key_Backspace;
            const double ms = TypeIntoFilter(*window, line, key, atOnce);
            if (window->lb()->FilterText() != kTypedFilters[step]) {
                std::abort();
            }
            total += ms;
            state.counters["ms " + TypedStepName(step)] = ms;
            state.counters["rows " + TypedStepName(step)] =
                static_cast<double>(window->lb()->ListCount());
        }
        CloseWindow(window);
        state.SetIterationTime(total / 1e3);
    }
}

void FilterTyped(benchmark::State& state) {
    TypeFilters(state, false);
}

// The same keys, each followed by Return, which filters at once: the work without the pause,
// whose timer may also fire a little late.
void FilterTypedAtOnce(benchmark::State& state) {
    TypeFilters(state, true);
}

// Memory of a fresh process: the benchmark starts itself as a child that opens the window on one
// domain, lets it settle, idle and paint, and tells its resident memory (VmRSS) and its peak
// (VmHWM) as /proc has them, without a trim or a warm-up.
constexpr std::string_view kHeldMemoryChild = "--held-memory-of=";

struct ProcessMemory {
    double resident = 0;
    double peak = 0;
};

ProcessMemory MemoryOfThisProcess() {
    ProcessMemory memory;
    std::ifstream status("/proc/self/status");
    std::string field;
    double kilobytes = 0;
    while (status >> field) {
        if (field == "VmRSS:" && status >> kilobytes) {
            memory.resident = kilobytes * 1024;
        } else if (field == "VmHWM:" && status >> kilobytes) {
            memory.peak = kilobytes * 1024;
        }
    }
    return memory;
}

int HeldMemoryChild(const std::string& domain) {
    DefaultsWin* const window = bench::OpenWindow(domain);
    if (window == nullptr) {
        return 1;
    }
    Settle(*window);
    const ProcessMemory memory = MemoryOfThisProcess();
    std::printf("%.0f %.0f\n", memory.resident, memory.peak);
    return 0;
}

ProcessMemory MemoryOfFreshProcess(const std::string& domain) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString(std::string(kHeldMemoryChild) + domain)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::abort();
    }
    ProcessMemory memory;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &memory.resident,
                    &memory.peak) != 2) {
        std::abort();
    }
    return memory;
}

void HeldMemoryOf(benchmark::State& state, const std::string& domain, double fileBytes) {
    ProcessMemory memory;
    for (auto _ : state) {
        memory = MemoryOfFreshProcess(domain);
    }
    state.counters["residentMB"] = memory.resident / 1e6;
    state.counters["peakMB"] = memory.peak / 1e6;
    state.counters["fileMB"] = fileBytes / 1e6;
}

void HeldMemory(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    Root().Restore(entries);
    HeldMemoryOf(state, DomainName(entries), static_cast<double>(Root().Bytes(entries).size()));
}

void NestedHeldMemory(benchmark::State& state) {
    const std::int64_t entries = state.range(0);
    HeldMemoryOf(state, NestedDomainName(entries),
                 static_cast<double>(NestedBytes(entries).size()));
}

void TypedSizes(benchmark::internal::Benchmark* b) {
    b->Arg(20000)->Arg(200000)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
    b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(NestedCodecReadWrite)->Apply(TypedSizes)->Iterations(5);
BENCHMARK(NestedPlistconvReadWrite)->Apply(TypedSizes)->Iterations(5);
BENCHMARK(FilterTyped)->Apply(TypedSizes)->UseManualTime();
BENCHMARK(FilterTypedAtOnce)->Apply(TypedSizes)->UseManualTime();
BENCHMARK(HeldMemory)->Arg(kSmall)->Apply(TypedSizes);
BENCHMARK(NestedHeldMemory)->Apply(TypedSizes);

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(20000)->Arg(200000)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(CodecRead)->Apply(Sizes);
BENCHMARK(CodecReadWrite)->Apply(Sizes);
BENCHMARK(PlistconvReadWrite)->Apply(Sizes);
BENCHMARK(Open)->Arg(kSmall)->Apply(Sizes);
BENCHMARK(ValueTyped)->Apply(Sizes);
BENCHMARK(BooleanToggled)->Apply(Sizes);
BENCHMARK(KeyRenamed)->Apply(Sizes);
BENCHMARK(EntryAdded)->Apply(Sizes);
BENCHMARK(EntryDeleted)->Apply(Sizes);
BENCHMARK(Undo)->Apply(Sizes);
BENCHMARK(Redo)->Apply(Sizes);
BENCHMARK(FilterKeystroke)->Apply(Sizes);

// Pasting many entries, and undoing and redoing the paste: an XML dictionary of N entries of the
// same mixed values (keys "pasted.…") on the clipboard, pasted with Ctrl+V into the domain of 10
// entries, at its top level (nothing selected) or into its dictionary "entry.000000" (selected
// and expanded); then Ctrl+Z and Ctrl+Shift+Z. Each beside the codec's read+write of the file the
// paste leaves. Also 5,000 and 20,000 entries pasted at the top level of the domain of 200,000
// entries, among its rows.
enum class PastePlace { TopLevel, IntoDictionary, AmongManyRows };

constexpr std::int64_t kManyRows = 200000;

std::int64_t EntriesBeforePaste(PastePlace place) {
    return place == PastePlace::AmongManyRows ? kManyRows : kSmall;
}

std::string PastedKey(std::int64_t i) {
    char key[32];
    std::snprintf(key, sizeof key, "pasted.%06lld", static_cast<long long>(i));
    return key;
}

cf::Owned<CFMutableDictionaryRef> PastedEntries(std::int64_t count) {
    cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (std::int64_t i = 0; i < count; ++i) {
        CFDictionarySetValue(dict.get(), Text(PastedKey(i)).get(), Entry(i).get());
    }
    return dict;
}

// The clipboard's text for a paste of count entries, made once.
const std::string& PastedXML(std::int64_t count) {
    static std::map<std::int64_t, std::string> texts;
    std::string& text = texts[count];
    if (text.empty()) {
        const cf::Owned<CFDataRef> data(CFPropertyListCreateData(
            nullptr, PastedEntries(count).get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        text.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                    static_cast<std::size_t>(CFDataGetLength(data.get())));
    }
    return text;
}

// The file that a paste of count entries leaves, made once, for the yardstick.
fs::path PastedFile(std::int64_t count, PastePlace place) {
    const fs::path file = Root().Folder() / ("com.example.Pasted" + std::to_string(count) +
                                             (place == PastePlace::TopLevel         ? ""
                                              : place == PastePlace::IntoDictionary ? ".nested"
                                                                                    : ".among") +
                                             ".plist");
    if (!fs::exists(file)) {
        const cf::Owned<CFMutableDictionaryRef> domain(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        for (std::int64_t i = 0; i < EntriesBeforePaste(place); ++i) {
            CFDictionarySetValue(domain.get(), Text(KeyOf(i)).get(), Entry(i).get());
        }
        const cf::Owned<CFMutableDictionaryRef> pasted = PastedEntries(count);
        if (place != PastePlace::IntoDictionary) {
            CFDictionaryApplyFunction(
                pasted.get(),
                [](const void* key, const void* value, void* into) {
                    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(into), key, value);
                },
                domain.get());
        } else {
            const cf::Owned<CFStringRef> name = Text(KeyOf(0));
            const cf::Owned<CFMutableDictionaryRef> inner(CFDictionaryCreateMutableCopy(
                nullptr, 0,
                static_cast<CFDictionaryRef>(CFDictionaryGetValue(domain.get(), name.get()))));
            CFDictionaryApplyFunction(
                pasted.get(),
                [](const void* key, const void* value, void* into) {
                    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(into), key, value);
                },
                inner.get());
            CFDictionarySetValue(domain.get(), name.get(), inner.get());
        }
        std::ofstream(file, std::ios::binary) << bench::BinaryBytes(domain.get());
    }
    return file;
}

// A window on the domain pasted into, with the paste's place chosen and the clipboard filled.
class PasteSession : public Session {
public:
    PasteSession(std::int64_t count, PastePlace place)
        : Session(EntriesBeforePaste(place)), mPlace(place) {
        framework::Clipboard::Put(PastedXML(count));
        ChoosePlace();
    }
    // Ctrl+V, Ctrl+Z or Ctrl+Shift+Z, until everything it caused is done.
    void Press(const QKeySequence& keys) const {
        if (!Shortcut(Window(), keys)) {
            std::abort();
        }
        Done();
    }
    void Paste() const {
        ChoosePlace();
        Press(QKeySequence(Qt::CTRL | Qt::Key_V));
    }
    void Undo() const { Press(QKeySequence(Qt::CTRL | Qt::Key_Z)); }
    void Redo() const { Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)); }

private:
    void ChoosePlace() const {
        if (mPlace != PastePlace::IntoDictionary) {
            List().SetListIndex(-1);
            List().setFocus();
            Idle();
            return;
        }
        const std::int64_t row = Select(KeyOf(0));
        List().SetExpanded(row, true);
        Done();
    }

    PastePlace mPlace;
};

void PasteCodecReadWrite(benchmark::State& state, PastePlace place) {
    ReadWriteEachIteration(state, PastedFile(state.range(0), place));
}

void PastePlistconvReadWrite(benchmark::State& state, PastePlace place) {
    WholeProcessReadWrite(state, PastedFile(state.range(0), place));
}

// The paste timed; each iteration first undoes the one before, untimed.
void Paste(benchmark::State& state, PastePlace place) {
    PasteSession session(state.range(0), place);
    bool pasted = false;
    Changes(
        state, session,
        [&] {
            if (std::exchange(pasted, true)) {
                session.Undo();
            }
        },
        [&] { session.Paste(); });
}

void PasteUndone(benchmark::State& state, PastePlace place) {
    PasteSession session(state.range(0), place);
    session.Paste();
    Changes(
        state, session, [&] { session.Redo(); }, [&] { session.Undo(); });
}

void PasteRedone(benchmark::State& state, PastePlace place) {
    PasteSession session(state.range(0), place);
    session.Paste();
    Changes(
        state, session, [&] { session.Undo(); }, [&] { session.Redo(); });
}

void PasteSizes(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(20000)->Arg(50000)->Arg(200000);
    b->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(PasteCodecReadWrite, top, PastePlace::TopLevel)->Apply(PasteSizes);
BENCHMARK_CAPTURE(PastePlistconvReadWrite, top, PastePlace::TopLevel)->Apply(PasteSizes);
BENCHMARK_CAPTURE(Paste, top, PastePlace::TopLevel)->Apply(PasteSizes);
BENCHMARK_CAPTURE(PasteUndone, top, PastePlace::TopLevel)->Apply(PasteSizes);
BENCHMARK_CAPTURE(PasteRedone, top, PastePlace::TopLevel)->Apply(PasteSizes);
BENCHMARK_CAPTURE(PasteCodecReadWrite, nested, PastePlace::IntoDictionary)->Apply(PasteSizes);
BENCHMARK_CAPTURE(PastePlistconvReadWrite, nested, PastePlace::IntoDictionary)->Apply(PasteSizes);
BENCHMARK_CAPTURE(Paste, nested, PastePlace::IntoDictionary)->Apply(PasteSizes);
BENCHMARK_CAPTURE(PasteUndone, nested, PastePlace::IntoDictionary)->Apply(PasteSizes);
BENCHMARK_CAPTURE(PasteRedone, nested, PastePlace::IntoDictionary)->Apply(PasteSizes);

void PasteAmongManyRowsSizes(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(20000);
    b->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(PasteCodecReadWrite, among, PastePlace::AmongManyRows)
    ->Apply(PasteAmongManyRowsSizes);
BENCHMARK_CAPTURE(PastePlistconvReadWrite, among, PastePlace::AmongManyRows)
    ->Apply(PasteAmongManyRowsSizes);
BENCHMARK_CAPTURE(Paste, among, PastePlace::AmongManyRows)->Apply(PasteAmongManyRowsSizes);
BENCHMARK_CAPTURE(PasteUndone, among, PastePlace::AmongManyRows)->Apply(PasteAmongManyRowsSizes);
BENCHMARK_CAPTURE(PasteRedone, among, PastePlace::AmongManyRows)->Apply(PasteAmongManyRowsSizes);

// The medians of the run, by benchmark name and size.
struct Median {
    double seconds = 0;
    std::map<std::string, double> counters;
};
std::map<std::string, std::map<std::int64_t, Median>> gMedians;

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const std::int64_t size = std::stoll(run.run_name.args);
            Median& median = gMedians[name][size];
            median.seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [counter, value] : run.counters) {
                median.counters[counter] = value.value;
            }
        }
    }
};

const Median* Find(const std::string& name, std::int64_t size) {
    const auto byName = gMedians.find(name);
    if (byName == gMedians.end()) {
        return nullptr;
    }
    const auto bySize = byName->second.find(size);
    return bySize == byName->second.end() ? nullptr : &bySize->second;
}

// The figure at 20,000 entries in ms, beside which one at 200,000 is set; 0 for none.
double At20000(const std::string& name, std::int64_t size) {
    const Median* const small = Find(name, 20000);
    return size == 20000 || small == nullptr ? 0 : small->seconds * 1e3;
}

// A budget of `times` the codec's read+write plus `plus` ms.
struct Budget {
    double times = 0;
    double plus = 0;
    double Of(const Median* readWrite) const {
        return readWrite == nullptr ? 0 : times * readWrite->seconds * 1e3 + plus;
    }
};

// The figure against the budget from the whole-process read+write as well ("" when there is no
// such figure).
std::string AgainstPlistconv(double value, const Median* whole, Budget budget) {
    if (whole == nullptr) {
        return "";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%8.1fms %6.2f", whole->seconds * 1e3,
                  value / budget.Of(whole));
    return text;
}

void PrintTable() {
    std::printf("\n%-16s %8s %11s %10s %8s %11s %10s %10s %6s %s\n", "figure", "entries", "median",
                "read+write", "x r+w", "budget", "x budget", "plistconv", "x its", "x 20,000");
    for (const std::int64_t size : {std::int64_t{20000}, std::int64_t{200000}}) {
        const Median* const rw = Find("CodecReadWrite", size);
        const Median* const whole = Find("PlistconvReadWrite", size);
        const Median* const read = Find("CodecRead", size);
        if (rw == nullptr) {
            continue;
        }
        // A fixed budget, or the codec's own read, has nothing to set beside plistconv.
        const auto line = [&](const std::string& name, double value, Budget budget,
                              const char* unit, double at20000, bool besidePlistconv = true) {
            const double limit = budget.Of(rw);
            std::printf("%-16s %8lld %9.1f%-2s %8.1fms %8.2f %9.1f%-2s %9.2f %17s %s\n",
                        name.c_str(), static_cast<long long>(size), value, unit, rw->seconds * 1e3,
                        value / (rw->seconds * 1e3), limit, unit, value / limit,
                        AgainstPlistconv(value, besidePlistconv ? whole : nullptr, budget).c_str(),
                        at20000 > 0 ? std::to_string(value / at20000).substr(0, 5).c_str() : "");
        };
        if (read != nullptr) {
            line("codec read", read->seconds * 1e3, {1, 0}, "ms", 0, false);
        }
        const Median* const small = Find("Open", kSmall);
        if (const Median* const open = Find("Open", size); open != nullptr && small != nullptr) {
            const Median* const open20000 = Find("Open", 20000);
            const double more = (open->seconds - small->seconds) * 1e3;
            const double more20000 =
                open20000 != nullptr ? (open20000->seconds - small->seconds) * 1e3 : 0;
            line("open (+ vs 10)", more, {3, 100}, "ms", size == 20000 ? 0 : more20000);
            // What the domain costs: the window of this domain less that of a small one.
            const double file = static_cast<double>(Root().Bytes(size).size()) / 1e6;
            const auto held = [&](const char* counter) {
                const auto found = open->counters.find(counter);
                const auto base = small->counters.find(counter);
                return found == open->counters.end() || base == small->counters.end()
                           ? 0.0
                           : found->second - base->second;
            };
            for (const auto& [label, counter] :
                 {std::pair{"resident held", "residentMB"}, std::pair{"heap held", "heapMB"}}) {
                std::printf("%-16s %8lld %9.1fMB %10s %8s %9.1fMB %9.2f  (%.1f x the file)\n",
                            label, static_cast<long long>(size), held(counter), "", "", 8 * file,
                            held(counter) / (8 * file), held(counter) / file);
            }
        }
        for (const char* name : {"ValueTyped", "BooleanToggled", "KeyRenamed", "EntryAdded",
                                 "EntryDeleted", "Undo", "Redo"}) {
            if (const Median* const change = Find(name, size)) {
                line(name, change->seconds * 1e3, {1.5, 50}, "ms", At20000(name, size));
            }
        }
        if (const Median* const filter = Find("FilterKeystroke", size)) {
            line("FilterKeystroke", filter->seconds * 1e3, {0, 150}, "ms",
                 At20000("FilterKeystroke", size), false);
        }
    }
}

// Paste, undo and redo beside the read+write of the file they leave: within 3 x read+write +
// 0.1 s; 50,000 entries within 12 x 5,000, and 200,000 within 11 x 20,000.
void PrintPasteTable() {
    std::printf("\n%-18s %8s %11s %10s %8s %11s %10s %10s %6s %s\n", "figure", "entries", "median",
                "read+write", "x r+w", "budget", "x budget", "plistconv", "x its", "growth");
    for (const char* place : {"top", "nested", "among"}) {
        const std::string suffix = std::string("/") + place;
        for (const std::int64_t size : {5000, 20000, 50000, 200000}) {
            const Median* const rw = Find("PasteCodecReadWrite" + suffix, size);
            const Median* const whole = Find("PastePlistconvReadWrite" + suffix, size);
            if (rw == nullptr) {
                continue;
            }
            for (const char* name : {"Paste", "PasteUndone", "PasteRedone"}) {
                const Median* const figure = Find(name + suffix, size);
                if (figure == nullptr) {
                    continue;
                }
                // Growth against the size a tenth or a quarter as big.
                const std::int64_t base = size == 50000 ? 5000 : size == 200000 ? 20000 : 0;
                const Median* const smaller = base > 0 ? Find(name + suffix, base) : nullptr;
                const double ms = figure->seconds * 1e3;
                const Budget within{3, 100};
                const double budget = within.Of(rw);
                std::printf("%-18s %8lld %9.1fms %8.1fms %8.2f %9.1fms %9.2f %17s %s\n",
                            (name + suffix).c_str(), static_cast<long long>(size), ms,
                            rw->seconds * 1e3, figure->seconds / rw->seconds, budget, ms / budget,
                            AgainstPlistconv(ms, whole, within).c_str(),
                            smaller != nullptr
                                ? (std::to_string(figure->seconds / smaller->seconds).substr(0, 5) +
                                   " x " + std::to_string(base))
                                      .c_str()
                                : "");
            }
        }
    }
}

double CounterOf(const Median* median, const std::string& counter) {
    if (median == nullptr) {
        return 0;
    }
    const auto found = median->counters.find(counter);
    return found == median->counters.end() ? 0 : found->second;
}

// The typed filter's keystrokes, each within 1.5 x the codec's read+write + 50 ms: from the key
// through the field's fixed pause (by itself more than the budget of a small domain), and the
// same key with Return, which filters at once (the work alone). Then the memory
// of a fresh process with the domain open above one with the domain of 10 entries, within 8 x the
// file (resident) and 12 x the file (peak); each at 200,000 beside its figure at 20,000.
void PrintTypedFilterAndMemory() {
    std::printf("\n%-22s %8s %10s %10s %9s %9s %8s %10s %6s\n", "figure", "entries", "median",
                "budget", "x budget", "x 20,000", "rows", "plistconv", "x its");
    const auto line = [](const std::string& figure, std::int64_t size, double value, double budget,
                         const char* unit, double at20000, double rows,
                         const std::string& againstPlistconv = "") {
        std::printf("%-22s %8lld %8.1f%-2s %8.1f%-2s %9.2f %9s %8.0f %17s\n", figure.c_str(),
                    static_cast<long long>(size), value, unit, budget, unit, value / budget,
                    at20000 > 0 ? std::to_string(value / at20000).substr(0, 5).c_str() : "", rows,
                    againstPlistconv.c_str());
    };
    for (const std::int64_t size : {std::int64_t{20000}, std::int64_t{200000}}) {
        const Median* const rw = Find("NestedCodecReadWrite", size);
        const Median* const whole = Find("NestedPlistconvReadWrite", size);
        const Median* const typed = Find("FilterTyped", size);
        if (rw == nullptr || typed == nullptr) {
            continue;
        }
        const Budget within{1.5, 50};
        const double budget = within.Of(rw);
        line("codec read+write", size, rw->seconds * 1e3, budget, "ms", 0, 0);
        for (std::size_t step = 0; step < kTypedFilters.size(); ++step) {
            const std::string name = TypedStepName(step);
            const double ms = CounterOf(typed, "ms " + name);
            line("filter \"" + name + "\"", size, ms, budget, "ms",
                 size == 20000 ? 0 : CounterOf(Find("FilterTyped", 20000), "ms " + name),
                 CounterOf(typed, "rows " + name), AgainstPlistconv(ms, whole, within));
            if (const Median* const atOnce = Find("FilterTypedAtOnce", size)) {
                const Median* const atOnce20000 = Find("FilterTypedAtOnce", 20000);
                const double msAtOnce = CounterOf(atOnce, "ms " + name);
                line("  at once (Return)", size, msAtOnce, budget, "ms",
                     size == 20000 || atOnce20000 == nullptr ? 0
                                                             : CounterOf(atOnce20000, "ms " + name),
                     CounterOf(atOnce, "rows " + name), AgainstPlistconv(msAtOnce, whole, within));
            }
        }
    }
    const Median* const small = Find("HeldMemory", kSmall);
    for (const char* name : {"HeldMemory", "NestedHeldMemory"}) {
        for (const std::int64_t size : {std::int64_t{20000}, std::int64_t{200000}}) {
            const Median* const held = Find(name, size);
            if (held == nullptr || small == nullptr) {
                continue;
            }
            const double file = CounterOf(held, "fileMB");
            const auto above = [&](const char* counter) {
                return CounterOf(held, counter) - CounterOf(small, counter);
            };
            const auto at20000 = [&](const char* counter) {
                const Median* const held20000 = Find(name, 20000);
                return size == 20000 || held20000 == nullptr
                           ? 0
                           : CounterOf(held20000, counter) - CounterOf(small, counter);
            };
            const std::string figure = std::string(name) == "HeldMemory" ? "" : "nested ";
            line(figure + "resident above 10", size, above("residentMB"), 8 * file, "MB",
                 at20000("residentMB"), 0);
            line(figure + "peak above 10", size, above("peakMB"), 12 * file, "MB",
                 at20000("peakMB"), 0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    bench::DropOffscreenPlatformWarnings();
    const std::string_view first = argc > 1 ? argv[1] : "";
    const bool heldMemoryChild = first.starts_with(kHeldMemoryChild);
    if (!heldMemoryChild) {
        Root(); // the domains' files, before the application reads its settings
    }
    Cocoa::StartBridge();
    DefaultsWin::Install();
    App app;
    if (heldMemoryChild) {
        return HeldMemoryChild(std::string(first.substr(kHeldMemoryChild.size())));
    }
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable();
    PrintPasteTable();
    PrintTypedFilterAndMemory();
    benchmark::Shutdown();
    return 0;
}
