#pragma once
// Writes a value as an XML property list in the platform's layout: XML declaration, DOCTYPE,
// <plist version="1.0">, one element per line indented with tabs, <dict/> and <array/> for empty
// containers, keys sorted by their UTF-16 units, data in base64 lines at the element's indentation.

#include "platform/cf/CFBase.h"

#include <string>
#include <vector>

namespace plist {

class XmlPlistWriter {
public:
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

    std::string out_;
    std::vector<UniChar> units_;
};

} // namespace plist
