#pragma once
// The wrapper of a native notification, as the search field passes one with its text events.

#include "bridge/NSObject.h"
#include "corefoundation/CFDictionary.h"
#include "framework/Dictionary.h"

#include <memory>
#include <string>

namespace Cocoa {

class NSNotification : public NSObject {
public:
    using NSObject::NSObject;

    // The class "NSNotification", looked up on the first call and kept.
    static objc::Class ClassRef();

    std::string Name() const;
    // A new wrapper with a retain of its own; null when the notification has no object.
    std::shared_ptr<NSObject> AssociatedObject() const;
    // A new wrapper with a retain of its own; null when there is no user info. User info that is
    // no dictionary raises TypeMismatchException.
    std::shared_ptr<CoreFoundation::CFDictionary> UserInfo() const;
    // "Name" and "AssociatedObject" (nil when there is none), and "UserInfo" as a Dictionary of
    // framework values only when the notification has user info.
    std::shared_ptr<framework::Dictionary> DictionaryValue() const;
    // The Dictionary of DictionaryValue.
    framework::Variant VariantValue() const override;
};

} // namespace Cocoa
