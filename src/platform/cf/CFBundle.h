#pragma once
// Bundles. The system bundles "com.apple.CoreFoundation" and "com.apple.Carbon" are built in,
// immortal, and export the constants of this library by their names (kCFBooleanTrue,
// kCFTypeArrayCallBacks, kCFPreferencesAnyHost, ...). Carbon re-exports Core Foundation, so both
// answer every name. Application bundles are folders Name.app whose Contents/Info.plist gives the
// identifier.

#include "platform/cf/CFBase.h"

CFTypeID CFBundleGetTypeID();
// Not retained for the caller; NULL when no loaded bundle has the identifier.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundle_id);
// The address of the exported data symbol, or NULL.
void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbol_name);
// The address of the exported function, or NULL.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef function_name);
// Not retained for the caller.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);

// Test hooks: hide or show again an exported symbol (data or function) of every bundle.
void _CFBundleSetSymbolHidden(const char* symbol_name, bool hidden);
// Makes function_name of the bundle with that identifier answer function; NULL removes it.
void _CFBundleRegisterFunction(const char* bundle_id, const char* function_name, void* function);

// Bundles on disk: a folder Name.app (or any bundle folder) whose Contents/Info.plist, XML or
// binary, is its info dictionary (a flat folder with Info.plist at its top works too). These read
// property lists, so they are implemented with the preferences store (vm_prefstore), which links
// the codec. Executables are never loaded on this platform: the load functions answer false.

// NULL when the URL names no folder.
CFBundleRef CFBundleCreate(CFAllocatorRef alloc, CFURLRef bundle_url);
// The bundles among the folder's entries, in name order; bundle_type (an extension such as "app")
// or NULL for any folder with an info dictionary. NULL when the URL names no folder.
CFArrayRef CFBundleCreateBundlesFromDirectory(CFAllocatorRef alloc, CFURLRef directory_url,
                                              CFStringRef bundle_type);
// The program's own bundle: the folder of its executable, with the program's identifier
// "com.vellumark.Vellumark". Not retained for the caller; made on first use.
CFBundleRef CFBundleGetMainBundle();
// Not retained for the caller. An empty dictionary for a folder without Info.plist; NULL for the
// system bundles.
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
// NULL for the system bundles.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// Contents/MacOS/<CFBundleExecutable>; NULL when the info names none or the file is missing.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);    // Contents/Resources/
CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle); // Contents/
CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle);     // Contents/Frameworks/
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
// error, when given, receives an owned error saying why nothing was loaded.
Boolean CFBundleLoadExecutableAndReturnError(CFBundleRef bundle, CFErrorRef* error);
