#pragma once
// An immutable platform string. Text crosses as UTF-8 with its full length: a U+0000 inside a
// key or a value, and a surrogate without its partner (see PlatformStrings.h), are kept in both
// directions.

#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"
#include "platform/cf/CFString.h"

#include <memory>
#include <string>

namespace CoreFoundation {

class CFString : public CFType, public CFPropertyList {
public:
    CFString(CFTypeRef ref, bool owned);
    // A new platform string of the UTF-8 text; holds nil when the bytes are not UTF-8.
    explicit CFString(const std::string& text);
    // Text marked with another encoding; kCFStringEncodingInvalidId (text without an encoding)
    // gives a wrapper that holds nil.
    static std::shared_ptr<CFString> FromEncodedText(const std::string& bytes,
                                                     CFStringEncoding encoding);

    static CFTypeID ClassID();
    CFTypeRef Reference() const override;
    // The text as UTF-8; "" for a wrapper holding nil.
    std::string StringValue() const;

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;
};

// Text to a new string wrapper: the module shortcut (see corefoundation/CoreFoundation.h).
std::shared_ptr<CFString> MakeCFString(const std::string& text);

} // namespace CoreFoundation
