/*
 * Reads a native notification by sending its selectors to the wrapped object and converting the
 * answers. The single getters feed DictionaryValue, which packs them into a new Dictionary for
 * VariantValue to hand on. No answer is cached, so a second call asks the native object again; the
 * class alone is looked up once.
 */
#include "bridge/NSNotification.h"

#include "bridge/FirstUse.h"
#include "bridge/NativeStrings.h"
#include "platform/objc/Runtime.h"

namespace Cocoa {

objc::Class NSNotification::ClassRef() {
    static FirstUse<objc::Class> cls;
    return cls.Get([] { return ClassFromName("NSNotification"); });
}

std::string NSNotification::Name() const {
    return ReadAutoreleasedText([this] { return objc::Send<CFStringRef()>(id(), "name"); });
}

std::shared_ptr<NSObject> NSNotification::AssociatedObject() const {
    const objc::Id object = objc::Send<objc::Id()>(id(), "object");
    // "object" answers a reference the caller does not own, so false makes the wrapper take its
    // own retain.
    return object ? std::make_shared<NSObject>(object, false) : nullptr;
}

std::shared_ptr<CoreFoundation::CFDictionary> NSNotification::UserInfo() const {
    const CFTypeRef info = objc::Send<CFTypeRef()>(id(), "userInfo");
    return info ? std::make_shared<CoreFoundation::CFDictionary>(info, false) : nullptr;
}

std::shared_ptr<framework::Dictionary> NSNotification::DictionaryValue() const {
    auto dictionary = std::make_shared<framework::Dictionary>();
    dictionary->SetValue("Name", Name());
    dictionary->SetValue("AssociatedObject", AssociatedObject());
    if (const auto info = UserInfo()) {
        dictionary->SetValue("UserInfo", info->VariantValue());
    }
    return dictionary;
}

framework::Variant NSNotification::VariantValue() const {
    return DictionaryValue();
}

} // namespace Cocoa
