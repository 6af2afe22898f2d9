/*
 * Builds Objective-C classes at run time from method descriptions. MethodTuple packs a selector
 * name, an implementation address and a type encoding into a Tuple, and AddDescribedMethod unpacks
 * them in the same order, so the two must change together. MakeDelegateClass is the strict user of
 * these descriptions and raises an exception at the first refusal, while
 * CocoaDelegate::RegisterClass uses the same helper leniently.
 */
#include "bridge/Cocoa.h"

#include "bridge/NativeStrings.h"
#include "bridge/VellumarkException.h"
#include "framework/ui/ExceptionGuard.h"
#include "platform/appkit/AppKit.h"
#include "platform/objc/Foundation.h"
#include "platform/objc/Runtime.h"

#include <cstdint>

namespace Cocoa {

void StartBridge() {
    objc::RegisterFoundation();
    appkit::RegisterAppKit();
    objc::SetUncaughtExceptionHandler(&framework::ReportUnhandledException);
}

framework::Variant ImplementationValue(objc::Imp implementation) {
    // Goes through uintptr_t because a function pointer cannot be static_cast to an integer;
    // ImplementationOf takes the same steps backwards and gets the same address.
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(implementation));
}

objc::Imp ImplementationOf(const framework::Variant& value) {
    return reinterpret_cast<objc::Imp>(static_cast<std::uintptr_t>(value.Int64Value()));
}

std::shared_ptr<Tuple> MethodTuple(const std::string& selector, objc::Imp implementation,
                                   const std::string& types) {
    return std::make_shared<Tuple>(
        std::vector<framework::Variant>{selector, ImplementationValue(implementation), types});
}

namespace detail {

bool AddDescribedMethod(objc::Class cls, const std::shared_ptr<Tuple>& method) {
    if (!method) {
        throw framework::NilObjectException();
    }
    // The elements are read by position: 0 the selector name, 1 the implementation, 2 the type
    // encoding.
    const objc::Sel selector = SelectorFromName((*method)[0].StringValue());
    const objc::Imp implementation = ImplementationOf((*method)[1]);
    const std::string types = (*method)[2].StringValue();
    return objc::AddMethod(cls, selector, implementation, types.c_str());
}

} // namespace detail

objc::Class MakeDelegateClass(const std::string& className, const std::string& superclassName,
                              const MethodList& methods,
                              const std::vector<std::string>& protocols) {
    // An unknown superclass gives no class pair: a class without one would be a root without
    // the slot every object needs for its class.
    const objc::Class cls =
        objc::AllocateClassPair(ClassFromName(superclassName), className.c_str());
    if (cls == nullptr) {
        throw VellumarkException("Could not create new class " + className);
    }
    // Registered before anything is added, so when a later step throws, the name stays taken and a
    // second call with it fails at the allocation above.
    objc::RegisterClassPair(cls);
    for (const std::string& protocol : protocols) {
        if (!objc::AddProtocol(cls, protocol.c_str())) {
            throw VellumarkException("Could not add protocol " + protocol + " to class " +
                                     className);
        }
    }
    for (const auto& method : methods) {
        if (!detail::AddDescribedMethod(cls, method)) {
            throw VellumarkException("Could not add delegate method(s) to new class " + className);
        }
    }
    return cls;
}

} // namespace Cocoa
