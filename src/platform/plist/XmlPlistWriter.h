#pragma once
// Writes a value as an XML property list in the platform's layout: XML declaration, DOCTYPE,
// <plist version="1.0">, one element per line indented with tabs, <dict/> and <array/> for empty
// containers, keys sorted by their UTF-16 units, data in base64 lines at the element's indentation.
// As a fragment, the value's element alone on one line: no declaration, DOCTYPE or <plist>, no
// indentation or line breaks between elements, data in one base64 run; every reader of XML
// property lists takes such a fragment as the value. Text keeps its own characters, line breaks
// included; a carriage return is written as "&#13;", which XML readers keep (a raw one they read
// as a line feed).
//
// XML 1.0 cannot carry every character: not U+0000..U+001F other than tab, line feed and carriage
// return, not U+FFFE and U+FFFF, and not half of a surrogate pair. Nor has it an element for null.

#include "platform/cf/CFBase.h"
#include "platform/plist/TextBuffer.h"

#include <string>
#include <string_view>
#include <vector>

namespace plist {

struct TextView;

enum class XmlLayout { Document, Fragment };

// What becomes of a character that XML 1.0 cannot carry in a key or a string.
enum class XmlUncarried {
    // The write fails, and says at which key path: for files, which every XML parser must read.
    Refuse,
    // Written as a character reference ("&#1;", "&#55296;" for half of a surrogate pair), which
    // this program's reader takes back: for texts meant for this program, such as the clipboard.
    Reference,
};

class XmlPlistWriter {
public:
    explicit XmlPlistWriter(XmlLayout layout = XmlLayout::Document,
                            XmlUncarried uncarried = XmlUncarried::Refuse)
        : layout_(layout), uncarried_(uncarried) {}

    // Throws PlistError when the value holds something that is no property-list type, a key that
    // is no string, a date without calendar form, nesting deeper than the limit, a null, or (when
    // refused) a character that XML cannot carry; the last two name the first such key path.
    TextBuffer::Text write(CFTypeRef root);

private:
    void writeValue(CFTypeRef value, int depth);
    void writeArray(CFTypeRef array, int depth);
    void writeDictionary(CFTypeRef dict, int depth);
    void writeData(CFTypeRef data, int depth);
    void writeString(CFTypeRef str, int depth);
    void writeSimple(std::string_view tag, std::string_view text, int depth);
    void appendText(CFStringRef str);
    void appendText(const TextView& text);
    // The string's characters, copied into copy only when the string keeps them in no form that
    // can be lent.
    static TextView textOf(CFStringRef str, std::vector<UniChar>& copy);
    template <class Unit> void appendEscaped(const Unit* units, std::size_t count);
    void appendUncarried(char32_t code);
    void appendUtf8(char32_t code_point);
    void indent(int depth);
    void endLine();

    XmlLayout layout_;
    XmlUncarried uncarried_;
    TextBuffer out_;
    std::vector<UniChar> units_;
};

} // namespace plist
