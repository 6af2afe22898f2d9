#pragma once
// The bridge's module functions: the strict maker of classes at run time, and the method
// descriptions it reads.
//
// A method is described by a Tuple of selector name, implementation and type encoding:
//
//     void TextDidChange(objc::Id self, objc::Sel, objc::Id notification);
//     Cocoa::MethodTuple("controlTextDidChange:", objc::AsImp(&TextDidChange), "v@:@")

#include "bridge/Tuple.h"
#include "platform/objc/ObjCTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace Cocoa {

// At start-up: registers the Foundation's and the AppKit's classes with the run time and hands
// exceptions that leave the Foundation's own work (a queued performSelectorOnMainThread, say) to
// the application, which shows them like any other failure.
void StartBridge();

using MethodList = std::vector<std::shared_ptr<Tuple>>;

// An implementation as a tuple element (its address as a 64-bit integer) and back.
framework::Variant ImplementationValue(objc::Imp implementation);
objc::Imp ImplementationOf(const framework::Variant& value);
std::shared_ptr<Tuple> MethodTuple(const std::string& selector, objc::Imp implementation,
                                   const std::string& types);

// Makes the class under the named superclass and registers it at once, then adds the protocols
// and the methods in order. Raises VellumarkException:
//   "Could not create new class " + name            the name is taken, or no such superclass
//   "Could not add protocol " + p + " to class " + name
//   "Could not add delegate method(s) to new class " + name
// After a refused protocol or method the class stays registered with what was added before.
// This run time knows no protocols that a program does not compile in, so every protocol name
// is refused. A null method raises NilObjectException, one of fewer than three elements
// OutOfBoundsException.
objc::Class MakeDelegateClass(const std::string& className, const std::string& superclassName,
                              const MethodList& methods,
                              const std::vector<std::string>& protocols = {});

namespace detail {
// Adds one described method; false when the run time refuses it.
bool AddDescribedMethod(objc::Class cls, const std::shared_ptr<Tuple>& method);
} // namespace detail

} // namespace Cocoa
