#pragma once
// Locales: only what number formatting and case mapping need. The current locale comes from
// LC_ALL, LC_NUMERIC or LANG (in that order); "C" and "POSIX" behave as en_US_POSIX.

#include "platform/cf/CFBase.h"

CFTypeID CFLocaleGetTypeID();
// Not retained for the caller.
CFLocaleRef CFLocaleGetSystem();
CFLocaleRef CFLocaleCopyCurrent();
// A locale of the given identifier, such as "de_DE".
CFLocaleRef CFLocaleCreate(CFAllocatorRef alloc, CFStringRef identifier);
CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);
