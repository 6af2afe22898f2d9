#pragma once
// The recent searches of the search fields. A field with an autosave name keeps them in the
// program's own settings domain under "Recent Searches " followed by the name, as an array of
// strings, most recent first; every field with that name shares them, in this process at once and
// in others from the file. A field without a name keeps its own list in memory.
//
// Loading takes the stored strings as they are (never trimmed to a field's limit, never written
// back; what is not a string is passed over). A search is added when the field sends it: it moves
// to the front, its duplicates go, and the list is cut to the field's limit; the settings are
// written and synchronised at once.

#include "platform/cf/CFBase.h"
#include "platform/cf/CFOwned.h"

#include <cstdint>
#include <string>
#include <vector>

namespace appkit {

// The largest limit a field takes; its default is 10.
inline constexpr std::int64_t kMaximumRecentsLimit = 254;
inline constexpr std::int64_t kDefaultMaximumRecents = 10;

std::string RecentSearchesKey(const std::string& autosaveName);
std::vector<std::string> LoadRecentSearches(const std::string& autosaveName);
// Writes and synchronises; a failed synchronisation writes one line to the system log.
void SaveRecentSearches(const std::string& autosaveName, const std::vector<std::string>& searches);

// The list with search at its front, without other copies of it, cut to limit entries. An empty
// search or a limit of 0 or less leaves the list as it is.
std::vector<std::string> WithRecentSearch(std::vector<std::string> searches,
                                          const std::string& search, std::int64_t limit);
// The list without duplicates (the first of each stays), cut to limit entries.
std::vector<std::string> LimitedRecentSearches(const std::vector<std::string>& searches,
                                               std::int64_t limit);

// A list as an immutable array of strings, and the strings of an array (other elements are
// passed over; nil gives none).
cf::Owned<CFArrayRef> StringArray(const std::vector<std::string>& strings);
std::vector<std::string> StringsOf(CFArrayRef array);

// The texts of the recent-searches menu: from the program's installed translation (context
// "NSSearchField", the key as source text) for the language of the user interface, otherwise
// the English text. An empty language means the user interface's; another language answers
// English, for which the program has the only texts.
enum class RecentsMenuText {
    RecentSearches,   // "NSSearchField.RecentSearchesLocalizedText"    "Recent Searches"
    NoRecentSearches, // "NSSearchField.NoRecentSearchesLocalizedText"  "No Recent Searches"
    ClearSearches,    // "NSSearchField.ClearSearchesLocalizedText"     "Clear"
};
std::string LocalizedRecentsMenuText(RecentsMenuText text, const std::string& language = {});

} // namespace appkit
