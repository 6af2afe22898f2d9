#pragma once
// Runs a command line as a user would run a copied command: through bash, with the project's
// own defaults tool as the only program on PATH, inside the current temporary store root. It
// records every simple command the shell ran (a DEBUG trap that command substitutions inherit)
// and every file of the store root that the run created, changed or removed.
//
// Two ways in: as a script (bash -c), and pasted into an interactive shell (the line read from
// standard input with history expansion on, as a terminal's paste reaches it).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

enum class ShellEntry { Script, InteractivePaste };

struct ShellRun {
    int status = -1;
    std::string errors;
    // Each simple command as bash saw it before running it (quoting in bash's own form).
    std::vector<std::string> commands;
    // Paths below the store root whose contents differ after the run (created, changed, gone).
    std::vector<std::filesystem::path> changedFiles;
    // Whether the run left anything in its (empty) working folder.
    bool workingFolderTouched = false;
};

ShellRun RunInShell(const std::string& commandLine, const std::filesystem::path& storeRoot,
                    ShellEntry entry);
