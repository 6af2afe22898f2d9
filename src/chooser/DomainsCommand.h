#pragma once
// The `defaults domains` command, which lists the domain names when the store offers no
// application map. It is the project's own `defaults` tool, which the build puts beside the
// program's executable; it runs from there with an argument list (never through a shell), the
// store root in its environment, a time limit and a cap on its output. Only its standard output
// counts, and only when it exits with 0 in time and whole: anything else is one line in the system
// log and no output.

#include "framework/ui/ShellTypes.h"

#include <chrono>
#include <optional>
#include <string>

namespace DomainsCommand {

inline constexpr std::chrono::seconds kTimeLimit{10};
// Far beyond the names of any store (5,000 domains print about 200 KB).
inline constexpr qint64 kOutputCap = 16 * 1024 * 1024;

// The tool's path: "defaults" in the executable's folder.
QString ToolPath();
// The command as the log names it: the tool's path and its argument.
std::string CommandText();
// The options it runs with: standard output only, the limits above, and this program's
// environment with VELLUMARK_ROOT made absolute (or left out when the store is the real one).
framework::ShellOptions Options();

// The output of a run, or nothing (with a line in the log) when the run does not count.
std::optional<std::string> OutputOf(const framework::ShellResult& run);
// Runs the command through the framework's services; its output as OutputOf gives it.
std::optional<std::string> Run();

} // namespace DomainsCommand
