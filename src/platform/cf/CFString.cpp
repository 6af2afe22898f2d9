// Strings: UTF-16 units, immutable and mutable, constant strings interned for the process.
#include "platform/cf/CFString.h"

#include "platform/cf/CFStringEncodings.h"
#include "platform/cf/CFStringInternal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace cf {
namespace {

bool equalStrings(CFTypeRef a, CFTypeRef b) {
    return static_cast<CFStringRef>(a)->text() == static_cast<CFStringRef>(b)->text();
}

CFHashCode hashString(CFTypeRef cf) {
    std::uint64_t h = 0xcbf29ce484222325ULL; // FNV-1a over the units
    for (const char16_t unit : static_cast<CFStringRef>(cf)->text()) {
        h = (h ^ unit) * 0x100000001b3ULL;
    }
    return static_cast<CFHashCode>(h);
}

std::string describeString(CFTypeRef cf) {
    return "{contents = \"" + toUTF8(static_cast<CFStringRef>(cf)->text()) + "\"}";
}

const __CFString* checked(CFStringRef str, const char* function) {
    return as<__CFString>(str, kStringTypeID, function);
}

__CFString* checkedMutable(CFMutableStringRef str, const char* function) {
    return asMutable<__CFString>(str, kStringTypeID, function);
}

void appendChecked(__CFString* target, std::u16string_view chars, const char* function) {
    const CFIndex new_length = static_cast<CFIndex>(target->storage.size() + chars.size());
    if (target->max_length > 0 && new_length > target->max_length) {
        throwCapacity(function, target->max_length);
    }
    target->storage.append(chars);
}

CFMutableStringRef makeMutable(std::u16string chars, CFIndex max_length) {
    return create<__CFString>(std::move(chars), true, max_length);
}

struct ConstantTable {
    std::mutex mutex;
    std::deque<std::u16string> texts;
    std::deque<__CFString> strings;
    std::unordered_map<std::string, const __CFString*> by_bytes;
};

} // namespace

constinit const ClassRecord kStringClass = {"CFString", destroy<__CFString>, equalStrings,
                                            hashString, describeString};

CFStringRef makeString(std::u16string chars) {
    return create<__CFString>(std::move(chars), false, 0);
}

CFStringRef makeStringFromUTF8(std::string_view utf8) {
    return makeString(fromUTF8(utf8));
}

std::u16string_view stringChars(CFStringRef str, const char* function) {
    return checked(str, function)->text();
}

std::string utf8Text(CFStringRef str) {
    return toUTF8(stringChars(str, "CFStringGetCString"));
}

} // namespace cf

using namespace cf;

CFTypeID CFStringGetTypeID() {
    return kStringTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* c_str,
                                      CFStringEncoding encoding) {
    if (c_str == nullptr) {
        throwInvalid("CFStringCreateWithCString", "NULL C string");
    }
    auto chars = decodeBytes(std::string_view(c_str), encoding, false);
    return chars ? makeString(std::move(*chars)) : nullptr;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex num_bytes,
                                    CFStringEncoding encoding, Boolean is_external_representation) {
    if (num_bytes < 0 || (bytes == nullptr && num_bytes > 0)) {
        throwInvalid("CFStringCreateWithBytes", "bad byte buffer");
    }
    const std::string_view view(reinterpret_cast<const char*>(bytes),
                                static_cast<size_t>(num_bytes));
    auto chars = decodeBytes(view, encoding, is_external_representation != 0);
    return chars ? makeString(std::move(*chars)) : nullptr;
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex num_chars) {
    if (num_chars < 0 || (chars == nullptr && num_chars > 0)) {
        throwInvalid("CFStringCreateWithCharacters", "bad character buffer");
    }
    std::u16string text(static_cast<size_t>(num_chars), u'\0');
    std::copy_n(chars, num_chars, text.begin());
    return makeString(std::move(text));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str) {
    const __CFString* source = checked(str, "CFStringCreateCopy");
    if (!source->mutable_object) {
        // An immutable string cannot change, so the copy may be the string itself.
        return static_cast<CFStringRef>(CFRetain(str));
    }
    return makeString(std::u16string(source->text()));
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex max_length) {
    if (max_length < 0) {
        throwInvalid("CFStringCreateMutable", "negative maximum length");
    }
    return makeMutable(std::u16string(), max_length);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex max_length, CFStringRef str) {
    const std::u16string_view text = stringChars(str, "CFStringCreateMutableCopy");
    if (max_length < 0) {
        throwInvalid("CFStringCreateMutableCopy", "negative maximum length");
    }
    if (max_length > 0 && static_cast<CFIndex>(text.size()) > max_length) {
        throwCapacity("CFStringCreateMutableCopy", max_length);
    }
    return makeMutable(std::u16string(text), max_length);
}

CFIndex CFStringGetLength(CFStringRef str) {
    return static_cast<CFIndex>(stringChars(str, "CFStringGetLength").size());
}

UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx) {
    const std::u16string_view text = stringChars(str, "CFStringGetCharacterAtIndex");
    if (idx < 0 || idx >= static_cast<CFIndex>(text.size())) {
        throwRange("CFStringGetCharacterAtIndex", "index " + std::to_string(idx) +
                                                      " outside a string of " +
                                                      std::to_string(text.size()));
    }
    return text[static_cast<size_t>(idx)];
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer) {
    const std::u16string_view text = stringChars(str, "CFStringGetCharacters");
    checkRange(range, static_cast<CFIndex>(text.size()), "CFStringGetCharacters");
    if (buffer == nullptr && range.length > 0) {
        throwInvalid("CFStringGetCharacters", "NULL buffer");
    }
    std::copy_n(text.begin() + range.location, range.length, buffer);
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    CFIndex per_unit = 1;
    if (encoding == kCFStringEncodingUTF8) {
        per_unit = 3; // a surrogate pair takes 4 bytes for 2 units
    } else if (encoding == kCFStringEncodingUTF16 || encoding == kCFStringEncodingUTF16BE ||
               encoding == kCFStringEncodingUTF16LE) {
        per_unit = 2;
    }
    if (length < 0 || length > std::numeric_limits<CFIndex>::max() / per_unit) {
        return kCFNotFound;
    }
    return length * per_unit;
}

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex buffer_size,
                           CFStringEncoding encoding) {
    const std::u16string_view text = stringChars(str, "CFStringGetCString");
    if (buffer == nullptr || buffer_size <= 0) {
        return false;
    }
    auto* out = reinterpret_cast<UInt8*>(buffer);
    const EncodeResult result = encodeChars(text, encoding, 0, false, out, buffer_size - 1);
    if (result.units_converted != static_cast<CFIndex>(text.size()) || !isKnownEncoding(encoding)) {
        buffer[0] = '\0';
        return false;
    }
    buffer[result.bytes] = '\0';
    return true;
}

CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 loss_byte,
                         Boolean is_external_representation, UInt8* buffer, CFIndex max_buf_len,
                         CFIndex* used_buf_len) {
    const std::u16string_view text = stringChars(str, "CFStringGetBytes");
    checkRange(range, static_cast<CFIndex>(text.size()), "CFStringGetBytes");
    if (max_buf_len < 0) {
        throwInvalid("CFStringGetBytes", "negative buffer length");
    }
    const EncodeResult result =
        encodeChars(text.substr(static_cast<size_t>(range.location), range.length), encoding,
                    loss_byte, is_external_representation != 0, buffer, max_buf_len);
    if (used_buf_len != nullptr) {
        *used_buf_len = result.bytes;
    }
    return result.units_converted;
}

namespace {

// Compares runs of ASCII digits by their value, the rest unit by unit.
CFComparisonResult compareUnits(std::u16string_view a, std::u16string_view b, bool fold,
                                bool numeric) {
    const auto isDigit = [](char16_t u) { return u >= u'0' && u <= u'9'; };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (numeric && isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && isDigit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && isDigit(b[ej])) {
                ++ej;
            }
            std::u16string_view da = a.substr(i, ei - i);
            std::u16string_view db = b.substr(j, ej - j);
            while (da.size() > 1 && da.front() == u'0') {
                da.remove_prefix(1);
            }
            while (db.size() > 1 && db.front() == u'0') {
                db.remove_prefix(1);
            }
            if (da.size() != db.size()) {
                return da.size() < db.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
            }
            if (da != db) {
                return da < db ? kCFCompareLessThan : kCFCompareGreaterThan;
            }
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ua = fold ? lowercaseUnit(a[i]) : a[i];
        const char16_t ub = fold ? lowercaseUnit(b[j]) : b[j];
        if (ua != ub) {
            return ua < ub ? kCFCompareLessThan : kCFCompareGreaterThan;
        }
        ++i;
        ++j;
    }
    const bool a_done = i == a.size();
    const bool b_done = j == b.size();
    if (a_done && b_done) {
        return kCFCompareEqualTo;
    }
    return a_done ? kCFCompareLessThan : kCFCompareGreaterThan;
}

} // namespace

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags flags) {
    return compareUnits(stringChars(a, "CFStringCompare"), stringChars(b, "CFStringCompare"),
                        (flags & kCFCompareCaseInsensitive) != 0,
                        (flags & kCFCompareNumerically) != 0);
}

void CFStringAppend(CFMutableStringRef str, CFStringRef appended) {
    __CFString* target = checkedMutable(str, "CFStringAppend");
    // Copied first: appended may be str itself.
    const std::u16string chars(stringChars(appended, "CFStringAppend"));
    appendChecked(target, chars, "CFStringAppend");
}

void CFStringAppendCString(CFMutableStringRef str, const char* c_str, CFStringEncoding encoding) {
    __CFString* target = checkedMutable(str, "CFStringAppendCString");
    if (c_str == nullptr) {
        throwInvalid("CFStringAppendCString", "NULL C string");
    }
    const auto chars = decodeBytes(std::string_view(c_str), encoding, false);
    if (!chars) {
        throwInvalid("CFStringAppendCString", "bytes not valid in the encoding");
    }
    appendChecked(target, *chars, "CFStringAppendCString");
}

void CFStringLowercase(CFMutableStringRef str, CFLocaleRef) {
    __CFString* target = checkedMutable(str, "CFStringLowercase");
    std::transform(target->storage.begin(), target->storage.end(), target->storage.begin(),
                   lowercaseUnit);
}

void CFStringUppercase(CFMutableStringRef str, CFLocaleRef) {
    __CFString* target = checkedMutable(str, "CFStringUppercase");
    std::transform(target->storage.begin(), target->storage.end(), target->storage.begin(),
                   uppercaseUnit);
}

CFStringRef __CFStringMakeConstantString(const char* c_str) {
    if (c_str == nullptr) {
        throwInvalid("CFSTR", "NULL C string");
    }
    static Immortal<ConstantTable> table;
    const std::lock_guard lock(table->mutex);
    const std::string key(c_str);
    const auto found = table->by_bytes.find(key);
    if (found != table->by_bytes.end()) {
        return found->second;
    }
    // Literals are UTF-8; a byte that is not read as Latin-1 so no text is refused.
    auto chars = decodeBytes(key, kCFStringEncodingUTF8, false);
    if (!chars) {
        chars = decodeBytes(key, kCFStringEncodingISOLatin1, false);
    }
    const std::u16string& text = table->texts.emplace_back(std::move(*chars));
    const __CFString* string = &table->strings.emplace_back(std::u16string_view(text));
    table->by_bytes.emplace(key, string);
    return string;
}
