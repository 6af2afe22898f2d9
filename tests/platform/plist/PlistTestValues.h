#pragma once
// Small builders for property-list values in tests, and a strict comparison that also checks
// what CFEqual lets pass (the sign of zero, NaN, the kind and width of numbers).

#include "platform/cf/CoreFoundation.h"
#include "platform/plist/OwnedCF.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace plisttest {

using plist::OwnedCF;

OwnedCF str(std::string_view utf8);
OwnedCF str16(std::u16string_view units);
OwnedCF num(SInt64 value);
OwnedCF unum(UInt64 value);
OwnedCF real(double value);
OwnedCF real32(float value);
OwnedCF date(double seconds_since_2001);
OwnedCF blob(std::string_view bytes);
OwnedCF boolean(bool value);

template <class... Values> OwnedCF array(const Values&... values) {
    std::array<const void*, sizeof...(Values)> raw{values.get()...};
    return OwnedCF(CFArrayCreate(nullptr, raw.data(), static_cast<CFIndex>(raw.size()),
                                 &kCFTypeArrayCallBacks));
}

inline void addEntries(CFMutableDictionaryRef) {}
template <class Value, class... Rest>
void addEntries(CFMutableDictionaryRef dict, std::string_view key, const Value& value,
                const Rest&... rest) {
    CFDictionarySetValue(dict, str(key).get(), value.get());
    addEntries(dict, rest...);
}

// dict("key", value, "key", value, ...)
template <class... Args> OwnedCF dict(const Args&... args) {
    const OwnedCF building(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks));
    addEntries(static_cast<CFMutableDictionaryRef>(const_cast<void*>(building.get())), args...);
    return OwnedCF(CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(building.get())));
}

// {1: 2}: a dictionary that no property-list format can hold.
OwnedCF numberKeyedDictionary();

enum class RealWidth { Same, Any };

// Empty when the values are the same in every respect (the width of reals too, unless told
// otherwise); otherwise where and how they differ.
std::string difference(CFTypeRef expected, CFTypeRef actual, RealWidth widths = RealWidth::Same);

// The value with every date, however deep, cut to the second before it: what XML keeps of it.
OwnedCF withWholeSecondDates(CFTypeRef value);

// Whether a harmless change of the object is accepted (mutable) or refused (immutable).
bool isMutable(CFTypeRef value);

std::string utf8Of(CFStringRef str);
std::string errorText(CFErrorRef error);

struct ReadResult {
    OwnedCF value;
    OwnedCF error;
    CFPropertyListFormat format = 0;
    std::string description() const {
        return errorText(static_cast<CFErrorRef>(const_cast<void*>(error.get())));
    }
};

ReadResult readPlist(std::string_view bytes, CFOptionFlags mutability = 0);
// Fails the test (and answers "") when the value cannot be written.
std::string writePlist(CFTypeRef value, CFPropertyListFormat format);

// ASCII text in UTF-16 in either byte order, with or without its byte order mark.
std::string utf16(std::string_view ascii, bool big_endian, bool mark);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);

} // namespace plisttest
