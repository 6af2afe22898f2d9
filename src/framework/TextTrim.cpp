#include "framework/TextTrim.h"

#include <array>

namespace framework {

namespace {

// The white space characters of Unicode, in UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    " ",
    "\t",
    "\n",
    "\v",
    "\f",
    "\r",
    "\xC2\x85",
    "\xC2\xA0",
    "\xE1\x9A\x80",
    "\xE2\x80\x80",
    "\xE2\x80\x81",
    "\xE2\x80\x82",
    "\xE2\x80\x83",
    "\xE2\x80\x84",
    "\xE2\x80\x85",
    "\xE2\x80\x86",
    "\xE2\x80\x87",
    "\xE2\x80\x88",
    "\xE2\x80\x89",
    "\xE2\x80\x8A",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    "\xE2\x80\xAF",
    "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// The length of the white space character at the start (front) or end of the text; 0 for none.
std::size_t WhiteSpaceAt(std::string_view text, bool front) {
    for (const std::string_view space : kWhiteSpace) {
        if (front ? text.starts_with(space) : text.ends_with(space)) {
            return space.size();
        }
    }
    return 0;
}

} // namespace

std::string_view Trim(std::string_view text) {
    while (const std::size_t length = WhiteSpaceAt(text, true)) {
        text.remove_prefix(length);
    }
    while (const std::size_t length = WhiteSpaceAt(text, false)) {
        text.remove_suffix(length);
    }
    return text;
}

} // namespace framework
