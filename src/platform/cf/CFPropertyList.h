#pragma once
// Property lists: deep copy (this library) and the codec (platform/plist).

#include "platform/cf/CFBase.h"

using CFPropertyListMutabilityOptions = CFOptionFlags;
enum : CFPropertyListMutabilityOptions {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
};
using CFPropertyListFormat = CFIndex;
enum : CFPropertyListFormat {
    kCFPropertyListOpenStepFormat = 1,
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200,
};
// Error codes of kCFErrorDomainCocoa that the codec answers.
enum : CFIndex {
    kCFPropertyListReadCorruptError = 3840,
    kCFPropertyListReadUnknownVersionError = 3841,
    kCFPropertyListReadStreamError = 3842,
    kCFPropertyListWriteStreamError = 3851,
};
// Deeper documents are refused; no recursive walk goes further.
inline constexpr int kCFPropertyListMaxDepth = 512;

// Implemented in vm_cf.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef alloc, CFPropertyListRef plist,
                                               CFOptionFlags mutability_option);
// Whether two property lists are the same value in every respect a file keeps: CFEqual, except
// that an integer never equals a real (1 and 1.0 are written apart). Values nested deeper than a
// file can hold are taken as different.
Boolean _CFPropertyListEqualExactly(CFPropertyListRef a, CFPropertyListRef b);
// Whether the format can hold the value: null only in the binary format; numbers, dates and
// booleans not in the old-style format.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);

// Implemented in vm_plist. Reading recognises the format by itself (binary, XML in any byte order
// mark or declared encoding, old-style text) and reports it in format. A failed parse answers NULL
// and, when error is given, an owned CFError whose description says what is wrong and where.
// Never a partial value. Writing knows the XML and binary formats. XML 1.0 cannot carry a null, nor
// U+0000..U+001F other than tab, line feed and carriage return, U+FFFE, U+FFFF or half of a
// surrogate pair in a key or a string: CFPropertyListCreateData refuses them in XML and its error
// names the first such key path (the binary format holds them all).
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef alloc, CFDataRef data,
                                               CFOptionFlags options, CFPropertyListFormat* format,
                                               CFErrorRef* error);
// Reads as CFPropertyListCreateWithData does, from the bytes of a data the caller gives up for the
// read, so that a file's bytes need no copy: XML in UTF-8 is parsed where it lies, and the bytes of
// large data values may move out into the values. The bytes of data are unspecified afterwards;
// its length may be one more (the XML parser needs a zero after text that does not end in a
// blank; data made with a capacity must leave room for it).
CFPropertyListRef _CFPropertyListCreateWithDataInPlace(CFMutableDataRef data, CFOptionFlags options,
                                                       CFPropertyListFormat* format,
                                                       CFErrorRef* error);
CFDataRef CFPropertyListCreateData(CFAllocatorRef alloc, CFPropertyListRef plist,
                                   CFPropertyListFormat format, CFOptionFlags options,
                                   CFErrorRef* error);
// An XML document for this program's own readers (the clipboard): characters that XML 1.0 cannot
// carry are written as character references ("&#1;", "&#55296;" for half of a surrogate pair),
// which the reader takes back. NULL for what XML cannot hold at all (a null, no property list).
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef plist);
// The value's XML element alone, on one line: no declaration, DOCTYPE or <plist>, no indentation
// or line breaks between elements, data in one base64 run. The readers take it as a whole
// property list, so one command-line argument can carry a value with every type kept; characters
// that XML 1.0 cannot carry become references, as in CFPropertyListCreateXMLData. A failure
// answers NULL and, when error is given, an owned CFError, as CFPropertyListCreateData does.
CFDataRef _CFPropertyListCreateXMLFragment(CFAllocatorRef alloc, CFPropertyListRef plist,
                                           CFErrorRef* error);
