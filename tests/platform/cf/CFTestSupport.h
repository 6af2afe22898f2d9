/*
 * Wraps each object made here in a handle that owns its single reference, so a temporary such as
 * str("k").get() stays valid until the full expression ends. The text helpers copy characters out,
 * so their results outlive the objects.
 */
#pragma once
// Shared by the stand-in's tests: owning handles and short makers.

#include "platform/cf/CFOwned.h"
#include "platform/cf/CoreFoundation.h"

#include <string>

template <class Ref> using Owned = cf::Owned<Ref>;

inline Owned<CFStringRef> str(const char* utf8) {
    return Owned<CFStringRef>(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

inline Owned<CFNumberRef> num(long long value) {
    return Owned<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &value));
}

inline Owned<CFNumberRef> real(double value) {
    return Owned<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
}

// The UTF-8 text of a string (U+0000 included).
inline std::string text(CFStringRef s) {
    CFIndex used = 0;
    const CFIndex length = CFStringGetLength(s);
    // With no buffer this pass only measures the UTF-8 size, which can exceed the length in UTF-16
    // units.
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used);
    std::string out(static_cast<size_t>(used), '\0');
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(out.data()), used, &used);
    return out;
}

inline std::string description(CFTypeRef cf) {
    const Owned<CFStringRef> d(CFCopyDescription(cf));
    return text(d.get());
}
