#pragma once
// URLs: an immutable URL text, optionally relative to a base URL. Texts are ASCII with percent
// escapes; file URLs name file-system paths (UTF-8 bytes, escaped). Components are read from the
// absolute URL. There are no FSRefs on this platform.

#include "platform/cf/CFBase.h"

using CFURLPathStyle = CFIndex;
enum : CFURLPathStyle {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2,
};
struct FSRef;

CFTypeID CFURLGetTypeID();

// NULL when the text is not a valid URL (blanks, non-ASCII, a broken "%" escape, ...).
CFURLRef CFURLCreateWithString(CFAllocatorRef alloc, CFStringRef url_string, CFURLRef base_url);
// A file URL; a relative POSIX path is relative to the current folder (the base). Directories end
// in "/". NULL for an empty path or a style this platform does not have (Windows).
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef file_path,
                                       CFURLPathStyle path_style, Boolean is_directory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef alloc, const UInt8* buffer,
                                                 CFIndex buf_len, Boolean is_directory);
// Always NULL: this platform has no FSRefs.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef alloc, const FSRef* fs_ref);
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef alloc, CFURLRef url,
                                               CFStringRef path_component, Boolean is_directory);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef alloc, CFURLRef url);
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relative_url);

// The URL's own text, relative to its base when it has one. Not retained for the caller.
CFStringRef CFURLGetString(CFURLRef url);
// Not retained for the caller; NULL when the URL has no base.
CFURLRef CFURLGetBaseURL(CFURLRef url);
Boolean CFURLCanBeDecomposed(CFURLRef url);
Boolean CFURLHasDirectoryPath(CFURLRef url);

// Components of the absolute URL; NULL when it has none. Host, user and password are unescaped;
// the net location ("user:password@host:port") and the path keep their escapes.
CFStringRef CFURLCopyScheme(CFURLRef url);
CFStringRef CFURLCopyNetLocation(CFURLRef url);
CFStringRef CFURLCopyHostName(CFURLRef url);
CFStringRef CFURLCopyUserName(CFURLRef url);
CFStringRef CFURLCopyPassword(CFURLRef url);
CFStringRef CFURLCopyPath(CFURLRef url);
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
// NULL characters_to_leave_escaped: the query as it stands; "" unescapes every escape; otherwise
// the escapes of those characters stay.
CFStringRef CFURLCopyQueryString(CFURLRef url, CFStringRef characters_to_leave_escaped);
// -1 when the URL names no port.
SInt32 CFURLGetPortNumber(CFURLRef url);

// The path of a file URL, unescaped, without a trailing "/" (but "/" itself); NULL for other URLs.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle path_style);
// The same as zero-terminated bytes; false for other URLs and when the buffer is too small.
// resolve_against_base false: a relative URL gives its own relative path.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolve_against_base, UInt8* buffer,
                                         CFIndex max_buf_len);
