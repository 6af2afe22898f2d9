/*
 * Wraps the run time's C functions behind this project's own types, with many null arguments
 * turned into a plain answer such as null, "", false or -1. The two look-ups in detail serve the
 * Message template, which has already dealt with a nil receiver. They confirm that the selector is
 * answered, then return an untyped function that the template casts to the spelled signature and
 * calls. A selector without a method ends in ThrowUnrecognized instead.
 */
#include "platform/objc/Runtime.h"

#include <objc/message.h>
#include <objc/runtime.h>

#include <bit>
#include <string>

namespace objc {

namespace {

[[noreturn]] void ThrowUnrecognized(Id receiver, Sel selector) {
    const Class cls = object_getClass(receiver);
    // The class of a class object is its metaclass, so this test tells a class message from an
    // instance message.
    std::string message = class_isMetaClass(cls) ? "+[" : "-[";
    message += class_getName(cls);
    message += ' ';
    message += selector ? sel_getName(selector) : "(null)";
    message += "]: unrecognized selector";
    throw UnrecognizedSelectorException(message);
}

} // namespace

Sel Selector(const char* name) {
    // Registers the name if it is new, so a selector that comes back does not mean that any class
    // answers it.
    return name ? sel_registerName(name) : nullptr;
}

const char* SelectorName(Sel selector) {
    return selector ? sel_getName(selector) : "";
}

Class LookUpClass(const char* name) {
    return name ? objc_lookUpClass(name) : nullptr;
}

const char* ClassName(Class cls) {
    return cls ? class_getName(cls) : "";
}

Class ObjectClass(Id object) {
    return object_getClass(object);
}

Class Superclass(Class cls) {
    return cls ? class_getSuperclass(cls) : nullptr;
}

bool IsMetaClass(Class cls) {
    return cls && class_isMetaClass(cls);
}

bool ClassRespondsToSelector(Class cls, Sel selector) {
    return cls && selector && class_respondsToSelector(cls, selector);
}

Class AllocateClassPair(Class superclass, const char* name) {
    if (superclass == nullptr || name == nullptr) {
        // A null superclass would make a root class without the instance variable that every
        // object needs for its class; roots are the Foundation's business alone.
        return nullptr;
    }
    return objc_allocateClassPair(superclass, name, 0);
}

void RegisterClassPair(Class cls) {
    objc_registerClassPair(cls);
}

void DisposeClassPair(Class cls) {
    objc_disposeClassPair(cls);
}

bool AddMethod(Class cls, Sel selector, Imp implementation, const char* types) {
    return cls && selector && implementation && types &&
           class_addMethod(cls, selector, reinterpret_cast<IMP>(implementation), types);
}

bool AddIvar(Class cls, const char* name, std::size_t size, std::size_t alignment,
             const char* types) {
    // A power of two has exactly one bit set, so 0 and 3 are refused here.
    if (cls == nullptr || !std::has_single_bit(alignment)) {
        return false;
    }
    // The run time takes the alignment as an exponent: 8 has three trailing zero bits and is
    // passed as 3.
    const auto log2Alignment = static_cast<unsigned char>(std::countr_zero(alignment));
    return class_addIvar(cls, name, size, log2Alignment, types);
}

std::ptrdiff_t IvarOffset(Class cls, const char* name) {
    Ivar ivar = cls && name ? class_getInstanceVariable(cls, name) : nullptr;
    // Missing is -1 because 0 is a real offset, that of the first variable in a root class.
    return ivar ? ivar_getOffset(ivar) : -1;
}

bool AddProtocol(Class cls, const char* protocolName) {
    Protocol* protocol = protocolName ? objc_getProtocol(protocolName) : nullptr;
    return cls && protocol && class_addProtocol(cls, protocol);
}

namespace detail {

Imp LookUpImplementation(Id receiver, Sel selector) {
    // Must come before the look-up, which does not report a missing method by returning null.
    if (selector == nullptr || !class_respondsToSelector(object_getClass(receiver), selector)) {
        ThrowUnrecognized(receiver, selector);
    }
    return reinterpret_cast<Imp>(objc_msg_lookup(receiver, selector));
}

Imp LookUpSuperImplementation(Id receiver, Class cls, Sel selector) {
    // The search starts above cls, not above the receiver's class, which may be a subclass of cls.
    // When cls is null or a root, the superclass is null, answers no selector and leads to the
    // exception.
    objc_super super{receiver, cls ? class_getSuperclass(cls) : nullptr};
    if (selector == nullptr || !class_respondsToSelector(super.super_class, selector)) {
        // The message names the receiver's own class, not the superclass that was searched.
        ThrowUnrecognized(receiver, selector);
    }
    return reinterpret_cast<Imp>(objc_msg_lookup_super(&super, selector));
}

} // namespace detail

} // namespace objc
