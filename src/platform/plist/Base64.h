#pragma once
// Base64 for <data> elements.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plist {

// Appends the encoding in lines of line_length characters (a multiple of 4), each line preceded
// by `indent` and followed by a newline.
void appendBase64Lines(std::string& out, const std::uint8_t* bytes, std::size_t length,
                       std::size_t line_length, std::string_view indent);

struct DecodedBytes {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// Decodes text in which white space may stand anywhere; padding is optional. Nothing when a
// character is not of the alphabet, padding stands before the end, or a group is incomplete.
std::optional<DecodedBytes> decodeBase64(std::string_view text);

} // namespace plist
