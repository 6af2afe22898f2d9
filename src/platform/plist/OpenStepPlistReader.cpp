/*
 * Parses old-style property-list text by recursive descent, with pos_ as the one cursor that the
 * routines share. The text is checked as UTF-8 first, then value picks a routine by the next
 * character; containers call value again for their members and pass what they gathered to the
 * builder, so inner objects are finished before outer ones. At the end of the text peek answers
 * '\0', which matches no delimiter, so a cut-off document ends in fail and not in a read beyond
 * the text. Errors are thrown, and their position comes from pos_ at that moment.
 */
#include "platform/plist/OpenStepPlistReader.h"

#include "platform/cf/CFPropertyList.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/Utf.h"

#include <algorithm>
#include <vector>

namespace plist {

namespace {

// Answers -1 for anything but a hexadecimal digit, including the '\0' that peek gives at the end
// of the text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// '/' and ':' belong to bare words, so a//b is one string: a comment is recognised only where
// skipBlanks runs, between tokens.
bool isBareCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_$+/:.-").find(c) != std::string_view::npos;
}

} // namespace

OpenStepPlistReader::OpenStepPlistReader(std::string_view text, PlistBuilder& builder)
    : text_(text), builder_(builder) {}

OwnedCF OpenStepPlistReader::read() {
    // Checking the whole text once lets the string routines copy bytes without looking at them
    // again, and meets the builder's demand for UTF-8.
    if (const auto bad = findInvalidUtf8(text_)) {
        pos_ = *bad;
        fail("Invalid UTF-8");
    }
    skipBlanks();
    if (atEnd()) {
        fail("The document holds no property list");
    }
    OwnedCF result = value(0);
    skipBlanks();
    if (!atEnd()) {
        fail("Unexpected text after the property list");
    }
    return result;
}

void OpenStepPlistReader::fail(const std::string& what) const {
    const std::string_view before = text_.substr(0, std::min(pos_, text_.size()));
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column =
        1 + (line_start == std::string_view::npos ? before.size() : before.size() - line_start - 1);
    throwCorrupt(what + " on line " + std::to_string(line) + ", column " + std::to_string(column));
}

void OpenStepPlistReader::skipBlanks() {
    while (!atEnd()) {
        if (isBlank(peek())) {
            ++pos_;
        } else if (text_.substr(pos_, 2) == "//") {
            // A line comment may also be closed by the end of the text; a block comment may not.
            const std::size_t end = text_.find('\n', pos_);
            pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        } else if (text_.substr(pos_, 2) == "/*") {
            const std::size_t end = text_.find("*/", pos_ + 2);
            if (end == std::string_view::npos) {
                fail("Unterminated comment");
            }
            pos_ = end + 2;
        } else {
            return;
        }
    }
}

void OpenStepPlistReader::expect(char c) {
    skipBlanks();
    if (peek() != c) {
        fail(std::string("Expected '") + c + "'");
    }
    ++pos_;
}

// depth is the number of containers around the value. A container gets depth + 1 and passes its
// own number on to its members, so the outermost one has depth 1.
OwnedCF OpenStepPlistReader::value(int depth) {
    skipBlanks();
    switch (peek()) {
    case '{':
        return dictionary(depth + 1);
    case '(':
        return array(depth + 1);
    case '<':
        return data();
    default:
        return builder_.string(stringText());
    }
}

OwnedCF OpenStepPlistReader::dictionary(int depth) {
    // Bounds the recursion, and with it the call stack that nested input can use up.
    if (depth > kCFPropertyListMaxDepth) {
        fail(tooDeepDescription());
    }
    ++pos_;
    std::vector<OwnedCF> keys;
    std::vector<OwnedCF> values;
    // At the end of the text the loop goes on into stringText, which reports the missing rest.
    for (skipBlanks(); peek() != '}'; skipBlanks()) {
        keys.push_back(builder_.key(stringText()));
        expect('=');
        values.push_back(value(depth));
        expect(';');
    }
    ++pos_;
    return builder_.dictionary(keys, values);
}

OwnedCF OpenStepPlistReader::array(int depth) {
    if (depth > kCFPropertyListMaxDepth) {
        fail(tooDeepDescription());
    }
    ++pos_;
    std::vector<OwnedCF> values;
    skipBlanks();
    while (peek() != ')') {
        values.push_back(value(depth));
        skipBlanks();
        // After a comma the loop condition is tested again, so (a,) is accepted. In (,) the comma
        // is met where a value is due, and stringText rejects it.
        if (peek() == ',') {
            ++pos_;
            skipBlanks();
        } else if (peek() != ')') {
            fail("Expected ',' or ')'");
        }
    }
    ++pos_;
    return builder_.array(values);
}

OwnedCF OpenStepPlistReader::data() {
    ++pos_;
    std::vector<UInt8> bytes;
    // Holds the first digit of a pair until the second arrives, or -1 between pairs. Blanks may
    // split a pair: <4 f> gives 4 * 16 + 15 = 79.
    int high = -1;
    for (; peek() != '>'; ++pos_) {
        // Needed inside the loop, since peek's '\0' at the end differs from '>' and would
        // otherwise be taken for a bad digit.
        if (atEnd()) {
            fail("Unterminated data");
        }
        if (isBlank(peek())) {
            continue;
        }
        const int digit = hexDigit(peek());
        if (digit < 0) {
            fail("Expected a hexadecimal digit in data");
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<UInt8>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) {
        fail("Odd number of hexadecimal digits in data");
    }
    ++pos_;
    return builder_.data(bytes.data(), bytes.size());
}

std::string OpenStepPlistReader::stringText() {
    skipBlanks();
    if (peek() == '"' || peek() == '\'') {
        // The increment steps past the opening quote; quoted counts on finding it at pos_ - 1.
        return quoted(text_[pos_++]);
    }
    const std::size_t start = pos_;
    while (!atEnd() && isBareCharacter(peek())) {
        ++pos_;
    }
    // A bare string has at least one character; an empty string has to be written with quotes.
    if (pos_ == start) {
        fail(atEnd() ? "Unexpected end of the text" : "Unexpected character");
    }
    return std::string(text_.substr(start, pos_ - start));
}

std::string OpenStepPlistReader::quoted(char quote) {
    const std::size_t start = pos_ - 1;
    std::string out;
    while (!atEnd() && peek() != quote) {
        if (peek() != '\\') {
            // Copying byte by byte keeps longer UTF-8 sequences whole, because none of their bytes
            // can equal a quote or a backslash.
            out += text_[pos_++];
            continue;
        }
        ++pos_;
        if (atEnd()) {
            break;
        }
        escape(out);
    }
    if (atEnd()) {
        // Goes back to the opening quote, so that the error names where the string began and not
        // the end of the document.
        pos_ = start;
        fail("Unterminated quoted string");
    }
    ++pos_;
    return out;
}

// Expects pos_ just after the backslash and not at the end, which quoted has checked.
void OpenStepPlistReader::escape(std::string& out) {
    const char c = text_[pos_++];
    static constexpr std::string_view kLetters = "ntrabfv";
    static constexpr std::string_view kMeanings = "\n\t\r\a\b\f\v";
    if (const std::size_t letter = kLetters.find(c); letter != std::string_view::npos) {
        out += kMeanings[letter];
        return;
    }
    if (c == 'U' || c == 'u') {
        appendUtf8(out, unicodeEscape());
        return;
    }
    if (c >= '0' && c <= '7') {
        unsigned code = static_cast<unsigned>(c - '0');
        // Takes two more octal digits at most, so \1012 is 'A' followed by '2'. The mask below
        // keeps the low eight bits: \777 is 511 and becomes 255.
        for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i) {
            code = code * 8 + static_cast<unsigned>(text_[pos_++] - '0');
        }
        appendUtf8(out, code & 0xFF);
        return;
    }
    out += c; // \\, \", \' and any other character stand for themselves
}

unsigned OpenStepPlistReader::fourHexDigits() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(peek());
        if (digit < 0) {
            fail("Expected four hexadecimal digits after \\U");
        }
        code = code * 16 + static_cast<unsigned>(digit);
        ++pos_;
    }
    return code;
}

// Joins a surrogate pair into one code point: \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A half without its partner is an error, since it has no valid UTF-8 form.
char32_t OpenStepPlistReader::unicodeEscape() {
    const unsigned code = fourHexDigits();
    if (code >= 0xDC00 && code <= 0xDFFF) {
        fail("A lone low surrogate");
    }
    if (code < 0xD800 || code > 0xDBFF) {
        return code;
    }
    if (text_.substr(pos_, 2) != "\\U" && text_.substr(pos_, 2) != "\\u") {
        fail("A lone high surrogate");
    }
    pos_ += 2;
    const unsigned low = fourHexDigits();
    if (low < 0xDC00 || low > 0xDFFF) {
        fail("A lone high surrogate");
    }
    return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace plist
