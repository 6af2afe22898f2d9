#pragma once
// Base64 for <data> elements.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plist {

// Appends the encoding in lines of line_length characters (a multiple of 4), each line preceded
// by `indent` and followed by a newline.
void appendBase64Lines(std::string& out, const std::uint8_t* bytes, std::size_t length,
                       std::size_t line_length, std::string_view indent);

// Appends the encoding as one run, with no line breaks.
void appendBase64(std::string& out, const std::uint8_t* bytes, std::size_t length);

// The same two, written at out, which has room for the length that the first function of each
// pair answers; they answer where the encoding ends.
std::size_t base64LinesLength(std::size_t length, std::size_t line_length,
                              std::size_t indent_length);
char* writeBase64Lines(char* out, const std::uint8_t* bytes, std::size_t length,
                       std::size_t line_length, std::string_view indent);
std::size_t base64Length(std::size_t length);
char* writeBase64(char* out, const std::uint8_t* bytes, std::size_t length);

// The most bytes text can decode to.
std::size_t decodedSizeLimit(std::string_view text);

// Decodes text in which white space may stand anywhere; padding is optional. Writes at most
// decodedSizeLimit(text) bytes to out (which may also be text's first byte: the bytes are never
// written ahead of the text still to read) and answers their number; nothing when a character is
// not of the alphabet, padding stands before the end, or a group is incomplete.
std::optional<std::size_t> decodeBase64(std::string_view text, std::uint8_t* out);

} // namespace plist
