#include "framework/ShownLine.h"

#include <algorithm>

namespace framework {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Whether a line ends at byte i: line feed, vertical tab, form feed, carriage return, next line
// (U+0085), line separator (U+2028) or paragraph separator (U+2029).
bool LineEndsAt(std::string_view text, std::size_t i) {
    switch (text[i]) {
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    case '\xC2':
        return text.substr(i, 2) == "\xC2\x85";
    case '\xE2':
        return text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9";
    default:
        return false;
    }
}

} // namespace

std::size_t ShownPrefix(std::string_view text, std::size_t maxCharacters) {
    // Most texts are short and on one line, which one look at each byte tells: no control
    // character, and none of the first bytes of the line ends above U+007F.
    if (text.size() <= maxCharacters && std::none_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0xC2 || byte == 0xE2;
        })) {
        return text.size();
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            continue; // within a character
        }
        if (characters == maxCharacters || LineEndsAt(text, i)) {
            return i;
        }
        ++characters;
    }
    return text.size();
}

std::string ShownLine(std::string_view text, std::size_t maxCharacters) {
    const std::size_t shown = ShownPrefix(text, maxCharacters);
    if (shown == text.size()) {
        return std::string(text);
    }
    return std::string(text.substr(0, shown)).append(kEllipsis);
}

} // namespace framework
