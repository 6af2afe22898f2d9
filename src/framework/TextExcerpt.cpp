#include "framework/TextExcerpt.h"

namespace framework {

namespace {

bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

} // namespace

std::string QuotedExcerpt(std::string_view text, std::size_t maxCharacters) {
    const std::size_t lineEnd = text.find_first_of("\r\n");
    const bool moreLines = lineEnd != std::string_view::npos;
    std::string_view line = text.substr(0, lineEnd);
    std::size_t characters = 0;
    std::size_t end = 0;
    for (; end < line.size(); ++end) {
        if (StartsCharacter(line[end]) && characters++ == maxCharacters) {
            break;
        }
    }
    const bool cut = end < line.size() || moreLines;
    line = line.substr(0, end);
    std::string excerpt = "\"";
    for (const char c : line) {
        // A tab or another control character would end or upset the message's one line.
        excerpt += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    return excerpt + (cut ? "…\"" : "\"");
}

} // namespace framework
