#pragma once
#include "platform/cf/CFBase.h"

extern const CFStringRef kCFErrorDomainPOSIX;
extern const CFStringRef kCFErrorDomainOSStatus;
extern const CFStringRef kCFErrorDomainCocoa;
extern const CFStringRef kCFErrorDescriptionKey;
extern const CFStringRef kCFErrorDebugDescriptionKey;

CFTypeID CFErrorGetTypeID();
CFErrorRef CFErrorCreate(CFAllocatorRef alloc, CFStringRef domain, CFIndex code,
                         CFDictionaryRef user_info);
CFStringRef CFErrorGetDomain(CFErrorRef err);
CFIndex CFErrorGetCode(CFErrorRef err);
// The kCFErrorDescriptionKey of the user info when present, else a text made of domain and code.
CFStringRef CFErrorCopyDescription(CFErrorRef err);
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err);
