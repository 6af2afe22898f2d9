/*
 * Shortens text for a message by cutting it at the first line break and then at 60 bytes.
 */
#include "EchoedText.h"

#include <algorithm>

namespace defaults {

namespace {

constexpr size_t kLongestEcho = 60;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string Echoed(std::string_view text) {
    const size_t lineEnd = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, lineEnd);
    size_t kept = std::min(line.size(), kLongestEcho);
    // With a two-byte character at indexes 59 and 60, the cut moves back from 60 to 59.
    while (kept > 0 && kept < line.size() && IsContinuationByte(line[kept])) {
        --kept;
    }
    std::string shown(line.substr(0, kept));
    // Compared with the whole text, so dropped further lines also get the dots.
    if (kept < text.size()) {
        shown += "...";
    }
    return shown;
}

} // namespace defaults
