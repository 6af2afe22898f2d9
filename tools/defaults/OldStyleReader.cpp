/*
 * Parses old-style property-list text into Core Foundation objects by recursive descent.
 * ReadOldStyle runs one Parser over the text; Document reads a single value, Value chooses its
 * kind by the first character, and dictionaries and arrays call Value again one level deeper. The
 * methods share one read position and move it past what they consume. Syntax errors throw
 * ParseError through Fail, and ReadOldStyle turns that into a result with an error text and no
 * value.
 */
#include "OldStyleReader.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

#include <cctype>
#include <stdexcept>
#include <vector>

namespace defaults {

namespace {

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gives -1 for anything else, including the '\0' that Peek returns at the end, so a truncated
// escape fails instead of reading on.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Text with other characters, such as spaces, has to be quoted. The cast matters because isalnum
// is undefined for negative char values.
bool IsBareCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("_$+/:.-").find(c) != std::string_view::npos;
}

// For example, 0xE9 becomes the bytes 0xC3 0xA9. Surrogates are not checked here; Unicode has
// already rejected or combined them.
void AppendUTF8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class Parser {
public:
    explicit Parser(std::string_view text) : mText(text) {}

    cf::Owned<CFPropertyListRef> Document() {
        cf::Owned<CFPropertyListRef> value = Value(0);
        SkipBlanks();
        // Blanks and comments may follow the value, but a second value such as in "a b" is an
        // error.
        if (mPos != mText.size()) {
            Fail("unexpected text after the value");
        }
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw ParseError(what + " at character " + std::to_string(mPos + 1));
    }

    bool AtEnd() const { return mPos >= mText.size(); }
    // The '\0' at the end matches no syntax character, so callers can compare without a bounds
    // check. Loops that would accept it must test AtEnd themselves.
    char Peek() const { return AtEnd() ? '\0' : mText[mPos]; }

    void SkipBlanks() {
        while (!AtEnd()) {
            if (std::isspace(static_cast<unsigned char>(Peek())) != 0) {
                ++mPos;
            } else if (mText.substr(mPos, 2) == "//") {
                const size_t end = mText.find('\n', mPos);
                mPos = end == std::string_view::npos ? mText.size() : end + 1;
            } else if (mText.substr(mPos, 2) == "/*") {
                const size_t end = mText.find("*/", mPos + 2);
                if (end == std::string_view::npos) {
                    Fail("unterminated comment");
                }
                mPos = end + 2;
            } else {
                return;
            }
        }
    }

    void Expect(char c) {
        SkipBlanks();
        if (Peek() != c) {
            Fail(std::string("expected '") + c + "'");
        }
        ++mPos;
    }

    cf::Owned<CFPropertyListRef> Value(int depth) {
        // The outermost value has depth 0. The limit is tested before going deeper, which bounds
        // the recursion for hostile or broken nesting.
        if (depth >= kCFPropertyListMaxDepth) {
            Fail("nesting too deep");
        }
        SkipBlanks();
        switch (Peek()) {
        case '{':
            return Dictionary(depth);
        case '(':
            return Array(depth);
        case '<':
            return Data();
        default:
            return cf::Owned<CFPropertyListRef>(String().release());
        }
    }

    cf::Owned<CFPropertyListRef> Dictionary(int depth) {
        ++mPos;
        const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        // At the end of the text String fails, so an unclosed dictionary cannot loop forever. The
        // ';' is required after the last entry too, and a repeated key keeps its last value.
        for (SkipBlanks(); Peek() != '}'; SkipBlanks()) {
            const cf::Owned<CFStringRef> key = String();
            Expect('=');
            const cf::Owned<CFPropertyListRef> value = Value(depth + 1);
            Expect(';');
            CFDictionarySetValue(dict.get(), key.get(), value.get());
        }
        ++mPos;
        return cf::Owned<CFPropertyListRef>(CFDictionaryCreateCopy(nullptr, dict.get()));
    }

    cf::Owned<CFPropertyListRef> Array(int depth) {
        ++mPos;
        // These own the elements until CFArrayCreate has retained them; refs below only borrows
        // the pointers.
        std::vector<cf::Owned<CFPropertyListRef>> elements;
        SkipBlanks();
        while (Peek() != ')') {
            elements.push_back(Value(depth + 1));
            SkipBlanks();
            // The loop tests for ')' again after a comma, so a trailing one is allowed: (a, b,)
            // has two elements.
            if (Peek() == ',') {
                ++mPos;
                SkipBlanks();
            } else if (Peek() != ')') {
                Fail("expected ',' or ')'");
            }
        }
        ++mPos;
        std::vector<const void*> refs;
        for (const auto& element : elements) {
            refs.push_back(element.get());
        }
        return cf::Owned<CFPropertyListRef>(CFArrayCreate(
            nullptr, refs.data(), static_cast<CFIndex>(refs.size()), &kCFTypeArrayCallBacks));
    }

    cf::Owned<CFPropertyListRef> Data() {
        ++mPos;
        std::vector<UInt8> bytes;
        // Holds the first digit of a pair, or -1 when none is waiting. Blanks may fall anywhere,
        // even inside a pair: <0f 1 2> gives the bytes 0x0F and 0x12.
        int high = -1;
        for (; Peek() != '>'; ++mPos) {
            if (AtEnd()) {
                Fail("unterminated data");
            }
            if (std::isspace(static_cast<unsigned char>(Peek())) != 0) {
                continue;
            }
            const int digit = HexDigit(Peek());
            if (digit < 0) {
                Fail("expected a hexadecimal digit");
            }
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<UInt8>(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0) {
            Fail("odd number of hexadecimal digits");
        }
        ++mPos;
        return cf::Owned<CFPropertyListRef>(
            CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
    }

    cf::Owned<CFStringRef> String() {
        SkipBlanks();
        std::string utf8;
        if (Peek() == '"' || Peek() == '\'') {
            // Reads the opening quote and steps past it, as Quoted expects. The other kind of
            // quote is then ordinary text.
            utf8 = Quoted(mText[mPos++]);
        } else {
            const size_t start = mPos;
            while (!AtEnd() && IsBareCharacter(Peek())) {
                ++mPos;
            }
            // A character that starts no value ends up here, as does an element or key that is
            // missing.
            if (mPos == start) {
                Fail(AtEnd() ? "unexpected end of text" : "unexpected character");
            }
            utf8 = std::string(mText.substr(start, mPos - start));
        }
        cf::Owned<CFStringRef> str(CFStringCreateWithBytes(
            nullptr, reinterpret_cast<const UInt8*>(utf8.data()), static_cast<CFIndex>(utf8.size()),
            kCFStringEncodingUTF8, false));
        if (!str) {
            Fail("text that is not UTF-8");
        }
        return str;
    }

    std::string Quoted(char quote) {
        std::string out;
        while (!AtEnd() && Peek() != quote) {
            if (Peek() != '\\') {
                out += mText[mPos++];
                continue;
            }
            ++mPos;
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string; Escape relies on having a character to read.
            if (AtEnd()) {
                break;
            }
            Escape(out);
        }
        if (AtEnd()) {
            Fail("unterminated quoted string");
        }
        ++mPos;
        return out;
    }

    // One escape after its backslash.
    void Escape(std::string& out) {
        const char c = mText[mPos++];
        switch (c) {
        case 'n':
            out += '\n';
            return;
        case 't':
            out += '\t';
            return;
        case 'r':
            out += '\r';
            return;
        case 'a':
            out += '\a';
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'v':
            out += '\v';
            return;
        case 'U':
        case 'u':
            AppendUTF8(out, Unicode());
            return;
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            unsigned code = static_cast<unsigned>(c - '0');
            // The first digit is already taken, so at most two more follow: \101 gives 1, 8, then
            // 65, which is 'A'.
            for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i) {
                code = code * 8 + static_cast<unsigned>(mText[mPos++] - '0');
            }
            // The low eight bits are taken as a code point, not a raw byte, so \351 becomes the
            // two UTF-8 bytes of U+00E9.
            AppendUTF8(out, code & 0xFF);
            return;
        }
        out += c; // \\, \", \' and any other character stand for themselves
    }

    unsigned FourHexDigits() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigit(Peek());
            if (digit < 0) {
                Fail("expected four hexadecimal digits");
            }
            code = code * 16 + static_cast<unsigned>(digit);
            // Moves on only after a valid digit, so an error names the position of the bad
            // character.
            ++mPos;
        }
        return code;
    }

    // Joins a surrogate pair written as two escapes into one code point, since a half alone has no
    // valid UTF-8 form.
    char32_t Unicode() {
        const unsigned code = FourHexDigits();
        if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail("a lone low surrogate");
        }
        if (code < 0xD800 || code > 0xDBFF) {
            return code;
        }
        if (mText.substr(mPos, 2) != "\\U" && mText.substr(mPos, 2) != "\\u") {
            Fail("a lone high surrogate");
        }
        mPos += 2;
        const unsigned low = FourHexDigits();
        if (low < 0xDC00 || low > 0xDFFF) {
            Fail("a lone high surrogate");
        }
        // Each half supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }

    // Only a view, so the caller's text must outlive the parser.
    std::string_view mText;
    size_t mPos = 0;
};

} // namespace

OldStyleResult ReadOldStyle(std::string_view text) {
    try {
        return OldStyleResult{Parser(text).Document(), {}};
    } catch (const ParseError& error) {
        return OldStyleResult{{}, error.what()};
    }
}

} // namespace defaults
