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
