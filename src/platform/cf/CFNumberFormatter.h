/*
 * Turns numbers into text in a chosen style with the separators of a locale. A formatter is
 * created from a locale and a style, adjusted through the string keys, and then passed with each
 * number to the function that makes the string. Property changes alter the formatter in place, so
 * they affect the strings made afterwards.
 */
#pragma once
#include "platform/cf/CFBase.h"

using CFNumberFormatterStyle = CFIndex;
enum : CFNumberFormatterStyle {
    // Keep the values consecutive, with these two ends: CFNumberFormatterCreate accepts whatever
    // lies between NoStyle and ScientificStyle.
    kCFNumberFormatterNoStyle = 0,
    kCFNumberFormatterDecimalStyle = 1,
    kCFNumberFormatterCurrencyStyle = 2,
    kCFNumberFormatterPercentStyle = 3,
    kCFNumberFormatterScientificStyle = 4,
};

extern const CFStringRef kCFNumberFormatterExponentSymbol;
extern const CFStringRef kCFNumberFormatterMaxFractionDigits;
extern const CFStringRef kCFNumberFormatterMinFractionDigits;
extern const CFStringRef kCFNumberFormatterDecimalSeparator;
extern const CFStringRef kCFNumberFormatterGroupingSeparator;
extern const CFStringRef kCFNumberFormatterUseGroupingSeparator;

CFTypeID CFNumberFormatterGetTypeID();
CFNumberFormatterRef CFNumberFormatterCreate(CFAllocatorRef alloc, CFLocaleRef locale,
                                             CFNumberFormatterStyle style);
void CFNumberFormatterSetProperty(CFNumberFormatterRef formatter, CFStringRef key, CFTypeRef value);
// The separators and the exponent symbol (strings), whether the formatter groups (a Boolean);
// owned by the caller; NULL for other keys.
CFTypeRef CFNumberFormatterCopyProperty(CFNumberFormatterRef formatter, CFStringRef key);
CFStringRef CFNumberFormatterCreateStringWithNumber(CFAllocatorRef alloc,
                                                    CFNumberFormatterRef formatter,
                                                    CFNumberRef number);
