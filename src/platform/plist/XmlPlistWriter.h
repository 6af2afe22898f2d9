#pragma once
// Writes a value as an XML property list in the platform's layout: XML declaration, DOCTYPE,
// <plist version="1.0">, one element per line indented with tabs, <dict/> and <array/> for empty
// containers, keys sorted by their UTF-16 units, data in base64 lines at the element's indentation.
// As a fragment, the value's element alone on one line: no declaration, DOCTYPE or <plist>, no
// indentation or line breaks between elements, data in one base64 run; every reader of XML
// property lists takes such a fragment as the value. Text keeps its own characters, line breaks
// included.

#include "platform/cf/CFBase.h"

#include <string>
#include <vector>

namespace plist {

enum class XmlLayout { Document, Fragment };

class XmlPlistWriter {
public:
    explicit XmlPlistWriter(XmlLayout layout = XmlLayout::Document) : layout_(layout) {}

    // Throws PlistError when the value holds something that is no property-list type, a key that
    // is no string, a date without calendar form, or nesting deeper than the limit.
    std::string write(CFTypeRef root);

private:
    void writeValue(CFTypeRef value, int depth);
    void writeArray(CFTypeRef array, int depth);
    void writeDictionary(CFTypeRef dict, int depth);
    void writeData(CFTypeRef data, int depth);
    void writeText(const char* tag, CFTypeRef str, int depth);
    void writeSimple(const char* tag, const std::string& text, int depth);
    void appendEscaped(const UniChar* units, std::size_t count);
    void indent(int depth);
    void endLine();

    XmlLayout layout_;
    std::string out_;
    std::vector<UniChar> units_;
};

} // namespace plist
