/*
 * Edits a platform string in place through the reference its base class holds. Text arrives as
 * UTF-8, becomes a temporary platform string and is appended. The edits check for nil first, so a
 * failed creation leaves an object whose edits do nothing.
 */
#include "corefoundation/CFMutableString.h"

#include "corefoundation/PlatformStrings.h"
#include "corefoundation/Detail.h"
#include "platform/cf/CFLocale.h"

namespace CoreFoundation {

CFMutableString::CFMutableString(CFTypeRef ref, bool owned) : CFString(ref, owned) {}

CFMutableString::CFMutableString(std::int64_t capacity)
    : CFString(CFStringCreateMutable(kCFAllocatorDefault, static_cast<CFIndex>(capacity)), true) {}

// Delegates with capacity 0, so the string has no length limit; text that cannot be converted
// leaves it empty.
CFMutableString::CFMutableString(const std::string& text) : CFMutableString(std::int64_t{0}) {
    Append(text);
}

void CFMutableString::Append(const std::string& text) {
    if (IsNil(*this)) {
        return;
    }
    const CFString appended(text);
    if (IsNil(appended)) {
        return;
    }
    CFStringAppend(detail::As<CFMutableStringRef>(Reference()),
                   detail::As<CFStringRef>(appended.Reference()));
}

void CFMutableString::ToLowercase() {
    const CFLocaleRef locale = CFLocaleGetSystem();
    if (!IsNil(*this) && locale != nullptr) {
        CFStringLowercase(detail::As<CFMutableStringRef>(Reference()), locale);
    }
}

void CFMutableString::ToUppercase() {
    const CFLocaleRef locale = CFLocaleGetSystem();
    if (!IsNil(*this) && locale != nullptr) {
        CFStringUppercase(detail::As<CFMutableStringRef>(Reference()), locale);
    }
}

} // namespace CoreFoundation
