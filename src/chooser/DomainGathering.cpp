/*
 * Merges the domain names from several sources into one sorted list without duplicates. Gather
 * feeds the map's names, or failing a map the command's output as split by CommandNames, into a
 * NameSet, then adds the application list. The order matters, because the first spelling of a name
 * wins. Blank names and the global domain are dropped from the merged set, and the rest is sorted.
 * Output that cannot be split becomes a log line by way of OneLineExcerpt, and nothing is kept
 * between calls.
 */
#include "chooser/DomainGathering.h"

#include "framework/TextCase.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <unordered_set>

namespace DomainGathering {

namespace {

constexpr std::string_view kGlobalDomain = "kCFPreferencesAnyApplication";
constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";
// Enough of a wrong output to recognise it in the log.
constexpr std::size_t kExcerptCharacters = 200;

// The names seen so far, each once whatever its letter case, in the spelling seen first.
class NameSet {
public:
    void Add(std::string name) {
        // The set holds folded names and the vector the original ones. After "com.Example", adding
        // "com.example" finds its folded form present and changes nothing.
        if (mFolded.insert(framework::FoldCase(name)).second) {
            mNames.push_back(std::move(name));
        }
    }
    // The reference is writable because Gather moves the strings out, after which the set must not
    // be used for names again.
    std::vector<std::string>& Names() { return mNames; }

private:
    std::unordered_set<std::string> mFolded;
    std::vector<std::string> mNames;
};

bool IsBlank(std::string_view name) {
    return name.find_first_not_of(kWhiteSpace) == std::string_view::npos;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view RightTrimmed(std::string_view text) {
    const std::size_t end = text.find_last_not_of(kWhiteSpace);
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Sorted ignoring case; names equal but for case (none are left here) by their bytes.
void SortIgnoringCase(std::vector<std::string>& names) {
    // Each name is folded once, not at each comparison. Indexes are sorted instead of names so
    // that both vectors stay aligned: {"b", "A"} folds to {"b", "a"}, the order becomes {1, 0},
    // and the result is {"A", "b"}.
    std::vector<std::string> folded(names.size());
    std::transform(names.begin(), names.end(), folded.begin(),
                   [](const std::string& name) { return framework::FoldCase(name); });
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byFolded = folded[a].compare(folded[b]);
        return byFolded != 0 ? byFolded < 0 : names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::size_t index : order) {
        // Moving out is sound because order holds each index exactly once, so no emptied string is
        // read again.
        sorted.push_back(std::move(names[index]));
    }
    names = std::move(sorted);
}

bool IsContinuationByte(unsigned char byte) {
    // In UTF-8 the bytes after a character's first have the top bits 10. "é" is C3 A9: A9 & C0
    // gives 80, a continuation, while C3 & C0 gives C0.
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string OneLineExcerpt(std::string_view text, std::size_t maxCharacters) {
    std::string line;
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuationByte(byte)) {
            // The limit is tested only at a character's first byte, so the cut never splits one.
            // With a limit of 2, "aéb" stops at "b" (index 3 of 4 bytes) and gives "aé… (4
            // bytes)".
            if (characters == maxCharacters) {
                break;
            }
            ++characters;
        }
        switch (byte) {
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\\':
            line += "\\\\";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                // The longest escape, such as "\x1b", takes four characters and the closing zero,
                // so eight bytes suffice.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                line += escaped;
            } else {
                line += static_cast<char>(byte);
            }
        }
    }
    // Only the break above leaves i short of the end, so a text of exactly maxCharacters
    // characters gets no suffix.
    if (i < text.size()) {
        line += "… (" + std::to_string(text.size()) + " bytes)";
    }
    return line;
}

std::vector<std::string> CommandNames(std::string_view output, const std::string& commandText,
                                      std::vector<std::string>& logLines) {
    // Trimming first removes the line end that closes the output, so a line feed still found means
    // a second line.
    const std::string_view text = RightTrimmed(output);
    if (text.find('\n') != std::string_view::npos) {
        logLines.push_back("Unexpected result from '" + commandText +
                           "' command: " + OneLineExcerpt(text, kExcerptCharacters));
        return {};
    }
    std::vector<std::string> names;
    constexpr std::string_view kSeparator = ", ";
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(kSeparator, start);
        // For the last name end is npos, and substr limits the huge count to what remains. "a, b"
        // gives "a" with end 1, then start 3 gives "b". An empty text gives one empty name, which
        // Gather drops as blank.
        names.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + kSeparator.size();
    }
    return names;
}

Result Gather(const Sources& sources) {
    Result result;
    NameSet set;
    // A map that is present but empty still counts as a map, so the command is not run for it.
    if (sources.mapNames) {
        for (const std::string& name : *sources.mapNames) {
            set.Add(name);
        }
    } else if (sources.commandOutput) {
        // A failed command, or output that is no list of names, still leaves the application
        // list to go on with.
        if (const std::optional<std::string> output = sources.commandOutput()) {
            for (std::string& name : CommandNames(*output, sources.commandText, result.logLines)) {
                set.Add(std::move(name));
            }
        }
    }
    if (sources.applications) {
        for (const std::optional<std::string>& name : *sources.applications) {
            if (name) {
                set.Add(*name);
            }
        }
    }
    for (std::string& name : set.Names()) {
        if (!IsBlank(name) && !framework::EqualsIgnoringCase(name, kGlobalDomain)) {
            result.names.push_back(std::move(name));
        }
    }
    SortIgnoringCase(result.names);
    return result;
}

} // namespace DomainGathering
