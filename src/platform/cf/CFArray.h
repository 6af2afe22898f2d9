#pragma once
#include "platform/cf/CFBase.h"

using CFArrayRetainCallBack = const void* (*)(CFAllocatorRef, const void*);
using CFArrayReleaseCallBack = void (*)(CFAllocatorRef, const void*);
using CFArrayCopyDescriptionCallBack = CFStringRef (*)(const void*);
using CFArrayEqualCallBack = Boolean (*)(const void*, const void*);
struct CFArrayCallBacks {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
};
// Retain and release with CFRetain and CFRelease, compare with CFEqual.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
using CFArrayApplierFunction = void (*)(const void* value, void* context);

CFTypeID CFArrayGetTypeID();
// callbacks NULL: the values are neither retained nor compared by value.
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex count,
                         const CFArrayCallBacks* callbacks);
// Stand-in extension for readers that build values in bulk: as CFArrayCreate (or, with
// is_mutable, CFArrayCreateMutable) with kCFTypeArrayCallBacks, but takes over the caller's retain
// of every value instead of adding one.
CFArrayRef _CFArrayCreateAdopting(const void** values, CFIndex count, Boolean is_mutable);
CFArrayRef CFArrayCreateCopy(CFAllocatorRef alloc, CFArrayRef array);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                       const CFArrayCallBacks* callbacks);
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity,
                                           CFArrayRef array);

CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx);
void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values);
Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value);
void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier,
                          void* context);

void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void* value);
void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void* value);
void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex idx);
void CFArrayRemoveAllValues(CFMutableArrayRef array);
