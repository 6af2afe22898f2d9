#pragma once
// Reads an XML property list. The text is taken exactly as written: line ends are not normalised
// and white space inside <string> is kept. Entities are decoded here rather than by the XML
// parser, so a character reference to U+0000, or a raw U+0000, is kept as a character, and a
// reference to a UTF-16 surrogate (which this program's clipboard writes for half of a pair) is
// kept as that unit; two references that make a pair give its character.
//
// The text is parsed where it lies, and each part of the parse tree is let go as soon as its
// value is made, so that the values grow while the tree shrinks.

#include "platform/cf/CFBase.h"
#include "platform/cf/CFOwned.h"
#include "platform/plist/OwnedCF.h"

#include "platform/plist/XmlSourceText.h"

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace plist {

class PlistBuilder;

// Where the reader parses: the document as UTF-8 (checked there), without a byte order mark,
// which the parser writes into. The byte after it may be set to zero too, unless the text ends in
// a blank (which the parser then overwrites). When a data object holds the text, a large data
// value takes its bytes out of it rather than copying them.
struct XmlWorkspace {
    char* text = nullptr;
    std::size_t size = 0;
    CFMutableDataRef holder = nullptr;
};

class XmlPlistReader {
public:
    // The workspace's bytes are unspecified after the read.
    XmlPlistReader(XmlWorkspace workspace, PlistBuilder& builder);

    // Whether the byte after text is set to zero.
    static bool writesByteAfter(std::string_view text);

    // Throws PlistError naming what is wrong and on which line.
    OwnedCF read();

private:
    pugi::xml_node rootValue(const pugi::xml_document& document) const;
    // The one element among the children of parent (a null node when there is none); text or a
    // second element fails.
    pugi::xml_node onlyElement(pugi::xml_node parent, const char* text_place,
                               const char* second_place) const;
    OwnedCF readValue(pugi::xml_node node, int depth);
    OwnedCF readLeaf(pugi::xml_node node, std::string_view name);
    OwnedCF readArray(pugi::xml_node node, int depth);
    // Checks that the text of child, one not to be read, is blank, and lets it go.
    void skipBlank(pugi::xml_node parent, pugi::xml_node child, const char* place) const;
    OwnedCF readDictionary(pugi::xml_node node, int depth);
    // The data of large base64 text that lies in the holder, decoded there; nothing when the text
    // is small or elsewhere.
    OwnedCF decodeInPlace(pugi::xml_node node, std::string_view text);
    void checkNestingDepth(pugi::xml_node node, int depth) const;
    std::string_view textOf(pugi::xml_node node, std::string& scratch) const;
    std::string_view trimmedTextOf(pugi::xml_node node, std::string& scratch) const;
    void decodeEntities(pugi::xml_node node, std::string_view raw, std::string& out) const;
    bool isSkippable(pugi::xml_node node) const;
    [[noreturn]] void fail(pugi::xml_node node, const std::string& what) const;
    [[noreturn]] void failAt(std::ptrdiff_t offset, const std::string& what) const;

    XmlWorkspace workspace_;
    std::string_view source_;            // the document as the XML parser sees it
    std::optional<XmlSourceText> lines_; // what the parser's writes would hide of source_
    std::string buffer_;                 // holds source_ when it had to be rewritten
    PlistBuilder& builder_;
};

} // namespace plist
