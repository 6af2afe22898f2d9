#pragma once
// Internal: building a dictionary from another one's entries, for the deep copy.

#include "platform/cf/CFDictionary.h"

namespace cf {

// Answers an owned copy of value, or NULL to give up.
using CopyFunction = CFTypeRef (*)(CFTypeRef value, void* context);

// A new dictionary with the standard callbacks holding copy_key(key) -> copy_value(value) for
// every entry of source, in source order; NULL as soon as one copy is NULL.
CFDictionaryRef copyDictionaryEntries(CFDictionaryRef source, bool is_mutable,
                                      CopyFunction copy_key, CopyFunction copy_value,
                                      void* context);

} // namespace cf
