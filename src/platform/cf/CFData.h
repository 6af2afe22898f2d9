#pragma once
#include "platform/cf/CFBase.h"

CFTypeID CFDataGetTypeID();
CFDataRef CFDataCreate(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length);
// Stand-in extensions for the property-list codec, which makes large data in bulk.
// An immutable data over bytes it does not copy. When the data is freed, deallocate(context,
// bytes) runs (also when making the data throws
// for want of memory); with NULL nothing runs, and the bytes
// must outlive the data.
CFDataRef _CFDataCreateWithBytesNoCopy(const UInt8* bytes, CFIndex length,
                                       void (*deallocate)(void* context, const UInt8* bytes),
                                       void* context);
// An immutable data whose bytes fill writes, once, into room for max_length bytes; fill answers
// how many it wrote (at most max_length), or a negative number to give up, which answers NULL.
// What fill throws goes through.
CFDataRef _CFDataCreateFilled(CFIndex max_length, CFIndex (*fill)(UInt8* bytes, void* context),
                              void* context);
// An immutable data with the bytes of range of data: the very bytes (data is kept with a retain)
// when data is immutable, a copy when it is mutable.
CFDataRef _CFDataCreateSharingRange(CFDataRef data, CFRange range);
// An immutable data with the bytes of range of a mutable data, taken out of it: large ranges of
// large data move there without being copied. The bytes of range in data are unspecified
// afterwards; its length stays.
CFDataRef _CFDataCreateTakingRange(CFMutableDataRef data, CFRange range);
CFDataRef CFDataCreateCopy(CFAllocatorRef alloc, CFDataRef data);
// capacity 0: no limit.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef alloc, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDataRef data);

CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data);
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);

void CFDataSetLength(CFMutableDataRef data, CFIndex length);
void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extra_length);
void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length);
void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* new_bytes,
                        CFIndex new_length);
void CFDataDeleteBytes(CFMutableDataRef data, CFRange range);
