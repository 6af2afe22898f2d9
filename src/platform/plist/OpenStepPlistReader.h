#pragma once
// Reads old-style (OpenStep) property-list text, the form `defaults read` prints:
//
//   { key = value; ... }   ( value, ... )   <0102 abcd>   "quoted" 'quoted' bare_word
//
// Strings are quoted with " or ' (backslash escapes: \n \t \r \a \b \f \v, \\, \", \', octal
// \101 and \U00e9 / \u00e9 with surrogate pairs) or bare (letters, digits and _$+/:.-). Every
// scalar is a string. Comments (// to the end of the line and /* ... */) count as blanks. An
// array may end in a comma; each dictionary entry ends in a semicolon.

#include "platform/cf/CFBase.h"
#include "platform/plist/OwnedCF.h"

#include <string>
#include <string_view>

namespace plist {

class PlistBuilder;

class OpenStepPlistReader {
public:
    // text: the document as UTF-8 (checked here), without a byte order mark.
    OpenStepPlistReader(std::string_view text, PlistBuilder& builder);

    // The whole text must be one value, blanks and comments around it allowed. Throws PlistError
    // naming what is wrong and where (line and column).
    OwnedCF read();

private:
    OwnedCF value(int depth);
    OwnedCF dictionary(int depth);
    OwnedCF array(int depth);
    OwnedCF data();
    // A quoted or bare string as UTF-8.
    std::string stringText();
    std::string quoted(char quote);
    void escape(std::string& out);
    unsigned fourHexDigits();
    char32_t unicodeEscape();
    void skipBlanks();
    void expect(char c);
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    [[noreturn]] void fail(const std::string& what) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    PlistBuilder& builder_;
};

} // namespace plist
