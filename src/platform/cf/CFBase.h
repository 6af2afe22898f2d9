#pragma once
// Core Foundation stand-in: the base types and the run-time functions shared by every type.
// Ownership follows the Create/Copy versus Get rule: Create and Copy hand over a retain, Get lends.
// Misuse fails loudly at the entry point, before anything changes, by throwing:
//   std::invalid_argument  NULL or wrong-type object, NULL buffer, unknown type or option;
//   std::out_of_range      an index or range outside the object;
//   std::logic_error       a change to an immutable object;
//   std::length_error      growth past a fixed capacity (mutable data made with a capacity).
// A pointer that is no live object (freed, or never one) and a release past the last retain
// cannot be recovered from: they print a message to standard error and abort.
// An object belongs to one thread at a time: retain counts are atomic only for the constants and
// singletons, which every thread shares.

#include <cstddef>
#include <cstdint>

using Boolean = unsigned char;
using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;
using Float32 = float;
using Float64 = double;
using UniChar = std::uint16_t;

using CFIndex = long;
using CFTypeID = unsigned long;
using CFHashCode = unsigned long;
using CFOptionFlags = unsigned long;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    return CFRange{location, length};
}

using CFComparisonResult = CFIndex;
enum : CFComparisonResult {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

using CFTypeRef = const void*;
using CFPropertyListRef = CFTypeRef;

typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFNull* CFNullRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFData* CFDataRef;
typedef struct __CFData* CFMutableDataRef;
typedef const struct __CFDate* CFDateRef;
typedef const struct __CFArray* CFArrayRef;
typedef struct __CFArray* CFMutableArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef struct __CFError* CFErrorRef;
typedef struct __CFBundle* CFBundleRef;
typedef const struct __CFURL* CFURLRef;
typedef const struct __CFLocale* CFLocaleRef;
typedef struct __CFNumberFormatter* CFNumberFormatterRef;

// The stand-in has one allocator; these are accepted and ignored.
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
inline constexpr CFAllocatorRef kCFAllocatorSystemDefault = nullptr;

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
// Constants and singletons count retains too (from a large base) but are never freed.
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
// "CFString", "CFNumber", ...; NULL for a type ID that names no type (0 included).
CFStringRef CFCopyTypeIDDescription(CFTypeID type_id);
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CFHashCode CFHash(CFTypeRef cf);
CFStringRef CFCopyDescription(CFTypeRef cf);
// Prints the description of cf, one line, to standard error.
void CFShow(CFTypeRef cf);

// Stand-in diagnostics. The number of live objects, not counting the process-wide singletons
// (booleans, null, constant strings, system bundles); tests compare it before and after.
CFIndex _CFGetLiveObjectCount();
// True when the object can be changed: a string, data, array or dictionary made mutable. What a
// description calls "immutable", without building the description.
Boolean _CFIsMutable(CFTypeRef cf);
