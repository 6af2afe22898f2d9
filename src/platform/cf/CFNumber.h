#pragma once
#include "platform/cf/CFBase.h"

using CFNumberType = CFIndex;
enum : CFNumberType {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
    kCFNumberNSIntegerType = 15,
    kCFNumberCGFloatType = 16,
    kCFNumberMaxType = 16,
};

extern const CFNumberRef kCFNumberNaN;
extern const CFNumberRef kCFNumberNegativeInfinity;
extern const CFNumberRef kCFNumberPositiveInfinity;

CFTypeID CFNumberGetTypeID();
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType type, const void* value_ptr);
// The storage type: SInt8/16/32/64, Float32 or Float64 (the C-named types map onto these).
CFNumberType CFNumberGetType(CFNumberRef number);
CFIndex CFNumberGetByteSize(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Converts to the requested type; answers false when the conversion lost information. Reals
// become integers truncated toward zero and clamped to the type; integers too wide for the type
// keep their low bits.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value_ptr);
// By value across integers and reals; NaN equals NaN and sorts below every other number.
CFComparisonResult CFNumberCompare(CFNumberRef a, CFNumberRef b, void* context);

// Integers above INT64_MAX, as the binary property-list format stores them. CFNumberGetType
// answers kCFNumberSInt64Type for them; reading them as SInt64 loses information.
CFNumberRef _CFNumberCreateWithUInt64(CFAllocatorRef alloc, UInt64 value);
Boolean _CFNumberIsUnsigned64(CFNumberRef number);
// Any number as UInt64: negative integers keep their bits, reals are truncated and clamped.
UInt64 _CFNumberGetUInt64(CFNumberRef number);
