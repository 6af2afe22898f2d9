#include "valuelist/WriteCommand.h"

#include "corefoundation/CFData.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/PlatformStrings.h"
#include "domains/PrefsFolders.h"
#include "platform/cf/CoreFoundation.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

// The command is built in one buffer, appended to in order: a large value's text is written once
// and quoted once, with no copies in between.

namespace {

// The stem of the global domain's file in a preference folder.
constexpr std::string_view kGlobalDomainFile = ".GlobalPreferences";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Domain names that the tool reads as something other than a domain of that name.
bool ToolReadsOtherwise(std::string_view name) {
    return name.starts_with('-') || name == "NSGlobalDomain" || name == PrefsID::kAnyApplication ||
           name == "kCFPreferencesCurrentApplication";
}

// What each byte asks of a shell word.
enum CharClass : std::uint8_t {
    kBare = 1,          // may stand in a bare word
    kExpands = 2,       // $ ` !: special inside double quotes
    kControl = 4,       // C0 and DEL
    kC1Lead = 8,        // the first byte of U+0080 to U+00BF, among them the C1 characters
    kNul = 16,          // U+0000, which no shell word can carry
    kDoubleEscape = 32, // \ and ", escaped inside double quotes
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t bits = 0;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("._-/:,+").find(static_cast<char>(c)) != std::string_view::npos) {
            bits |= kBare;
        }
        if (c == '$' || c == '`' || c == '!') {
            bits |= kExpands;
        }
        if (c < 0x20 || c == 0x7F) {
            bits |= kControl;
        }
        if (c == 0) {
            bits |= kNul;
        }
        if (c == 0xC2) {
            bits |= kC1Lead;
        }
        if (c == '\\' || c == '"') {
            bits |= kDoubleEscape;
        }
        classes[static_cast<std::size_t>(c)] = bits;
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

std::uint8_t ClassOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}

// A C1 character (U+0080 to U+009F) in UTF-8 at text[at], which holds 0xC2.
bool IsC1At(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0x80;
}

bool HoldsC1(std::string_view text) {
    for (std::size_t at = text.find('\xC2'); at != std::string_view::npos;
         at = text.find('\xC2', at + 1)) {
        if (IsC1At(text, at)) {
            return true;
        }
    }
    return false;
}

void AppendHexEscape(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
}

// $'...': the only form in which a shell word can hold control characters without them reaching
// the terminal. "!" is escaped too: not every interactive shell leaves it alone inside $'...'.
void AppendAnsiCQuoted(std::string& out, std::string_view text) {
    out += "$'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '!' || (ClassOf(static_cast<char>(c)) & kControl) != 0) {
            AppendHexEscape(out, c);
        } else if (c == 0xC2 && IsC1At(text, i)) {
            AppendHexEscape(out, c);
            AppendHexEscape(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\'';
}

// Appends text between quotes, each character for which needsEscape holds replaced by escape(c).
template <class Needs, class Escape>
void AppendEnclosed(std::string& out, std::string_view text, char quote, Needs needsEscape,
                    Escape escape) {
    out += quote;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (needsEscape(text[i])) {
            out.append(text, start, i - start);
            escape(out, text[i]);
            start = i + 1;
        }
    }
    out.append(text, start, text.size() - start);
    out += quote;
}

// Appends text as one shell word (see shellQuote); false, with nothing appended, for U+0000.
bool AppendShellWordText(std::string& out, std::string_view text) {
    if (text.empty()) {
        out += "\"\"";
        return true;
    }
    std::uint8_t seen = 0;
    std::uint8_t allBare = kBare;
    for (const char c : text) {
        const std::uint8_t bits = ClassOf(c);
        seen |= bits;
        allBare &= bits;
    }
    const bool control = (seen & kControl) != 0 || ((seen & kC1Lead) != 0 && HoldsC1(text));
    if ((seen & kNul) != 0) {
        return false;
    }
    out.reserve(out.size() + text.size() + text.size() / 16 + 4);
    if (control) {
        AppendAnsiCQuoted(out, text);
    } else if (allBare != 0) {
        out += text;
    } else if ((seen & kExpands) == 0) {
        AppendEnclosed(
            out, text, '"', [](char c) { return (ClassOf(c) & kDoubleEscape) != 0; },
            [](std::string& to, char c) {
                to += '\\';
                to += c;
            });
    } else {
        AppendEnclosed(
            out, text, '\'', [](char c) { return c == '\''; },
            [](std::string& to, char) { to += "'\\''"; });
    }
    return true;
}

// The command as it is built: its text, the longest argument that the program will receive (the
// shell's quoting gone) and the first reason met why there can be no command.
struct Words {
    std::string text;
    // The part of the command being appended.
    CommandPart part = CommandPart::Value;
    std::size_t longest = 0;
    CommandPart longestPart = CommandPart::Value;
    CommandProblem problem = CommandProblem::None;
    CommandPart problemPart = CommandPart::Value;

    bool Fail(CommandProblem why) {
        if (problem == CommandProblem::None) {
            problem = why;
            problemPart = part;
        }
        return false;
    }
    void Argument(std::size_t bytes) {
        if (bytes > longest) {
            longest = bytes;
            longestPart = part;
        }
    }
};

// Whether the text holds half of a surrogate pair, which the value layer's text keeps in the
// three-byte form of its value (ED A0..BF ..): no other UTF-8 sequence starts so.
bool HoldsHalfSurrogatePair(std::string_view text) {
    for (std::size_t at = text.find('\xED'); at != std::string_view::npos;
         at = text.find('\xED', at + 1)) {
        if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xA0) {
            return true;
        }
    }
    return false;
}

// One argument, as one shell word. Half of a surrogate pair has no UTF-8 form that the tool
// would take, so no word carries it.
bool AppendShellWord(Words& out, std::string_view text) {
    out.Argument(text.size());
    if (HoldsHalfSurrogatePair(text)) {
        return out.Fail(CommandProblem::HalfSurrogatePair);
    }
    return AppendShellWordText(out.text, text) || out.Fail(CommandProblem::NulCharacter);
}

// The writer spells non-finite reals this way; markup never stands inside text, where every "<"
// is written as "&lt;".
bool HoldsNonFiniteReal(std::string_view xml) {
    for (const std::string_view element :
         {"<real>nan</real>", "<real>+infinity</real>", "<real>-infinity</real>"}) {
        if (xml.find(element) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The value's XML fragment, lent to use while it lives; nothing when there is no such command text.
class Fragment {
public:
    explicit Fragment(CFTypeRef value)
        : mData(_CFPropertyListCreateXMLFragment(nullptr, value, nullptr), true) {}
    std::optional<std::string_view> Text() const {
        const std::optional<std::string_view> text = Xml();
        return text && !HoldsNonFiniteReal(*text) ? text : std::nullopt;
    }
    // Why Text has nothing.
    CommandProblem Problem() const {
        return Xml() ? CommandProblem::NonFiniteReal : CommandProblem::NoPropertyList;
    }

private:
    std::optional<std::string_view> Xml() const {
        const CFTypeRef ref = mData.Reference();
        if (ref == nullptr) {
            return std::nullopt;
        }
        return std::string_view(
            reinterpret_cast<const char*>(CFDataGetBytePtr(static_cast<CFDataRef>(ref))),
            static_cast<std::size_t>(CFDataGetLength(static_cast<CFDataRef>(ref))));
    }

    CoreFoundation::CFData mData;
};

bool AppendPropertyListArgument(Words& out, CFTypeRef value) {
    const Fragment fragment(value);
    const std::optional<std::string_view> text = fragment.Text();
    return text ? AppendShellWord(out, *text) : out.Fail(fragment.Problem());
}

void AppendContiguousHex(Words& out, CFDataRef data) {
    const auto length = static_cast<std::size_t>(CFDataGetLength(data));
    out.Argument(length * 2);
    if (length == 0) {
        out.text += "\"\"";
        return;
    }
    const UInt8* bytes = CFDataGetBytePtr(data);
    const std::size_t at = out.text.size();
    out.text.resize(at + length * 2);
    char* hex = out.text.data() + at;
    for (std::size_t i = 0; i < length; ++i) {
        hex[2 * i] = kHexDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kHexDigits[bytes[i] & 15];
    }
}

// The shortest text that reads back to the same double; a whole real keeps no point, since
// "-float" makes it a real again.
void AppendShortestReal(std::string& out, double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

bool AppendNumberArgument(Words& out, CFNumberRef number) {
    if (CFNumberIsFloatType(number)) {
        double real = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &real);
        if (!std::isfinite(real)) {
            return out.Fail(CommandProblem::NonFiniteReal);
        }
        out.text += "-float ";
        AppendShortestReal(out.text, real);
        return true;
    }
    if (_CFNumberIsUnsigned64(number)) {
        return AppendPropertyListArgument(out, number);
    }
    SInt64 integer = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
    out.text += "-int ";
    out.text += std::to_string(integer);
    return true;
}

bool AppendDateArgument(Words& out, CFDateRef date) {
    if (!std::isfinite(CFDateGetAbsoluteTime(date))) {
        return out.Fail(CommandProblem::NonFiniteReal);
    }
    framework::Date utc = CoreFoundation::CFDate(date, false).DateValue();
    utc.SetGMTOffset(0);
    // "-date" takes four-digit years only.
    if (utc.Year() < 1 || utc.Year() > 9999) {
        return AppendPropertyListArgument(out, date);
    }
    out.text += "-date ";
    return AppendShellWord(out, gmtDateStr(utc));
}

// Appends the value argument; false (out then holds a part of it) when there is none.
bool AppendArgument(Words& out, CFTypeRef value) {
    if (value == nullptr) {
        return out.Fail(CommandProblem::NoPropertyList);
    }
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        std::string text =
            CoreFoundation::detail::ReadPlatformString(static_cast<CFStringRef>(value));
        if (HoldsHalfSurrogatePair(text)) {
            // The XML argument carries it as a character reference, which the tool reads back.
            return AppendPropertyListArgument(out, value);
        }
        out.text += "-string ";
        return AppendShellWord(out, text);
    }
    if (type == CFBooleanGetTypeID()) {
        out.text += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "-bool YES" : "-bool NO";
        return true;
    }
    if (type == CFNumberGetTypeID()) {
        return AppendNumberArgument(out, static_cast<CFNumberRef>(value));
    }
    if (type == CFDateGetTypeID()) {
        return AppendDateArgument(out, static_cast<CFDateRef>(value));
    }
    if (type == CFDataGetTypeID()) {
        out.text += "-data ";
        AppendContiguousHex(out, static_cast<CFDataRef>(value));
        return true;
    }
    if (type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID()) {
        return AppendPropertyListArgument(out, value);
    }
    return out.Fail(CommandProblem::NoPropertyList);
}

bool AppendDomain(Words& out, const PrefsID& id) {
    if (id.BundleID().empty()) {
        if (!id.IsHost()) {
            out.text += "-g";
            return true;
        }
        return AppendShellWord(out,
                               PrefsFolders::SharedPath() + "/" + std::string(kGlobalDomainFile));
    }
    if (id.Where() == PrefsID::Location::User && id.Path() == PrefsFolders::UserPath() &&
        !ToolReadsOtherwise(id.BundleID())) {
        return AppendShellWord(out, id.BundleID());
    }
    return AppendShellWord(out, id.Path() + "/" + id.BundleID());
}

template <class Append> std::optional<std::string> Built(Append append) {
    Words out;
    if (!append(out)) {
        return std::nullopt;
    }
    return std::move(out.text);
}

const char* PartName(CommandPart part) {
    switch (part) {
    case CommandPart::StoreRoot:
        return "the store root";
    case CommandPart::Domain:
        return "the domain";
    case CommandPart::Key:
        return "the key";
    case CommandPart::Value:
        break;
    }
    return "the value";
}

} // namespace

std::string WriteCommandText::Refusal() const {
    const std::string part = PartName(problemPart);
    switch (problem) {
    case CommandProblem::None:
        return {};
    case CommandProblem::NulCharacter:
        return "No command: " + part + " holds a null character, which no shell word can carry";
    case CommandProblem::HalfSurrogatePair:
        return "No command: " + part +
               " holds half of a surrogate pair, which no shell word can carry";
    case CommandProblem::NonFiniteReal:
        return "No command: a number that is not finite (NaN or infinity) cannot be written";
    case CommandProblem::NoPropertyList:
        return "No command: " + part + " is not a property list";
    case CommandProblem::ArgumentTooLong:
        return "No command: " + part + " would be an argument of " + std::to_string(argumentBytes) +
               " bytes, more than the " + std::to_string(kMaxArgumentBytes) +
               " a program takes (Argument list too long)";
    }
    return {};
}

std::optional<std::string> shellQuote(std::string_view text) {
    return Built([&](Words& out) { return AppendShellWord(out, text); });
}

std::string gmtDateStr(framework::Date d) {
    d.SetGMTOffset(0);
    return d.SQLDateTime() + " +0000";
}

std::optional<std::string> cmdArgValue(CFTypeRef value) {
    const Fragment fragment(value);
    const std::optional<std::string_view> text = fragment.Text();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> cmdArgument(CFTypeRef value) {
    return Built([&](Words& out) { return AppendArgument(out, value); });
}

std::optional<std::string> commandDomain(const PrefsID& id) {
    return Built([&](Words& out) { return AppendDomain(out, id); });
}

WriteCommandText writeCommandText(const PrefsID& id, std::string_view key, CFTypeRef value,
                                  std::string_view storeRoot) {
    Words out;
    bool built = true;
    if (!storeRoot.empty()) {
        out.text += "VELLUMARK_ROOT=";
        out.part = CommandPart::StoreRoot;
        built = AppendShellWord(out, storeRoot);
        out.text += ' ';
    }
    out.text += "defaults write ";
    out.part = CommandPart::Domain;
    built = built && AppendDomain(out, id);
    if (built) {
        out.text += ' ';
        out.part = CommandPart::Key;
        built = AppendShellWord(out, key);
    }
    if (built) {
        out.text += ' ';
        out.part = CommandPart::Value;
        built = AppendArgument(out, value);
    }
    WriteCommandText command;
    if (built && out.longest > kMaxArgumentBytes) {
        out.part = out.longestPart;
        out.Fail(CommandProblem::ArgumentTooLong);
        command.argumentBytes = out.longest;
    }
    command.problem = out.problem;
    command.problemPart = out.problemPart;
    if (command.problem == CommandProblem::None) {
        command.text = std::move(out.text);
    }
    return command;
}

std::optional<std::string> defaultsWriteCommand(const PrefsID& id, std::string_view key,
                                                CFTypeRef value, std::string_view storeRoot) {
    WriteCommandText command = writeCommandText(id, key, value, storeRoot);
    if (command.problem != CommandProblem::None) {
        return std::nullopt;
    }
    return std::move(command.text);
}
