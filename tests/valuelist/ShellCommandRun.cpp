/*
 * Runs a command line in bash with a nearly bare environment and reports its exit status, error
 * output, traced commands and effect on the files below a store root. The store is read before and
 * after the run, and the two snapshots are compared by content. A temporary folder supplies the
 * tool, the working directory and the trace file, and it must outlive the collection of results
 * because its destructor deletes them.
 */
#include "ShellCommandRun.h"

#include "ToolRunner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Every regular file below root with its contents.
std::map<fs::path, std::string> Snapshot(const fs::path& root) {
    std::map<fs::path, std::string> files;
    // A root that cannot be opened gives an empty map, so a store first created by the command
    // shows up as new files.
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[it->path()] = bytes.str();
        }
    }
    return files;
}

// Lists new or altered files first, then removed ones, so no path appears twice. Rewriting a file
// with identical bytes does not count as a change.
std::vector<fs::path> Changes(const std::map<fs::path, std::string>& before,
                              const std::map<fs::path, std::string>& after) {
    std::vector<fs::path> changed;
    for (const auto& [file, bytes] : after) {
        const auto old = before.find(file);
        if (old == before.end() || old->second != bytes) {
            changed.push_back(file);
        }
    }
    for (const auto& [file, bytes] : before) {
        if (!after.contains(file)) {
            changed.push_back(file);
        }
    }
    return changed;
}

std::vector<std::string> Entries(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> entries;
    // The NUL ends an entry rather than separating two, so "a\0b\0" gives two entries with no
    // empty one after them. A file that cannot be opened gives none.
    for (std::string entry; std::getline(in, entry, '\0');) {
        entries.push_back(entry);
    }
    return entries;
}

// A folder of its own for one run: bin/ with the tool, an empty work/ to run in, the trace.
class RunFolder {
public:
    RunFolder() {
        // mkdtemp overwrites the X characters in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "vm-shell-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        mPath = pattern;
        fs::create_directories(Bin());
        fs::create_directories(Work());
        // PATH holds just this folder, so a bare "defaults" resolves to this link, while other
        // external programs need a path.
        fs::create_symlink(VM_DEFAULTS_TOOL, Bin() / "defaults");
    }
    ~RunFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(mPath, error);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    fs::path Bin() const { return mPath / "bin"; }
    fs::path Work() const { return mPath / "work"; }
    fs::path Trace() const { return mPath / "trace"; }

private:
    fs::path mPath;
};

// Entries end in NUL, since a command's text may hold line breaks.
constexpr char kTraceSetup[] =
    "set -T; trap 'printf \"%s\\0\" \"$BASH_COMMAND\" >> \"$TRACE\"' DEBUG";

} // namespace

ShellRun RunInShell(const std::string& commandLine, const fs::path& storeRoot, ShellEntry entry) {
    const RunFolder folder;
    // This must be taken before the shell starts, or the command's own changes would become the
    // baseline.
    const std::map<fs::path, std::string> before = Snapshot(storeRoot);
    // Nothing of the test's environment but the sanitizers' settings reaches the shell.
    std::vector<std::string> words{"-i",
                                   "-C",
                                   folder.Work().string(),
                                   "PATH=" + folder.Bin().string(),
                                   "VELLUMARK_ROOT=" + storeRoot.string(),
                                   "TRACE=" + folder.Trace().string(),
                                   "HISTFILE=/dev/null"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            words.push_back(std::string(name) + "=" + value);
        }
    }
    words.insert(words.end(), {"/bin/bash", "--norc", "--noprofile"});
    std::string input;
    if (entry == ShellEntry::Script) {
        // The setup has its own line ahead of the command, so the DEBUG trap is active before the
        // command runs. With set -T, functions, command substitutions and subshells inherit the
        // trap too.
        words.insert(words.end(), {"-c", std::string(kTraceSetup) + "\n" + commandLine + "\n"});
    } else {
        // An interactive bash gets the same text as input instead of an argument, so interactive
        // behaviour such as history expansion applies.
        words.push_back("-i");
        input = std::string(kTraceSetup) + "\n" + commandLine + "\n";
    }
    const ToolResult result = runTool("/usr/bin/env", words, input);

    ShellRun run;
    run.status = result.exit_code;
    run.errors = result.error_output;
    run.commands = Entries(folder.Trace());
    run.changedFiles = Changes(before, Snapshot(storeRoot));
    // This sees what is left behind; a file created and deleted during the run goes unnoticed.
    run.workingFolderTouched = !fs::is_empty(folder.Work());
    return run;
}
