#include "corefoundation/PlatformStrings.h"

#include "corefoundation/CFType.h"
#include "corefoundation/Detail.h"
#include "framework/RuntimeException.h"
#include "platform/cf/AsciiBytes.h"
#include "platform/plist/Utf.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace CoreFoundation {

namespace {

// Platform strings are UTF-16 and may hold a surrogate without its partner (text cut in the
// middle of a character). UTF-8 has no form for one, so such a unit travels as the three bytes
// that the UTF-8 pattern gives its value: the text then names the same string, and a key holding
// one can be found again by its text. (Qt shows those bytes as replacement characters.)

// The text of UTF-16 units, pairs as their characters and unpaired surrogates as above.
std::string TextOfUnits(const std::vector<UniChar>& units) {
    std::string text;
    text.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        plist::appendUtf8(text, code);
    }
    return text;
}

// The UTF-16 units of UTF-8 text in which surrogates may stand as three-byte forms; nothing
// when anything else is malformed.
std::optional<std::vector<UniChar>> UnitsOfText(const std::string& text) {
    std::vector<UniChar> units;
    units.reserve(text.size());
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        std::size_t length = 1;
        char32_t code = lead;
        char32_t smallest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, smallest = 0x10000;
        } else if (lead >= 0x80) {
            return std::nullopt;
        }
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return std::nullopt;
            }
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF && length != 3)) {
            return std::nullopt;
        }
        if (code >= 0x10000) {
            units.push_back(static_cast<UniChar>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<UniChar>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<UniChar>(code));
        }
        i += length;
    }
    return units;
}

} // namespace

namespace detail {

CFStringRef CreatePlatformString(const std::string& bytes, CFStringEncoding encoding) {
    if (encoding == kCFStringEncodingInvalidId) {
        return nullptr;
    }
    const CFStringRef made =
        CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()), encoding, false);
    if (made != nullptr || encoding != kCFStringEncodingUTF8) {
        return made;
    }
    const auto units = UnitsOfText(bytes);
    return units ? CFStringCreateWithCharacters(kCFAllocatorDefault, units->data(),
                                                static_cast<CFIndex>(units->size()))
                 : nullptr;
}

std::optional<std::string_view> AsciiView(CFStringRef str) {
    if (const char* ascii = CFStringGetCStringPtr(str, kCFStringEncodingUTF8)) {
        return std::string_view(ascii, static_cast<std::size_t>(CFStringGetLength(str)));
    }
    return std::nullopt;
}

bool IsAsciiText(std::string_view text) {
    return cf::isAsciiBytes(text.data(), text.size());
}

KeyAndValue FindKeyOfText(CFDictionaryRef dictionary, const std::string& text) {
    KeyAndValue found;
    const bool ascii = IsAsciiText(text);
    if (ascii) {
        const void* key = nullptr;
        if (_CFDictionaryGetKeyAndValueOfASCII(
                dictionary, text.data(), static_cast<CFIndex>(text.size()), &key, &found.value)) {
            // The string itself unless it is mutable, which a key held must never be.
            found.key =
                cf::Owned<CFStringRef>(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key)));
            return found;
        }
    }
    found.key = cf::Owned<CFStringRef>(CreatePlatformString(text, kCFStringEncodingUTF8));
    if (found.key && !ascii) {
        found.value = CFDictionaryGetValue(dictionary, found.key.get());
    }
    return found;
}

void PrefetchKeyOfText(CFDictionaryRef dictionary, const std::string& text, bool entry) {
    _CFDictionaryPrefetchASCII(dictionary, text.data(), static_cast<CFIndex>(text.size()), entry);
}

std::string ReadPlatformString(CFStringRef str) {
    return ReadPlatformStringPrefix(str, CFStringGetLength(str));
}

std::string ReadPlatformStringPrefix(CFStringRef str, CFIndex units) {
    CFIndex length = std::min(units, CFStringGetLength(str));
    if (length <= 0) {
        return {};
    }
    // Text kept as ASCII is its own UTF-8.
    if (const std::optional<std::string_view> ascii = AsciiView(str)) {
        return std::string(ascii->substr(0, static_cast<std::size_t>(length)));
    }
    if (length < CFStringGetLength(str)) {
        const UniChar last = CFStringGetCharacterAtIndex(str, length - 1);
        const UniChar next = CFStringGetCharacterAtIndex(str, length);
        if (last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            --length;
        }
    }
    const CFRange whole = ::CFRangeMake(0, length);
    CFIndex needed = 0;
    if (CFStringGetBytes(str, whole, kCFStringEncodingUTF8, 0, false, nullptr, 0, &needed) !=
        length) {
        // Only an unpaired surrogate stops the conversion.
        std::vector<UniChar> utf16(static_cast<std::size_t>(length));
        CFStringGetCharacters(str, whole, utf16.data());
        return TextOfUnits(utf16);
    }
    std::string text(static_cast<std::size_t>(needed), '\0');
    CFIndex written = 0;
    const CFIndex converted =
        CFStringGetBytes(str, whole, kCFStringEncodingUTF8, 0, false,
                         reinterpret_cast<UInt8*>(text.data()), needed, &written);
    if (converted != length) {
        return {};
    }
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string TakePlatformString(CFStringRef owned) {
    if (owned == nullptr) {
        return {};
    }
    std::string text = ReadPlatformString(owned);
    CFRelease(owned);
    return text;
}

} // namespace detail

std::string NotRetainedStringValue(CFTypeRef ref) {
    if (ref == nullptr) {
        return {};
    }
    if (CFGetTypeID(ref) != CFStringGetTypeID()) {
        throw framework::TypeMismatchException("CFTypeRef &h" + detail::HexAddress(ref) +
                                               " has unexpected type " +
                                               CFType::TypeDescription(CFGetTypeID(ref)) + ".");
    }
    return detail::ReadPlatformString(detail::As<CFStringRef>(ref));
}

std::string RetainedStringValue(CFTypeRef ref) {
    // The wrapper holds a retain for the length of the read and gives it back.
    const auto held = CFType::NewObject(ref, false, kImmutable);
    return NotRetainedStringValue(held->Reference());
}

CFRange CFRangeMake(std::int32_t location, std::int32_t length) {
    return ::CFRangeMake(location, length);
}

} // namespace CoreFoundation
