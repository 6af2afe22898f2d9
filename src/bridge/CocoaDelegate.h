#pragma once
// The base of a program object that acts as the Objective-C delegate of a native object. A
// subclass describes its run-time class (name, protocols, methods) through Events; construction
// makes or finds that class, creates one native instance of it, owns the instance and enters it
// in the map, where the class's method implementations find their C++ object:
//
//     void UpdaterDidFinish(objc::Id self, objc::Sel, objc::Id updater) {
//         if (auto* owner = dynamic_cast<MyDelegate*>(Cocoa::CocoaDelegate::ObjectForID(self))) {
//             owner->Finished();
//         }
//     }
//
// After construction the subclass hands id() to the native object (with "setDelegate:").

#include "bridge/Cocoa.h"
#include "bridge/NSObject.h"
#include "platform/objc/OwnerMap.h"

#include <string>
#include <vector>

namespace Cocoa {

class CocoaDelegate : public NSObject {
public:
    // What a subclass answers, asked in this order during construction.
    class Events {
    public:
        virtual ~Events() = default;
        // A class name that no other class in the process uses: a second construction with the
        // name uses the class the first one registered, unchanged.
        virtual std::string DelegateClassName() const = 0;
        virtual std::vector<std::string> DelegateProtocols() const { return {}; }
        virtual MethodList DelegateMethods() const = 0;
    };

    ~CocoaDelegate() override;

    const std::string& ClassName() const { return mClassName; }

    // The lenient maker: answers the class already registered under the name unchanged, or makes
    // a new one under the named superclass, adds the methods in order up to the first refused
    // one, adds the protocols it can (those this run time does not know are skipped), and
    // registers it when every method was added. Answers null when a method was refused (the
    // unfinished class is disposed of, so the name stays free) or the superclass is unknown.
    // Raises nothing of its own.
    static objc::Class RegisterClass(const std::string& className,
                                     const std::string& superclassName, const MethodList& methods,
                                     const std::vector<std::string>& protocols);
    // The delegate that owns the native instance; null for one never mapped or already gone.
    static CocoaDelegate* ObjectForID(objc::Id instance);
    // Native instance to the delegate that owns it, for the life of the process.
    static objc::OwnerMap<CocoaDelegate>& CocoaDelegateMap();

protected:
    // Makes or finds the class under "NSObject" and creates the instance ("alloc", "init"). When
    // no class can be had, the delegate holds nil and nothing is mapped.
    explicit CocoaDelegate(const Events& events);
    // Makes or finds the class under the named superclass and adopts the given instance, whose
    // retain the caller hands over.
    CocoaDelegate(const Events& events, objc::Id instance, const std::string& superclassName);

private:
    struct Made {
        std::string className;
        objc::Id instance;
    };
    explicit CocoaDelegate(Made made);
    static Made Make(const Events& events, const std::string& superclassName, bool create,
                     objc::Id given);

    std::string mClassName;
};

} // namespace Cocoa
