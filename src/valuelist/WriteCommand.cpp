#include "valuelist/WriteCommand.h"

#include "corefoundation/CFData.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/PlatformStrings.h"
#include "domains/PrefsFolders.h"
#include "platform/cf/CoreFoundation.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// The stem of the global domain's file in a preference folder.
constexpr std::string_view kGlobalDomainFile = ".GlobalPreferences";

// Domain names that the tool reads as something other than a domain of that name.
bool ToolReadsOtherwise(std::string_view name) {
    return name.starts_with('-') || name == "NSGlobalDomain" || name == PrefsID::kAnyApplication ||
           name == "kCFPreferencesCurrentApplication";
}

bool IsBareCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._-/:,+").find(static_cast<char>(c)) != std::string_view::npos;
}

// C0, DEL and the C1 characters U+0080 to U+009F (in UTF-8, C2 followed by 80 to 9F). at is the
// index of c in text; a C1 character counts at its first byte.
bool IsControlAt(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x20 || c == 0x7F) {
        return true;
    }
    return c == 0xC2 && at + 1 < text.size() &&
           (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0x80;
}

void AppendHexEscape(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

// $'...': the only form in which a shell word can hold control characters without them reaching
// the terminal. "!" is escaped too: not every interactive shell leaves it alone inside $'...'.
std::string AnsiCQuoted(std::string_view text) {
    std::string out = "$'";
    out.reserve(text.size() + text.size() / 8 + 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '!' || IsControlAt(text, i)) {
            AppendHexEscape(out, c);
            if (c == 0xC2) {
                AppendHexEscape(out, static_cast<unsigned char>(text[++i]));
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\'';
    return out;
}

std::string DoubleQuoted(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + text.size() / 8 + 2);
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string SingleQuoted(std::string_view text) {
    std::string out = "'";
    out.reserve(text.size() + text.size() / 8 + 2);
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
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

std::optional<std::string> PropertyListArgument(CFTypeRef value) {
    const std::optional<std::string> xml = cmdArgValue(value);
    return xml ? shellQuote(*xml) : std::nullopt;
}

std::string ContiguousHex(CFDataRef data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto length = static_cast<std::size_t>(CFDataGetLength(data));
    if (length == 0) {
        return "\"\"";
    }
    const UInt8* bytes = CFDataGetBytePtr(data);
    std::string hex(length * 2, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return hex;
}

// The shortest text that reads back to the same double; a whole real keeps no point, since
// "-float" makes it a real again.
std::string ShortestReal(double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::optional<std::string> NumberArgument(CFNumberRef number) {
    if (CFNumberIsFloatType(number)) {
        double real = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &real);
        if (!std::isfinite(real)) {
            return std::nullopt;
        }
        return "-float " + ShortestReal(real);
    }
    if (_CFNumberIsUnsigned64(number)) {
        return PropertyListArgument(number);
    }
    SInt64 integer = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
    return "-int " + std::to_string(integer);
}

std::optional<std::string> DateArgument(CFDateRef date) {
    if (!std::isfinite(CFDateGetAbsoluteTime(date))) {
        return std::nullopt;
    }
    const framework::Date moment = CoreFoundation::CFDate(date, false).DateValue();
    framework::Date utc = moment;
    utc.SetGMTOffset(0);
    // "-date" takes four-digit years only.
    if (utc.Year() < 1 || utc.Year() > 9999) {
        return PropertyListArgument(date);
    }
    const std::optional<std::string> text = shellQuote(gmtDateStr(moment));
    return text ? "-date " + *text : std::optional<std::string>();
}

} // namespace

std::optional<std::string> shellQuote(std::string_view text) {
    if (text.empty()) {
        return "\"\"";
    }
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    bool bare = true;
    bool expands = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsControlAt(text, i)) {
            return AnsiCQuoted(text);
        }
        bare = bare && IsBareCharacter(static_cast<unsigned char>(c));
        expands = expands || c == '$' || c == '`' || c == '!';
    }
    if (bare) {
        return std::string(text);
    }
    return expands ? SingleQuoted(text) : DoubleQuoted(text);
}

std::string gmtDateStr(framework::Date d) {
    d.SetGMTOffset(0);
    return d.SQLDateTime() + " +0000";
}

std::optional<std::string> cmdArgValue(CFTypeRef value) {
    const CFDataRef xml = _CFPropertyListCreateXMLFragment(nullptr, value, nullptr);
    if (xml == nullptr) {
        return std::nullopt;
    }
    const CoreFoundation::CFData owned(xml, true);
    std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                     static_cast<std::size_t>(CFDataGetLength(xml)));
    if (HoldsNonFiniteReal(text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> cmdArgument(CFTypeRef value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        const std::optional<std::string> text =
            shellQuote(CoreFoundation::detail::ReadPlatformString(static_cast<CFStringRef>(value)));
        return text ? "-string " + *text : std::optional<std::string>();
    }
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "-bool YES" : "-bool NO";
    }
    if (type == CFNumberGetTypeID()) {
        return NumberArgument(static_cast<CFNumberRef>(value));
    }
    if (type == CFDateGetTypeID()) {
        return DateArgument(static_cast<CFDateRef>(value));
    }
    if (type == CFDataGetTypeID()) {
        return "-data " + ContiguousHex(static_cast<CFDataRef>(value));
    }
    if (type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID()) {
        return PropertyListArgument(value);
    }
    return std::nullopt;
}

std::optional<std::string> commandDomain(const PrefsID& id) {
    if (id.BundleID().empty()) {
        return id.IsHost()
                   ? shellQuote(PrefsFolders::SharedPath() + "/" + std::string(kGlobalDomainFile))
                   : std::optional<std::string>("-g");
    }
    if (id.Where() == PrefsID::Location::User && id.Path() == PrefsFolders::UserPath() &&
        !ToolReadsOtherwise(id.BundleID())) {
        return shellQuote(id.BundleID());
    }
    return shellQuote(id.Path() + "/" + id.BundleID());
}

std::optional<std::string> defaultsWriteCommand(const PrefsID& id, std::string_view key,
                                                CFTypeRef value) {
    const std::optional<std::string> domain = commandDomain(id);
    const std::optional<std::string> quotedKey = shellQuote(key);
    if (!domain || !quotedKey) {
        return std::nullopt;
    }
    const std::optional<std::string> argument = cmdArgument(value);
    if (!argument) {
        return std::nullopt;
    }
    std::string command;
    command.reserve(16 + domain->size() + quotedKey->size() + argument->size());
    command += "defaults write ";
    command += *domain;
    command += ' ';
    command += *quotedKey;
    command += ' ';
    command += *argument;
    return command;
}
