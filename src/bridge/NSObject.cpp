/*
 * Holds one Objective-C object and forwards C++ calls to it as messages. The constructor settles
 * who owns the retain, mOwnsRetain remembers it, and the destructor pays it back unless Release or
 * Autorelease has done so already. The object pointer never changes after construction, so
 * comparison and conversion keep working on the same address.
 */
#include "bridge/NSObject.h"

#include "bridge/NativeStrings.h"
#include "platform/objc/Foundation.h"
#include "platform/objc/Runtime.h"

namespace Cocoa {

NSObject::NSObject(objc::Id object, bool hasOwnership) : m_id(object) {
    if (m_id == nullptr) {
        return;
    }
    if (!hasOwnership) {
        objc::Send<objc::Id()>(m_id, "retain");
    }
    mOwnsRetain = true;
}

NSObject::~NSObject() {
    if (mOwnsRetain) {
        objc::Send<void()>(m_id, "release");
    }
}

std::string NSObject::Description() const {
    if (m_id == nullptr) {
        return {};
    }
    return ReadAutoreleasedText([this] { return objc::Send<CFStringRef()>(m_id, "description"); });
}

NSObject* NSObject::Retain() {
    if (m_id == nullptr) {
        return nullptr;
    }
    objc::Send<objc::Id()>(m_id, "retain");
    return this;
}

// Clearing the flag keeps the destructor from releasing a second time. m_id stays set, so id()
// still answers the same address afterwards.
void NSObject::Release() {
    objc::Send<void()>(m_id, "release");
    mOwnsRetain = false;
}

// The pool now gives the retain back, so the destructor must not do it as well.
void NSObject::Autorelease() {
    objc::Send<objc::Id()>(m_id, "autorelease");
    mOwnsRetain = false;
}

objc::Class NSObject::ClassObjectID() const {
    return objc::Send<objc::Class()>(m_id, "class");
}

objc::Class NSObject::Superclass() const {
    return objc::Send<objc::Class()>(m_id, "superclass");
}

objc::Id NSObject::Copy_() const {
    return objc::Send<objc::Id()>(m_id, "copy");
}

objc::Id NSObject::MutableCopy() const {
    return objc::Send<objc::Id()>(m_id, "mutableCopy");
}

bool NSObject::RespondsToSelector(const std::string& selectorName) const {
    return objc::Send<objc::Bool(objc::Sel)>(
               m_id, "respondsToSelector:", SelectorFromName(selectorName)) != objc::kNo;
}

void NSObject::PerformSelectorOnMainThread(const std::string& selectorName,
                                           const std::shared_ptr<NSObject>& argument, bool wait) {
    // The check has to come first, because argument->id() below would read through a null pointer.
    if (!argument) {
        throw framework::NilObjectException();
    }
    objc::Send<void(objc::Sel, objc::Id, objc::Bool)>(
        m_id,
        "performSelectorOnMainThread:withObject:waitUntilDone:", SelectorFromName(selectorName),
        argument->id(), wait ? objc::kYes : objc::kNo);
}

std::int64_t NSObject::Operator_Compare(const std::shared_ptr<const NSObject>& other) const {
    const auto mine = reinterpret_cast<std::uintptr_t>(m_id);
    if (!other || other->m_id == nullptr) {
        // With no object of its own, mine is 0 and two nils compare equal. Otherwise addresses
        // decide: 0x1000 against 0x2000 gives -1, the reverse gives 1.
        return mine != 0 ? 1 : 0;
    }
    const auto theirs = reinterpret_cast<std::uintptr_t>(other->m_id);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

framework::Variant NSObject::VariantValue() const {
    // weak_from_this with lock gives null when no shared_ptr owns this wrapper, where
    // shared_from_this would throw. The cast is needed because a const method gets a pointer to
    // const.
    return framework::Variant(std::const_pointer_cast<NSObject>(weak_from_this().lock()));
}

objc::Id NSObject::Allocate(objc::Class cls) {
    return objc::Send<objc::Id()>(cls, "alloc");
}

objc::Id NSObject::Allocate(const std::string& className) {
    return Allocate(ClassFromName(className));
}

objc::Id NSObject::Initialize(objc::Id object) {
    return objc::Send<objc::Id()>(object, "init");
}

} // namespace Cocoa
