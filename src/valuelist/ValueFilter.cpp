/*
 * Decides whether a value, a key or anything nested in a container matches the filter text. Both
 * the text and its case-folded form are kept, and two flags computed once let MatchesLeaf skip
 * making number and date texts that cannot match. ContainsMatch walks containers and hands keys to
 * MatchesKey and leaves to MatchesLeaf, which must agree with the matches flag of GetDisplayValue.
 * Answers for large strings and data are remembered in mSearched, which these const methods share
 * and fill.
 */
#include "valuelist/ValueFilter.h"

#include "corefoundation/CFType.h"
#include "corefoundation/PlatformStrings.h"
#include "framework/TextCase.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace {

bool IsContainer(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    return type == CFDictionaryGetTypeID() || type == CFArrayGetTypeID();
}

} // namespace

namespace {

// Whether every character of the folded filter text may occur in the text of some number: digits
// and the signs and separators of any locale (ASCII punctuation, other characters), the exponent
// "e", and the letters of "NaN" and "inf".
bool MayOccurInANumber(std::string_view folded) {
    return std::all_of(folded.begin(), folded.end(), [](char c) {
        // The cast keeps isalpha defined for bytes from 0x80 up, which belong to multi-byte
        // characters and pass. A filter "12b" fails on the "b", so no number text is made for it.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || !std::isalpha(byte) ||
               std::string_view("eaninfty").find(c) != std::string_view::npos;
    });
}

// Whether every character may occur in the text of a date: "YYYY-MM-DD HH:MM:SS".
bool MayOccurInADate(std::string_view folded) {
    return folded.find_first_not_of("0123456789-: ") == std::string_view::npos;
}

} // namespace

// Each initializer reads a member set before it, so the class must declare mText, then mFolded,
// then the two flags. The parameter is already moved from when mFolded is computed.
ValueFilter::ValueFilter(std::string text)
    : mText(std::move(text)), mFolded(framework::FoldCase(mText)),
      mNumbersMayMatch(MayOccurInANumber(mFolded)), mDatesMayMatch(MayOccurInADate(mFolded)) {}

bool ValueFilter::Matches(std::string_view text) const {
    return Active() && framework::ContainsFolded(text, mFolded);
}

// The whole word must be equal, not just contained: "yes" matches true, "ye" does not.
bool ValueFilter::MatchesBoolean(bool value) const {
    const auto is = [&](std::string_view word) {
        return framework::EqualsIgnoringCase(mText, word);
    };
    return value ? is("YES") || is("true") : is("NO") || is("false");
}

// Runs compute at once for values below kLargeValue, where searching again is cheap. For larger
// ones the answer is stored under the reference, not the content, so two equal values are searched
// separately.
template <class Compute>
bool ValueFilter::Searched(CFTypeRef value, std::size_t size, Compute compute) const {
    if (size < kLargeValue) {
        return compute();
    }
    if (const auto found = mSearched.find(value); found != mSearched.end()) {
        return found->second.matches;
    }
    const bool matches = compute();
    mSearched.emplace(
        value, Search{CoreFoundation::CFType::NewObject(value, false, CoreFoundation::kImmutable),
                      matches});
    return matches;
}

// Testing Active first keeps an inactive filter from adding entries to mSearched.
bool ValueFilter::MatchesValueText(CFTypeRef value, std::string_view text) const {
    return Active() && Searched(value, text.size(), [&] { return Matches(text); });
}

bool ValueFilter::MatchesData(CFTypeRef data) const {
    if (!Active()) {
        return false;
    }
    const std::string_view bytes = DataBytes(data);
    // Data matches as text or as hex: the bytes 61 62 63 are found by "abc" and by "6162". The hex
    // search runs only when the text search fails.
    return Searched(data, bytes.size(), [&] { return Matches(bytes) || HexContains(bytes); });
}

bool ValueFilter::MatchesLeaf(CFTypeRef value) const {
    if (!Active()) {
        return false;
    }
    // Looking here first saves converting a large string to text again just to reach the stored
    // answer in Searched.
    if (const auto found = mSearched.empty() ? mSearched.end() : mSearched.find(value);
        found != mSearched.end()) {
        return found->second.matches;
    }
    // As the value's display text matches (GetDisplayValue), without making texts that cannot.
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        const auto string = static_cast<CFStringRef>(value);
        if (const std::optional<std::string_view> ascii =
                CoreFoundation::detail::AsciiView(string)) {
            return MatchesValueText(value, *ascii);
        }
        return MatchesValueText(value, CoreFoundation::detail::ReadPlatformString(string));
    }
    if (type == CFBooleanGetTypeID()) {
        return MatchesBoolean(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0);
    }
    if (type == CFNumberGetTypeID()) {
        return mNumbersMayMatch && Matches(NumberText(value));
    }
    if (type == CFDateGetTypeID()) {
        return mDatesMayMatch && Matches(DateText(value));
    }
    if (type == CFDataGetTypeID()) {
        return MatchesData(value);
    }
    // No endless recursion: for the types left over, GetDisplayValue calls Matches and not this
    // method.
    return GetDisplayValue(value, *this).matches;
}

bool ValueFilter::ContainsMatch(CFTypeRef container) const {
    if (!Active()) {
        return false;
    }
    const auto childMatches = [&](CFTypeRef child) {
        return IsContainer(child) ? ContainsMatch(child) : MatchesLeaf(child);
    };
    if (CFGetTypeID(container) == CFDictionaryGetTypeID()) {
        const auto dictionary = static_cast<CFDictionaryRef>(container);
        const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dictionary));
        std::vector<const void*> keys(count);
        std::vector<const void*> values(count);
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        for (std::size_t i = 0; i < count; ++i) {
            // A matching key is enough, whatever its value; the walk stops at the first hit.
            if (MatchesKey(keys[i]) || childMatches(values[i])) {
                return true;
            }
        }
        return false;
    }
    const auto array = static_cast<CFArrayRef>(container);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        if (childMatches(CFArrayGetValueAtIndex(array, i))) {
            return true;
        }
    }
    return false;
}

bool ValueFilter::MatchesKey(CFTypeRef key) const {
    return Matches(KeyView(key).View());
}

bool ValueFilter::HexContains(std::string_view bytes) const {
    // The hex text holds digits, lower-case letters a to f once folded, and blanks.
    if (mFolded.find_first_not_of("0123456789abcdef ") != std::string::npos) {
        return false;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    constexpr std::size_t kChunk = 1 << 16;
    // A match across two pieces has at most this many characters in the first one. The folded text
    // must not be empty, or the subtraction wraps around; MatchesData calls this only while the
    // filter is active.
    const std::size_t keep = mFolded.size() - 1;
    std::string text;
    // The hex text is searched piece by piece; each piece starts with the end of the one before,
    // so a match across two pieces is found too.
    for (std::size_t start = 0; start < bytes.size(); start += kChunk) {
        const std::size_t end = std::min(bytes.size(), start + kChunk);
        for (std::size_t i = start; i < end; ++i) {
            // The index counts from the start of the data, so the grouping runs on across pieces.
            // DE AD BE EF 01 reads "deadbeef 01": "ef 01" is found, "ef01" is not.
            if (i > 0 && i % 4 == 0) {
                text += ' ';
            }
            const auto byte = static_cast<unsigned char>(bytes[i]);
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        if (text.find(mFolded) != std::string::npos) {
            return true;
        }
        // Keeps the last keep characters, or the whole text when it is shorter, where the
        // difference would otherwise wrap around.
        text.erase(0, text.size() - std::min(keep, text.size()));
    }
    return false;
}
