/*
 * Ties a C++ delegate to a native instance of a class made at run time. Both public ways of
 * construction go through Make, which collects the description from Events and gets the class, and
 * then through the private constructor, which takes over the instance and enters it in the map.
 * Method implementations receive only the native instance and use that map to get back to the C++
 * object.
 */
#include "bridge/CocoaDelegate.h"

#include "bridge/NativeStrings.h"
#include "platform/objc/Runtime.h"

namespace Cocoa {

CocoaDelegate::CocoaDelegate(const Events& events)
    : CocoaDelegate(Make(events, "NSObject", true, nullptr)) {}

CocoaDelegate::CocoaDelegate(const Events& events, objc::Id instance,
                             const std::string& superclassName)
    : CocoaDelegate(Make(events, superclassName, false, instance)) {}

CocoaDelegate::CocoaDelegate(Made made)
    : NSObject(made.instance, true), mClassName(std::move(made.className)) {
    CocoaDelegateMap().Enter(id(), this);
}

CocoaDelegate::~CocoaDelegate() {
    // Runs before the NSObject base is destroyed, while id() still names the instance under which
    // the delegate was entered.
    CocoaDelegateMap().Remove(id(), this);
}

CocoaDelegate::Made CocoaDelegate::Make(const Events& events, const std::string& superclassName,
                                        bool create, objc::Id given) {
    Made made{events.DelegateClassName(), given};
    const std::vector<std::string> protocols = events.DelegateProtocols();
    const MethodList methods = events.DelegateMethods();
    const objc::Class cls = RegisterClass(made.className, superclassName, methods, protocols);
    // An instance handed in by the caller is kept as it is; the class is still registered in that
    // case.
    if (create) {
        made.instance = Initialize(Allocate(cls));
    }
    return made;
}

objc::Class CocoaDelegate::RegisterClass(const std::string& className,
                                         const std::string& superclassName,
                                         const MethodList& methods,
                                         const std::vector<std::string>& protocols) {
    const objc::Class superclass = ClassFromName(superclassName);
    if (superclass == nullptr) {
        return nullptr;
    }
    const objc::Class cls = objc::AllocateClassPair(superclass, className.c_str());
    if (cls == nullptr) {
        // No new pair under a known superclass is taken to mean that the name is in use, so the
        // class found under it is answered and the given methods are ignored.
        return objc::LookUpClass(className.c_str());
    }
    bool complete = true;
    try {
        for (const auto& method : methods) {
            complete = detail::AddDescribedMethod(cls, method);
            if (!complete) {
                break;
            }
        }
    } catch (...) {
        // A null or too short method description throws; the unregistered class is disposed of
        // first so that its name can be used again.
        objc::DisposeClassPair(cls);
        throw;
    }
    for (const std::string& protocol : protocols) {
        objc::AddProtocol(cls, protocol.c_str());
    }
    if (!complete) {
        objc::DisposeClassPair(cls);
        return nullptr;
    }
    // Registered last, so lookups by name find the class only once all its methods are in place.
    objc::RegisterClassPair(cls);
    return cls;
}

CocoaDelegate* CocoaDelegate::ObjectForID(objc::Id instance) {
    return CocoaDelegateMap().Find(instance);
}

objc::OwnerMap<CocoaDelegate>& CocoaDelegate::CocoaDelegateMap() {
    static objc::OwnerMap<CocoaDelegate> map;
    return map;
}

} // namespace Cocoa
