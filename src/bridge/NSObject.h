#pragma once
// The wrapper of one Objective-C object. While it holds an object it owns one retain of it, handed
// over by its creator or taken by its constructor, and gives it back when it goes. A retain given
// back by hand (Release or Autorelease) is the wrapper's own, so the wrapper no longer releases.

#include "bridge/objHasVariantValue.h"
#include "framework/Object.h"
#include "platform/objc/ObjCTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Cocoa {

class NSObject : public framework::Object,
                 public objHasVariantValue,
                 public std::enable_shared_from_this<NSObject> {
public:
    // Holds nothing.
    NSObject() = default;
    // Holds object: with hasOwnership the creator's retain is taken over, otherwise the wrapper
    // sends "retain".
    NSObject(objc::Id object, bool hasOwnership);
    ~NSObject() override;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    objc::Id id() const { return m_id; }
    // A wrapper converts to its object wherever one is expected.
    operator objc::Id() const { return m_id; }
    // The object's "description"; "" when the wrapper holds nil (nothing is sent).
    std::string Description() const;

    // Sends "retain" for the caller, who owns that retain; answers this wrapper, or null when it
    // holds nil (nothing is sent).
    virtual NSObject* Retain();
    // Send "release" and "autorelease"; the wrapper's own retain is the one given up first.
    virtual void Release();
    virtual void Autorelease();
    virtual objc::Class ClassObjectID() const;
    virtual objc::Class Superclass() const;
    // New objects owned by the caller, not wrapped.
    virtual objc::Id Copy_() const;
    virtual objc::Id MutableCopy() const;
    virtual bool RespondsToSelector(const std::string& selectorName) const;
    // A nil argument raises NilObjectException before anything is sent.
    virtual void PerformSelectorOnMainThread(const std::string& selectorName,
                                             const std::shared_ptr<NSObject>& argument, bool wait);
    // Against nil (a null pointer or a wrapper holding nil): 0 when this wrapper holds nil, else 1.
    // Against another wrapper: -1, 0 or 1 by the two objects' addresses taken as unsigned
    // numbers; 0 exactly when both hold the same object.
    virtual std::int64_t Operator_Compare(const std::shared_ptr<const NSObject>& other) const;
    // The wrapper itself, when something shares it; nil otherwise.
    framework::Variant VariantValue() const override;

    // "alloc" sent to the class; nil for a nil class or a name that names none.
    static objc::Id Allocate(objc::Class cls);
    static objc::Id Allocate(const std::string& className);
    // "init" sent to the object; its answer.
    static objc::Id Initialize(objc::Id object);

private:
    objc::Id m_id = nullptr;
    bool mOwnsRetain = false;
};

} // namespace Cocoa
