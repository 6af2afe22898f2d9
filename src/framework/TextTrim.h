#pragma once
// The framework's Trim: text without its leading and trailing white space (blanks, tabs, line
// ends and the other Unicode space characters). UTF-8; other bytes are kept.

#include <string_view>

namespace framework {

std::string_view Trim(std::string_view text);

} // namespace framework
