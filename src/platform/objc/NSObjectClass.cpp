// The root class "NSObject": an instance holds its class (the isa slot every object needs) and
// its retain count. alloc gives a count of one; the release that takes it to zero sends dealloc.

#include "platform/objc/AutoreleasePool.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/objc/Owned.h"
#include "platform/objc/Runtime.h"

#include <objc/runtime.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

namespace objc::internal {

namespace {

using Count = std::intptr_t;
std::ptrdiff_t gRetainCountOffset = -1;

Count& RetainCountOf(Id object) {
    return IvarAt<Count>(object, gRetainCountOffset);
}

// Instances

Id Init(Id self, Sel) {
    return self;
}

Id Retain(Id self, Sel) {
    __atomic_add_fetch(&RetainCountOf(self), 1, __ATOMIC_RELAXED);
    return self;
}

void Release(Id self, Sel) {
    if (__atomic_sub_fetch(&RetainCountOf(self), 1, __ATOMIC_ACQ_REL) == 0) {
        Send<void()>(self, "dealloc");
    }
}

Id AutoreleaseSelf(Id self, Sel) {
    return Autorelease(self);
}

unsigned long RetainCount(Id self, Sel) {
    return static_cast<unsigned long>(__atomic_load_n(&RetainCountOf(self), __ATOMIC_RELAXED));
}

void Dealloc(Id self, Sel) {
    CountDeallocation();
    object_dispose(self);
}

Class InstanceClass(Id self, Sel) {
    return object_getClass(self);
}

Class InstanceSuperclass(Id self, Sel) {
    return class_getSuperclass(object_getClass(self));
}

CFStringRef InstanceDescription(Id self, Sel) {
    return AutoreleasedString("<" + std::string(object_getClassName(self)) + ": " + Address(self) +
                              ">");
}

// Instances ask their class, classes their metaclass.
Bool RespondsToSelector(Id self, Sel, Sel selector) {
    return ClassRespondsToSelector(object_getClass(self), selector) ? kYes : kNo;
}

Bool IsEqual(Id self, Sel, Id other) {
    return self == other ? kYes : kNo;
}

unsigned long Hash(Id self, Sel) {
    return reinterpret_cast<unsigned long>(self);
}

Id Copy(Id self, Sel) {
    return Send<Id(void*)>(self, "copyWithZone:", nullptr);
}

Id MutableCopy(Id self, Sel) {
    return Send<Id(void*)>(self, "mutableCopyWithZone:", nullptr);
}

bool IsMainThread() {
    return gettid() == getpid();
}

// On the main thread a waiting call runs at once; otherwise the call goes to the main thread's
// event loop, retaining the receiver and the argument until it has run. Without an event loop
// there is nothing to queue on, so the main thread runs the call at once.
void PerformSelectorOnMainThread(Id self, Sel, Sel selector, Id argument, Bool wait) {
    if (!ClassRespondsToSelector(object_getClass(self), selector)) {
        detail::LookUpImplementation(self, selector); // raises the unrecognized selector
    }
    const auto perform = [target = Owned::Retain(self), argument = Owned::Retain(argument),
                          selector] { Send<void(Id)>(target.get(), selector, argument.get()); };
    QCoreApplication* const application = QCoreApplication::instance();
    if (IsMainThread() && (wait || application == nullptr)) {
        perform();
        return;
    }
    if (application == nullptr) {
        throw std::logic_error("performSelectorOnMainThread: no event loop on the main thread");
    }
    const auto reporting = [perform] {
        try {
            perform();
        } catch (...) {
            ReportUncaughtException(std::current_exception());
        }
    };
    const bool block = wait && !IsMainThread();
    QMetaObject::invokeMethod(application, reporting,
                              block ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

// Classes

Id Alloc(Id self, Sel) {
    Id object = class_createInstance(reinterpret_cast<Class>(self), 0);
    RetainCountOf(object) = 1;
    CountAllocation();
    return object;
}

Id New(Id self, Sel) {
    return Send<Id()>(Alloc(self, nullptr), "init");
}

Id ClassSelf(Id self, Sel) {
    return self;
}

Class ClassSuperclass(Id self, Sel) {
    return class_getSuperclass(reinterpret_cast<Class>(self));
}

CFStringRef ClassDescription(Id self, Sel) {
    return AutoreleasedString(class_getName(reinterpret_cast<Class>(self)));
}

Bool InstancesRespondToSelector(Id self, Sel, Sel selector) {
    return ClassRespondsToSelector(reinterpret_cast<Class>(self), selector) ? kYes : kNo;
}

void Ignore(Id, Sel) {}

void AddAll(Class cls, const std::vector<MethodEntry>& methods) {
    for (const MethodEntry& method : methods) {
        AddMethod(cls, Selector(method.selector.c_str()), method.implementation,
                  method.types.c_str());
    }
}

} // namespace

Class MakeRootClass() {
    Class root = objc_allocateClassPair(Nil, "NSObject", 0);
    if (root == Nil) {
        throw std::logic_error("The class NSObject exists already");
    }
    // The run time makes no isa slot for a new root class: without one, the first message to an
    // instance would read its class from the retain count.
    AddIvar(root, "isa", sizeof(Class), alignof(Class), "#");
    AddIvar(root, "retainCount", sizeof(Count), alignof(Count), "q");
    AddAll(root, {
                     {"init", AsImp(&Init), "@@:"},
                     {"retain", AsImp(&Retain), "@@:"},
                     {"release", AsImp(&Release), "v@:"},
                     {"autorelease", AsImp(&AutoreleaseSelf), "@@:"},
                     {"retainCount", AsImp(&RetainCount), "Q@:"},
                     {"dealloc", AsImp(&Dealloc), "v@:"},
                     {"class", AsImp(&InstanceClass), "#@:"},
                     {"superclass", AsImp(&InstanceSuperclass), "#@:"},
                     {"description", AsImp(&InstanceDescription), "@@:"},
                     {"isEqual:", AsImp(&IsEqual), "C@:@"},
                     {"hash", AsImp(&Hash), "Q@:"},
                     {"respondsToSelector:", AsImp(&RespondsToSelector), "C@::"},
                     {"copy", AsImp(&Copy), "@@:"},
                     {"mutableCopy", AsImp(&MutableCopy), "@@:"},
                     {"performSelectorOnMainThread:withObject:waitUntilDone:",
                      AsImp(&PerformSelectorOnMainThread), "v@::@C"},
                 });
    // The run time does not chain a new root's metaclass to the root itself, so the class side
    // gets its own copies of what classes answer.
    AddAll(object_getClass(reinterpret_cast<Id>(root)),
           {
               {"alloc", AsImp(&Alloc), "@#:"},
               {"new", AsImp(&New), "@#:"},
               {"class", AsImp(&ClassSelf), "##:"},
               {"superclass", AsImp(&ClassSuperclass), "##:"},
               {"description", AsImp(&ClassDescription), "@#:"},
               {"isEqual:", AsImp(&IsEqual), "C#:@"},
               {"hash", AsImp(&Hash), "Q#:"},
               {"respondsToSelector:", AsImp(&RespondsToSelector), "C#::"},
               {"instancesRespondToSelector:", AsImp(&InstancesRespondToSelector), "C#::"},
               {"retain", AsImp(&ClassSelf), "##:"},
               {"release", AsImp(&Ignore), "v#:"},
               {"autorelease", AsImp(&ClassSelf), "##:"},
           });
    objc_registerClassPair(root);
    gRetainCountOffset = IvarOffset(root, "retainCount");
    return root;
}

} // namespace objc::internal
