#pragma once
// An argument quoted back in a message stays on one line: its first line, cut to a readable
// length ("..." marks what was left out), never in the middle of a character.

#include <string>
#include <string_view>

namespace defaults {

std::string Echoed(std::string_view text);

} // namespace defaults
