#pragma once
// Opaque names for the Objective-C run time's objects, classes and selectors. The run time's own
// headers stay inside the stand-in's source files: they define id, nil, YES and NO, which clash
// with names used elsewhere. The struct names below are the run time's, so the types are its own.

#include <cstdint>

struct objc_object;
struct objc_class;
struct objc_selector;

namespace objc {

using Id = objc_object*;
using Class = objc_class*;
using Sel = const objc_selector*;
// A method implementation of any signature; see AsImp.
using Imp = void (*)();
// The run time's BOOL (type encoding "C").
using Bool = unsigned char;
inline constexpr Bool kYes = 1;
inline constexpr Bool kNo = 0;

// A class is an object too: the receiver of its class methods.
inline Id AsId(Class cls) {
    return reinterpret_cast<Id>(cls);
}

// A method implementation as the run time calls it: receiver, selector, then the arguments.
template <class R, class... A> Imp AsImp(R (*implementation)(Id, Sel, A...)) {
    return reinterpret_cast<Imp>(implementation);
}

} // namespace objc
