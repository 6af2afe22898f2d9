#pragma once
// Bundles. The system bundles "com.apple.CoreFoundation" and "com.apple.Carbon" are built in and
// export their constants by name from a table; application bundles are folders Name.app whose
// Contents/Info.plist gives the identifier.

#include "platform/cf/CFBase.h"

CFTypeID CFBundleGetTypeID();
// Not retained for the caller; NULL when no loaded bundle has the identifier.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundle_id);
// The address of the exported data symbol, or NULL.
void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbol_name);
// The address of the exported function, or NULL.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef function_name);

// Test hooks: hide or show again an exported symbol of a system bundle.
void _CFBundleSetSymbolHidden(const char* symbol_name, bool hidden);
