#pragma once
// A short sample of a text for a one-line message that names it: the text's first line, cut to
// at most maxCharacters characters (whole UTF-8 sequences), with "…" where it was cut, between
// double quotes. A refusal can then say what it refused without carrying a whole value along.

#include <cstddef>
#include <string>
#include <string_view>

namespace framework {

std::string QuotedExcerpt(std::string_view text, std::size_t maxCharacters = 40);

} // namespace framework
