#pragma once
// Text comparison without regard to letter case, as the framework compares text everywhere it
// does not say otherwise (dictionary keys, equality of two texts in a variant, sorting).
//
// Text is UTF-8. Each code point is folded to its lower-case form (simple, one-to-one mapping of
// the full Unicode range); bytes that are not valid UTF-8 are kept as they are, so any byte string
// can be folded and compared.

#include <string>
#include <string_view>

namespace framework {

// The folded form of the text: equal folded forms mean equal texts ignoring case.
std::string FoldCase(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Negative, zero or positive as a sorts before, with or after b, ignoring case (code point order
// of the folded forms).
int CompareIgnoringCase(std::string_view a, std::string_view b);

// Whether the folded form of text contains foldedPart, which is folded already: a search ignoring
// case that folds nothing when the text is ASCII.
bool ContainsFolded(std::string_view text, std::string_view foldedPart);

} // namespace framework
