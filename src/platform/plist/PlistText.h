#pragma once
// A property-list document that is not binary, as UTF-8 text, and which text reader it is for.
//
// Encoding: a byte order mark decides (UTF-8, UTF-16 either way round); without one, UTF-16 is
// recognised by the zero byte beside its first character; otherwise the bytes are UTF-8 unless an
// XML declaration names another encoding (ISO-8859-1, Windows-1252, MacRoman; US-ASCII and UTF-8
// read as UTF-8). Text in UTF-8 is not copied.
//
// Reader: XML when the text starts (after blanks) with "<" followed by anything other than
// hexadecimal digits and blanks before the next ">"; otherwise old-style text, whose data values
// are written "<0102 abcd>".

#include "platform/cf/CFString.h"

#include <string>
#include <string_view>

namespace plist {

class PlistText {
public:
    // Throws PlistError for text in an encoding that cannot be read or that is broken in it.
    PlistText(const UInt8* bytes, std::size_t length);
    PlistText(const PlistText&) = delete;
    PlistText& operator=(const PlistText&) = delete;

    std::string_view text() const { return text_; }
    bool isXml() const { return xml_; }
    // The text when it was converted here, for the caller to write into (a zero byte follows
    // it); NULL when the text lies in the bytes given.
    char* convertedText() { return converted_text_ ? converted_.data() : nullptr; }

private:
    void decodeUtf16(std::string_view bytes, bool big_endian);
    void decodeSingleByte(std::string_view bytes, CFStringEncoding encoding);

    std::string converted_;
    std::string_view text_;
    bool converted_text_ = false;
    bool xml_ = false;
};

} // namespace plist
