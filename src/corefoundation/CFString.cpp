/*
 * Turns UTF-8 or otherwise encoded text into platform strings and back, with each constructor
 * ending in the type check of CFType.
 */
#include "corefoundation/CFString.h"

#include "corefoundation/PlatformStrings.h"

namespace CoreFoundation {

CFString::CFString(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFString::CFString(const std::string& text)
    : CFString(detail::CreatePlatformString(text, kCFStringEncodingUTF8), true) {}

std::shared_ptr<CFString> CFString::FromEncodedText(const std::string& bytes,
                                                    CFStringEncoding encoding) {
    // CreatePlatformString hands over a retain, so the wrapper adopts it with owned = true; false
    // would add a second retain that no one gives back.
    return std::make_shared<CFString>(detail::CreatePlatformString(bytes, encoding), true);
}

CFTypeID CFString::ClassID() {
    // Asked of the platform once, on first use, then kept for the life of the process.
    static const CFTypeID id = CFStringGetTypeID();
    return id;
}

CFTypeRef CFString::Reference() const {
    return CFType::Reference();
}

std::string CFString::StringValue() const {
    return NotRetainedStringValue(Reference());
}

CFTypeID CFString::Event_ClassID() const {
    return ClassID();
}

framework::Variant CFString::Event_VariantValue() const {
    return framework::Variant(StringValue());
}

std::shared_ptr<CFString> MakeCFString(const std::string& text) {
    return std::make_shared<CFString>(text);
}

} // namespace CoreFoundation
