/*
 * Builds one property-list value from command-line words and says how it is to be merged with the
 * old one. Parse looks at the first word: a container flag leads to Array or Dictionary, a scalar
 * flag to Scalar, and anything else to PropertyListOrString. The containers read their words
 * through Element, which moves a shared index forward and uses the same scalar converters. A
 * converter that refuses its text throws ValueError, and ParseValueArguments turns that into a
 * result with an error and no value.
 */
#include "ValueArguments.h"

#include "DateText.h"
#include "EchoedText.h"
#include "OldStyleWriter.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace defaults {

namespace {

using Value = cf::Owned<CFPropertyListRef>;

// Kept apart from other runtime errors so that ParseValueArguments reports only refused input as
// text; other exceptions pass through to its caller.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Container flags are absent on purpose of the lookup in Element: inside -array or -dict, a word
// such as -array is an ordinary string, so containers cannot be nested this way.
const std::vector<std::string> kScalarFlags = {"-string", "-int",     "-integer", "-float",
                                               "-bool",   "-boolean", "-date",    "-data"};

bool IsScalarFlag(const std::string& word) {
    return std::find(kScalarFlags.begin(), kScalarFlags.end(), word) != kScalarFlags.end();
}

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Value String(const std::string& text) {
    Value value(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                        static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                        false));
    // Creation yields NULL for bytes that are not valid UTF-8, which would otherwise end up as a
    // NULL element or key.
    if (!value) {
        throw ValueError("The text is not UTF-8: " + Echoed(text));
    }
    return value;
}

Value Integer(const std::string& text) {
    // from_chars does not accept a leading plus sign, so it is dropped first: +42 is read as 42.
    // The view points into text and copies nothing.
    const std::string_view digits = text.starts_with('+') ? std::string_view(text).substr(1) : text;
    long long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Three separate refusals: nothing to read, a value outside the range such as
    // 9223372036854775808, and leftovers such as 12abc, where end stops at the a.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw ValueError("Not a whole number (64 bits): " + Echoed(text));
    }
    return Value(CFNumberCreate(nullptr, kCFNumberLongLongType, &number));
}

Value Real(const std::string& text) {
    const std::string_view digits = text.starts_with('+') ? std::string_view(text).substr(1) : text;
    double number = 0;
    // Reads the same way under any locale, with a point as the decimal mark. Exponents are
    // accepted, so 1e3 gives 1000.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw ValueError("Not a number: " + Echoed(text));
    }
    return Value(CFNumberCreate(nullptr, kCFNumberDoubleType, &number));
}

Value Bool(const std::string& text) {
    const std::string word = Lowercase(text);
    if (word == "yes" || word == "true" || word == "1") {
        // The Boolean constants are shared objects; the retain gives the returned Value a
        // reference of its own to release, like those from the Create calls.
        return Value(CFRetain(kCFBooleanTrue));
    }
    if (word == "no" || word == "false" || word == "0") {
        return Value(CFRetain(kCFBooleanFalse));
    }
    throw ValueError("Not a Boolean (YES, NO, TRUE, FALSE, 1 or 0): " + Echoed(text));
}

Value Date(const std::string& text) {
    const std::optional<CFAbsoluteTime> time = ParseDate(text);
    if (!time) {
        throw ValueError("Not a date (YYYY-MM-DD HH:MM:SS +0000): " + Echoed(text));
    }
    return Value(CFDateCreate(nullptr, *time));
}

Value Data(const std::string& text) {
    // Blanks are removed before the digits are paired, so they may stand anywhere: "01 0a" becomes
    // 010a and then the bytes 1 and 10. Empty text gives empty data.
    std::string digits;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            digits += c;
        }
    }
    if (digits.size() % 2 != 0 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
            return std::isxdigit(c) != 0;
        })) {
        throw ValueError("Not hexadecimal bytes: " + Echoed(text));
    }
    std::vector<UInt8> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        // std::stoi cannot throw here, since the check above has left only complete pairs of
        // hexadecimal digits.
        bytes.push_back(static_cast<UInt8>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return Value(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
}

// The flag must be one that IsScalarFlag accepts: the last return takes whatever is left to be
// -data.
Value Scalar(const std::string& flag, const std::string& text) {
    if (flag == "-string") {
        return String(text);
    }
    if (flag == "-int" || flag == "-integer") {
        return Integer(text);
    }
    if (flag == "-float") {
        return Real(text);
    }
    if (flag == "-bool" || flag == "-boolean") {
        return Bool(text);
    }
    if (flag == "-date") {
        return Date(text);
    }
    return Data(text);
}

// One element of -array or -dict at words[i]: a typed pair or a plain string.
Value Element(const std::vector<std::string>& words, size_t& i) {
    // Needs i within words, and leaves it on the first unused word: one further for a plain
    // string, two for a typed pair. The word after a flag is taken as it stands, so -string -int
    // gives the string -int.
    if (!IsScalarFlag(words[i])) {
        return String(words[i++]);
    }
    if (i + 1 >= words.size()) {
        throw ValueError(Echoed(words[i]) + " needs a value");
    }
    i += 2;
    return Scalar(words[i - 2], words[i - 1]);
}

Value Array(const std::vector<std::string>& words) {
    std::vector<Value> elements;
    for (size_t i = 1; i < words.size();) {
        elements.push_back(Element(words, i));
    }
    // These are borrowed pointers. The array retains its elements through kCFTypeArrayCallBacks,
    // so the Values in elements can let go afterwards. With no words after the flag the result is
    // an empty array.
    std::vector<const void*> refs;
    for (const Value& element : elements) {
        refs.push_back(element.get());
    }
    return Value(CFArrayCreate(nullptr, refs.data(), static_cast<CFIndex>(refs.size()),
                               &kCFTypeArrayCallBacks));
}

Value Dictionary(const std::vector<std::string>& words) {
    const cf::Owned<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (size_t i = 1; i < words.size();) {
        // A key is taken literally even when it looks like a flag. For -dict a 1 b -int 2, the
        // passes start at i = 1 and i = 3, giving a the string 1 and b the number 2.
        const Value key = String(words[i++]);
        if (i >= words.size()) {
            throw ValueError("The key " + Echoed(words[i - 1]) + " of " + words.front() +
                             " has no value");
        }
        const Value element = Element(words, i);
        // A key given twice keeps its last value.
        CFDictionarySetValue(dict.get(), key.get(), element.get());
    }
    return Value(CFDictionaryCreateCopy(nullptr, dict.get()));
}

std::string Description(CFErrorRef error) {
    const cf::Owned<CFStringRef> text(CFErrorCopyDescription(error));
    return Utf8Text(text.get());
}

// A property list in any format the codec reads (old-style text, XML, binary); text that does not
// parse is the string itself, unless it plainly meant to be a container or data.
Value PropertyListOrString(const std::string& text) {
    const cf::Owned<CFDataRef> data(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    CFErrorRef error = nullptr;
    Value value(CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListImmutable, nullptr,
                                             &error));
    // Takes ownership on success and failure alike; the raw pointer stays usable for the message
    // below while this lives.
    const cf::Owned<CFErrorRef> ownedError(error);
    if (value) {
        return value;
    }
    // Blanks before the first mark are skipped, so " { a = 1" is reported as an error, while text
    // of blanks alone has no first mark and becomes a string.
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string::npos &&
        std::string_view("{(<").find(text[start]) != std::string::npos) {
        throw ValueError("Could not parse: " + Echoed(text) + " (" +
                         (error != nullptr ? Description(error) : std::string("no value")) +
                         "). Try single-quoting it.");
    }
    return String(text);
}

// The words after -array, -array-add, -dict or -dict-add.
ValueResult Container(const std::vector<std::string>& words) {
    const std::string& flag = words.front();
    if (flag == "-array" || flag == "-array-add") {
        return ValueResult{
            Array(words), {}, flag == "-array" ? ValueMerge::Replace : ValueMerge::ArrayAdd};
    }
    return ValueResult{
        Dictionary(words), {}, flag == "-dict" ? ValueMerge::Replace : ValueMerge::DictionaryAdd};
}

ValueResult Parse(const std::vector<std::string>& words) {
    if (words.empty()) {
        throw ValueError("No value given");
    }
    const std::string& first = words.front();
    if (first == "-array" || first == "-array-add" || first == "-dict" || first == "-dict-add") {
        return Container(words);
    }
    if (IsScalarFlag(first)) {
        // A scalar flag needs its value and nothing more, so an unquoted value with blanks, split
        // by the shell into several words, is refused rather than cut short.
        if (words.size() != 2) {
            throw ValueError(first + " takes exactly one value");
        }
        return ValueResult{Scalar(first, words[1]), {}};
    }
    if (words.size() != 1) {
        throw ValueError("Too many values; quote a value that holds blanks");
    }
    return ValueResult{PropertyListOrString(first), {}};
}

} // namespace

ValueResult ParseValueArguments(const std::vector<std::string>& words) {
    try {
        return Parse(words);
    } catch (const ValueError& error) {
        return ValueResult{{}, error.what()};
    }
}

} // namespace defaults
