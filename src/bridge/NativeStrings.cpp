/*
 * Turns text into classes, selectors and message arguments by way of a Core Foundation string; in
 * both look-ups that string is a temporary that lives until the Foundation call has returned.
 */
#include "bridge/NativeStrings.h"

#include "platform/objc/Foundation.h"

namespace Cocoa {

objc::Class ClassFromName(const std::string& name) {
    return objc::NSClassFromString(
        static_cast<CFStringRef>(CoreFoundation::MakeCFString(name)->Reference()));
}

objc::Sel SelectorFromName(const std::string& name) {
    return objc::NSSelectorFromString(
        static_cast<CFStringRef>(CoreFoundation::MakeCFString(name)->Reference()));
}

std::shared_ptr<CoreFoundation::CFString> NativeString(const std::string& text) {
    return CoreFoundation::MakeCFString(text);
}

} // namespace Cocoa
