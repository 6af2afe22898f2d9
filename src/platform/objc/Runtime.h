#pragma once
// The one door to the Objective-C run time: typed message sends, selectors, class look-up and the
// primitives that make classes while the program runs.
//
// A send spells its signature at the call; the arguments convert to the spelled types:
//
//     objc::Id text = objc::Send<objc::Id()>(object, "description");
//     objc::Send<void(objc::Id)>(field, "setDelegate:", delegate);
//     auto version = objc::Send<Version()>(info, "operatingSystemVersion");   // a structure
//
// A message to nil does nothing and answers zero, nil or an all-zero structure. A message that
// the receiver does not answer raises UnrecognizedSelectorException instead of the run time's
// crash. Exceptions of method implementations pass through to the sender.

#include "framework/RuntimeException.h"
#include "platform/objc/ObjCTypes.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace objc {

// "-[NSObject frobnicate:]: unrecognized selector" (a "+" for a message to a class).
class UnrecognizedSelectorException : public framework::RuntimeException {
    using framework::RuntimeException::RuntimeException;
};

// The selector of a name with its colons; null for a null name.
Sel Selector(const char* name);
// The selector's name; "" for a null selector.
const char* SelectorName(Sel selector);

// The registered class of that name; null when there is none.
Class LookUpClass(const char* name);
const char* ClassName(Class cls);
Class ObjectClass(Id object);
Class Superclass(Class cls);
bool IsMetaClass(Class cls);
// True when instances of cls (or, for a metaclass, the class itself) answer the selector.
bool ClassRespondsToSelector(Class cls, Sel selector);

// Making a class at run time, step by step (see also Foundation.h's MakeClass, which does it in
// one call). The unfinished class (a "class pair" of class and metaclass) takes ivars and
// methods, then registration makes it usable; a registered class can never be removed.
// Null when the name is taken, the name is null, or the superclass is null or unfinished.
Class AllocateClassPair(Class superclass, const char* name);
void RegisterClassPair(Class cls);
// Frees an unfinished class; registered classes stay.
void DisposeClassPair(Class cls);
bool AddMethod(Class cls, Sel selector, Imp implementation, const char* types);
// An instance variable of size bytes aligned to alignment (a power of two); unfinished classes
// only.
bool AddIvar(Class cls, const char* name, std::size_t size, std::size_t alignment,
             const char* types);
// The offset of the instance variable from the start of an instance; -1 when there is none.
std::ptrdiff_t IvarOffset(Class cls, const char* name);
// Looks the protocol up by name and adds it. This run time cannot make protocols, so only those
// compiled into a program are known; an unknown name answers false.
bool AddProtocol(Class cls, const char* protocolName);

// The instance variable at offset inside object.
template <class T> T& IvarAt(Id object, std::ptrdiff_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// A receiver: an object or a class.
struct Receiver {
    Receiver(Id object) : object(object) {}
    Receiver(Class cls) : object(AsId(cls)) {}
    Id object;
};

// A selector, or its name.
struct SelectorRef {
    SelectorRef(Sel selector) : selector(selector) {}
    SelectorRef(const char* name) : selector(Selector(name)) {}
    SelectorRef(const std::string& name) : selector(Selector(name.c_str())) {}
    Sel selector;
};

namespace detail {

// The implementation that the receiver (not nil) runs for the selector; raises
// UnrecognizedSelectorException when it has none.
Imp LookUpImplementation(Id receiver, Sel selector);
// The implementation that the superclass of cls has for the selector.
Imp LookUpSuperImplementation(Id receiver, Class cls, Sel selector);

template <class T>
inline constexpr bool kPassable = std::is_trivially_copyable_v<T> && !std::is_reference_v<T> &&
                                  !std::is_same_v<std::remove_cv_t<T>, bool>;

template <class Signature> struct Message;
template <class R, class... A> struct Message<R(A...)> {
    static_assert((kPassable<A> && ...), "arguments must be plain values (objc::Bool, not bool)");
    static_assert(std::is_void_v<R> || (kPassable<R> && std::is_default_constructible_v<R>),
                  "results must be plain values (objc::Bool, not bool)");
    using Function = R (*)(Id, Sel, A...);

    static R Nothing() {
        if constexpr (!std::is_void_v<R>) {
            return R{};
        }
    }
    static R Send(Id receiver, Sel selector, A... args) {
        if (receiver == nullptr) {
            return Nothing();
        }
        auto function = reinterpret_cast<Function>(LookUpImplementation(receiver, selector));
        return function(receiver, selector, args...);
    }
    static R SendSuper(Id receiver, Class cls, Sel selector, A... args) {
        if (receiver == nullptr) {
            return Nothing();
        }
        auto function =
            reinterpret_cast<Function>(LookUpSuperImplementation(receiver, cls, selector));
        return function(receiver, selector, args...);
    }
};

} // namespace detail

template <class Signature, class... Given>
auto Send(Receiver receiver, SelectorRef selector, Given&&... args) {
    return detail::Message<Signature>::Send(receiver.object, selector.selector,
                                            std::forward<Given>(args)...);
}

// Sends to receiver the implementation of cls's superclass: the "super" call of a method that cls
// defines (for example dealloc passing on to its superclass's dealloc). For a class method, cls
// is the metaclass.
template <class Signature, class... Given>
auto SendSuper(Id receiver, Class cls, SelectorRef selector, Given&&... args) {
    return detail::Message<Signature>::SendSuper(receiver, cls, selector.selector,
                                                 std::forward<Given>(args)...);
}

} // namespace objc
