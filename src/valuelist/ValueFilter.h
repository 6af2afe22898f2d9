#pragma once
// What the value list's filter text matches. A text matches when it contains the filter text,
// letters compared without regard to case; an empty filter text matches nothing. A Boolean matches
// "YES" or "true" (true) and "NO" or "false" (false) as whole texts; data matches by its bytes
// taken as text or by its hex text. A dictionary or array holds a match when any key or value at
// any depth below it matches (the labels of array elements do not count).
//
// One filter serves one rebuild of the list and the expansions after it: a large value is searched
// once, and every later question about it is answered from that search.

#include "platform/cf/CFBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace CoreFoundation {
class CFType;
}

class ValueFilter {
public:
    explicit ValueFilter(std::string text = {});

    const std::string& Text() const { return mText; }
    bool Active() const { return !mText.empty(); }

    bool Matches(std::string_view text) const;
    bool MatchesBoolean(bool value) const;
    // The display text of value (a large one is searched once).
    bool MatchesValueText(CFTypeRef value, std::string_view text) const;
    // The bytes taken as text, or their hex text (HexString).
    bool MatchesData(CFTypeRef data) const;
    // A string, number, date, Boolean, data or other leaf value.
    bool MatchesLeaf(CFTypeRef value) const;
    // A dictionary key's text.
    bool MatchesKey(CFTypeRef key) const;
    // container must be a dictionary or an array.
    bool ContainsMatch(CFTypeRef container) const;

    // Values at least this many bytes long are searched once per filter.
    static constexpr std::size_t kLargeValue = 4096;
    // How many large values were searched (each once).
    std::int64_t LargeValueSearches() const { return static_cast<std::int64_t>(mSearched.size()); }

private:
    bool HexContains(std::string_view bytes) const;
    // The answer for a large value from its earlier search, or compute() remembered.
    template <class Compute>
    bool Searched(CFTypeRef value, std::size_t size, Compute compute) const;

    std::string mText;
    std::string mFolded;
    // Whether the filter text could be found in the text of any number, of any date.
    bool mNumbersMayMatch = false;
    bool mDatesMayMatch = false;
    // Large values searched so far, kept alive so that their addresses stay theirs.
    struct Search {
        std::shared_ptr<CoreFoundation::CFType> value;
        bool matches;
    };
    mutable std::unordered_map<CFTypeRef, Search> mSearched;
};
