#include "framework/TextExcerpt.h"

#include "framework/ShownLine.h"

namespace framework {

std::string QuotedExcerpt(std::string_view text, std::size_t maxCharacters) {
    std::string excerpt = "\"";
    for (const char c : ShownLine(text, maxCharacters)) {
        // A tab or another control character would end or upset the message's one line.
        excerpt += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    return excerpt + "\"";
}

} // namespace framework
