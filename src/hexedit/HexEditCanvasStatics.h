#pragma once
// Shared functions of the hex editor: hexadecimal text, the single-byte text encoding of the text
// column, the private clipboard flavour, and the choice of a fixed-pitch font.

#include "framework/HexDigits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace hexedit::HexEditCanvasStatics {

// Name of the private clipboard type that carries bytes exactly.
inline constexpr char kHexDataFlavour[] = "Quoddle_HexData";

using framework::HexDigitValue;

// Two uppercase hexadecimal digits per byte, no separators: 00 0F A0 gives "000FA0".
std::string DataToHex(const std::string& bytes);

// The bytes that a hexadecimal text stands for (white space anywhere is ignored), or the empty
// string when the text is empty, has an odd number of digits or holds anything but digits.
std::string ConvertTextToBinary(const std::string& text);

// Whether every character is white space (blank, tab, line feed, carriage return) or a
// hexadecimal digit: such a pasted text goes to the hex column.
bool LooksLikeHexText(const std::string& text);

// The private flavour of some bytes: their count as a 32-bit little-endian header, then the bytes.
std::string EncodeHexData(const std::string& bytes);

// The bytes a private flavour carries; nothing when the flavour is malformed (shorter than its
// header, or a length that is negative or larger than the bytes that follow).
std::optional<std::string> DecodeHexData(const std::string& flavour);

// The text column's encoding is Latin-1: each byte is one character. UTF-8 text converts when every
// character is below U+0100; otherwise there is nothing.
std::optional<std::string> Utf8ToLatin1(const std::string& utf8);
std::string Latin1ToUtf8(const std::string& latin1);

// The code of the first character of a UTF-8 text (0 for the empty text).
char32_t FirstCharacterCode(const std::string& utf8);

// Puts the text form (the bytes themselves as Latin-1 text when asText, else their hexadecimal
// digits) and the private flavour of the bytes on the system clipboard.
void PutDataIntoClipboard(const std::string& bytes, bool asText);

// The private flavour's bytes on the system clipboard; nothing when absent or malformed.
std::optional<std::string> HexData();

// The system clipboard's text, as UTF-8.
std::string ClipboardText();

// Whether the font exists, covers Latin text and draws "1i1lill.", "wmw-zpr#" and eight blanks
// at the same whole-pixel width. The painter keeps the font that was tried.
bool IsFontMonoSpaced(const std::string& fontName, int size, QPainter& painter);

// Empties fonts and puts exactly one font name into it: the platform's fixed-pitch font when it
// passes the monospace test, else the first installed font that does, else a remembered
// "Andale Mono" or "Monaco", else "System".
void GetReasonableFonts(int size, std::vector<std::string>& fonts, QPainter& painter);

} // namespace hexedit::HexEditCanvasStatics
