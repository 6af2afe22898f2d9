#pragma once
// Autorelease: a retain given up later rather than now, so that a method can hand out an object
// it made without the caller owning it. Each thread keeps its own pending releases. They are
// given back when the innermost AutoreleasePool scope ends, and once per pass of the thread's
// Qt event loop: a pass drains what was autoreleased at its own loop level or deeper, so a
// modal loop never drains what the handler that opened it still uses.

#include "platform/cf/CFBase.h"
#include "platform/objc/ObjCTypes.h"

#include <cstddef>

namespace objc {

// Gives one retain of the object (nil is ignored) to the pool; answers the object.
Id Autorelease(Id object);
// The same for a Core Foundation object, which messages carry as strings and dictionaries.
CFTypeRef AutoreleaseCF(CFTypeRef object);

// Releases everything autoreleased on this thread since the scope began, when it ends.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;
};

// Releases pending on this thread, for tests.
std::size_t PendingAutoreleaseCount();

} // namespace objc
