#pragma once
#include "platform/cf/CFBase.h"

using CFDictionaryRetainCallBack = const void* (*)(CFAllocatorRef, const void*);
using CFDictionaryReleaseCallBack = void (*)(CFAllocatorRef, const void*);
using CFDictionaryCopyDescriptionCallBack = CFStringRef (*)(const void*);
using CFDictionaryEqualCallBack = Boolean (*)(const void*, const void*);
using CFDictionaryHashCallBack = CFHashCode (*)(const void*);
struct CFDictionaryKeyCallBacks {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
};
struct CFDictionaryValueCallBacks {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
// NULL callbacks (or NULL members): no retain, keys compared and hashed by address. Keys compared
// by value cannot be NULL.
using CFDictionaryApplierFunction = void (*)(const void* key, const void* value, void* context);

CFTypeID CFDictionaryGetTypeID();
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values,
                                   CFIndex count, const CFDictionaryKeyCallBacks* key_callbacks,
                                   const CFDictionaryValueCallBacks* value_callbacks);
// Stand-in extension for readers that build values in bulk: as CFDictionaryCreate (or, with
// is_mutable, CFDictionaryCreateMutable and CFDictionarySetValue for each pair) with the CFType
// callbacks, but takes over the caller's retains instead of adding its own. Each retain it takes
// over has its slot in keys or values set to NULL; what it leaves out (the key object of a
// repeated key, a value a later one replaces) stays in its slot and remains the caller's. When it
// throws, it releases everything it was given.
CFDictionaryRef _CFDictionaryCreateAdopting(const void** keys, const void** values, CFIndex count,
                                            Boolean is_mutable);
// Stand-in extension for a reader that is about to add many entries: makes room for count
// entries in all, so that adding them grows nothing (the room of a growing dictionary is up to
// twice what it holds).
void _CFDictionaryReserve(CFMutableDictionaryRef dict, CFIndex count);
// Stand-in extension: how many entries the dictionary holds room for.
CFIndex _CFDictionaryGetCapacity(CFDictionaryRef dict);
// Stand-in extension for a caller about to look up or store many keys of a large dictionary, one
// after another: starts fetching from memory where the key lies (its slot in the index, or with
// entry true, the entry the slot names, once the slot was fetched), so that the lookups overlap
// instead of waiting for memory one by one. Changes nothing; any key and dictionary may be given.
void _CFDictionaryPrefetch(CFDictionaryRef dict, const void* key, Boolean entry);
// Stand-in extensions for a caller that holds a key's characters but not its string: the entry
// whose key is a string of exactly these characters (UTF-8), found without making the string
// where the text is ASCII and the dictionary's keys are CF types. True with *key and *value (not
// retained, either may be NULL) set when there is one. The second starts fetching its place, as
// _CFDictionaryPrefetch does; it changes nothing.
Boolean _CFDictionaryGetKeyAndValueOfASCII(CFDictionaryRef dict, const char* text, CFIndex length,
                                           const void** key, const void** value);
void _CFDictionaryPrefetchASCII(CFDictionaryRef dict, const char* text, CFIndex length,
                                Boolean entry);
CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef alloc, CFDictionaryRef dict);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* key_callbacks,
                                                 const CFDictionaryValueCallBacks* value_callbacks);
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity,
                                                     CFDictionaryRef dict);

CFIndex CFDictionaryGetCount(CFDictionaryRef dict);
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key);
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value);
Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key);
Boolean CFDictionaryContainsValue(CFDictionaryRef dict, const void* value);
// keys and values may each be NULL; both in the same order: the order in which the keys were
// first added (setting a value for a present key keeps its place).
void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values);
void CFDictionaryApplyFunction(CFDictionaryRef dict, CFDictionaryApplierFunction applier,
                               void* context);

void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void* key, const void* value);
void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value);
void CFDictionaryReplaceValue(CFMutableDictionaryRef dict, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key);
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dict);
