#pragma once
// The names of every preference domain of the current user, gathered from what the store offers:
// the keys of the application map or, when there is no map, the one line of domain names that
// the `defaults domains` command prints; then the names of the application list. Plain C++: the
// chooser hands in what it read, and gets the sorted names and the lines to log.
//
//     DomainGathering::Sources sources;
//     sources.mapNames = keysOfTheMap;                       // nullopt: no application map
//     sources.commandOutput = [] { return RunTheCommand(); }; // asked only without a map
//     sources.applications = namesOfTheApplicationList;
//     const DomainGathering::Result result = DomainGathering::Gather(sources);
//
// Names that differ only in letter case count once, in the spelling seen first (the map's or the
// command's before the application list's). Names that are empty or only white space, and the
// global domain's "kCFPreferencesAnyApplication" in any case, are left out; every other name
// stays exactly as given, untrimmed. The result is sorted ignoring case.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DomainGathering {

struct Sources {
    // The keys of the application map; nullopt when the store offers no map.
    std::optional<std::vector<std::string>> mapNames;
    // The command's standard output; nullopt when it gave none (it failed, or is missing).
    // Called only when there is no map.
    std::function<std::optional<std::string>()> commandOutput;
    // The command as it was run, for the log ("/path/defaults domains").
    std::string commandText;
    // The application list; nullopt when there is none. An element that is no text is nullopt
    // and is skipped.
    std::optional<std::vector<std::optional<std::string>>> applications;
};

struct Result {
    // Sorted ignoring case.
    std::vector<std::string> names;
    // Lines for the system log, one per problem met.
    std::vector<std::string> logLines;
};

Result Gather(const Sources& sources);

// The names of the command's output: right-trimmed, it must be one line of names separated by
// ", ". Output of more than one line gives no names and a log line that quotes it escaped and
// shortened to one line.
std::vector<std::string> CommandNames(std::string_view output, const std::string& commandText,
                                      std::vector<std::string>& logLines);

// The text on one line: line ends, tabs and other control characters escaped ("\n", "\x1b"),
// cut after maxCharacters characters with "…" and the full length in bytes.
std::string OneLineExcerpt(std::string_view text, std::size_t maxCharacters);

} // namespace DomainGathering
