#pragma once
// Texts across the bridge: names become classes and selectors through the Foundation's look-up
// over Core Foundation strings, texts go to messages as Core Foundation strings, and strings that
// messages hand out are read inside an autorelease scope of their own, so none is left behind.

#include "corefoundation/CFString.h"
#include "corefoundation/PlatformStrings.h"
#include "platform/objc/AutoreleasePool.h"
#include "platform/objc/ObjCTypes.h"

#include <memory>
#include <string>

namespace Cocoa {

// NSClassFromString of the name; null when no class has it.
objc::Class ClassFromName(const std::string& name);
// NSSelectorFromString of the name; null for an empty name.
objc::Sel SelectorFromName(const std::string& name);
// A new string holding the text, for a message argument.
std::shared_ptr<CoreFoundation::CFString> NativeString(const std::string& text);

// The text of the string that send() answers without a retain; "" for nil.
template <class Send> std::string ReadAutoreleasedText(Send send) {
    objc::AutoreleasePool pool;
    return CoreFoundation::NotRetainedStringValue(send());
}

} // namespace Cocoa
