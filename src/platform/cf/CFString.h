#pragma once
// Strings hold UTF-16 code units; lengths and ranges count those units. U+0000 is an ordinary
// character: only the C-string functions stop at a zero byte.

#include "platform/cf/CFBase.h"

using CFStringEncoding = UInt32;
enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUTF16BE = 0x10000100,
    kCFStringEncodingUTF16LE = 0x14000100,
    kCFStringEncodingInvalidId = 0xffffffffU,
};
enum : CFIndex { kCFNotFound = -1 };

using CFStringCompareFlags = CFOptionFlags;
enum : CFStringCompareFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64,
};

CFTypeID CFStringGetTypeID();

// Stops at the first zero byte; an invalid encoding or bytes invalid in the encoding give NULL.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* c_str,
                                      CFStringEncoding encoding);
// Explicit length: zero bytes are characters.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex num_bytes,
                                    CFStringEncoding encoding, Boolean is_external_representation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars,
                                         CFIndex num_chars);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef str);
// max_length 0: no limit.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex max_length);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex max_length,
                                             CFStringRef str);

CFIndex CFStringGetLength(CFStringRef str);
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx);
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer);
// The largest number of bytes that length UTF-16 units can take in the encoding; kCFNotFound on
// overflow.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Writes a zero-terminated string; false when it does not fit or cannot be converted.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex buffer_size,
                           CFStringEncoding encoding);
// Converts the range; answers the number of characters converted and, in used_buf_len, the bytes
// written (or needed, when buffer is NULL). loss_byte 0: stop at the first unconvertible character.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 loss_byte,
                         Boolean is_external_representation, UInt8* buffer, CFIndex max_buf_len,
                         CFIndex* used_buf_len);
// The characters, followed by a zero byte, when the string keeps them in 8 bits and those bytes
// are already the encoding (ISO Latin-1; ASCII, UTF-8, MacRoman or Windows Latin-1 when every
// character is ASCII); NULL otherwise. A U+0000 inside is a zero byte: CFStringGetLength tells
// where the characters end. Valid as long as the string.
const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding);
// The UTF-16 units when the string keeps them so; NULL otherwise. Valid as long as the string
// (a mutable one: until it changes).
const UniChar* CFStringGetCharactersPtr(CFStringRef str);
// Literal comparison by UTF-16 units; kCFCompareCaseInsensitive folds case as CFStringLowercase,
// kCFCompareNumerically compares runs of ASCII digits by value. Other flags are ignored.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags flags);

void CFStringAppend(CFMutableStringRef str, CFStringRef appended);
void CFStringAppendCString(CFMutableStringRef str, const char* c_str, CFStringEncoding encoding);
// Simple one-to-one case mapping, the same for every locale: Latin (Basic, Latin-1, Extended-A
// and Additional), Greek, Cyrillic, Armenian and fullwidth Latin letters; others stay as they are
// (the sharp s stays one letter).
void CFStringLowercase(CFMutableStringRef str, CFLocaleRef locale);
void CFStringUppercase(CFMutableStringRef str, CFLocaleRef locale);

// An immortal string made once per distinct text; CFRetain and CFRelease do not free it.
CFStringRef __CFStringMakeConstantString(const char* c_str);
#define CFSTR(text) __CFStringMakeConstantString("" text "")
