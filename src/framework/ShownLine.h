#pragma once
// What one row of a list shows of a text: its first line, at most kShownCharacters characters of
// it (more than the widest value column, 10,000 points, shows of most texts), and "…" (U+2026)
// when anything was left out. Only a bounded prefix of the text is read, so a text of any length
// is shown, measured and compared at the cost of a short one; the whole text stays the data.
// UTF-8; a character counts by its first byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace framework {

inline constexpr std::size_t kShownCharacters = 1000;

// How many bytes of text its row shows before the "…"; text.size() when the row shows it whole.
// A message that quotes a text shows fewer characters.
std::size_t ShownPrefix(std::string_view text, std::size_t maxCharacters = kShownCharacters);
// The text as its row shows it. A shown line shows as itself.
std::string ShownLine(std::string_view text, std::size_t maxCharacters = kShownCharacters);

} // namespace framework
