/*
 * Adds editing to the dictionary wrapper by calling the platform on the inherited reference. A nil
 * wrapper, key or value turns an edit into a silent no-op instead of an exception, so callers get
 * no sign that nothing was stored.
 */
#include "corefoundation/CFMutableDictionary.h"

#include "corefoundation/Detail.h"

namespace CoreFoundation {

namespace {

CFMutableDictionaryRef CreateMutableCopy(const std::shared_ptr<const CFDictionary>& source) {
    if (IsNil(source)) {
        return nullptr;
    }
    return CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0,
                                         detail::As<CFDictionaryRef>(source->Reference()));
}

} // namespace

// The reference must be to a mutable dictionary; the platform gives both kinds the same type ID,
// so the class cannot tell them apart.
CFMutableDictionary::CFMutableDictionary(CFTypeRef ref, bool owned) : CFDictionary(ref, owned) {}

CFMutableDictionary::CFMutableDictionary()
    : CFDictionary(
          CFDictionaryCreateMutable(kCFAllocatorDefault, 0, KeyCallbacks(), ValueCallbacks()),
          true) {}

CFMutableDictionary::CFMutableDictionary(const std::shared_ptr<const CFDictionary>& source)
    : CFDictionary(CreateMutableCopy(source), true) {}

void CFMutableDictionary::Clear() {
    if (!IsNil(*this)) {
        CFDictionaryRemoveAllValues(MutableRef());
    }
}

// The platform call is given a total and not an increase: with 5 entries and a count of 3 it is
// passed 8.
void CFMutableDictionary::MakeRoomFor(std::size_t count) const {
    if (!IsNil(*this)) {
        _CFDictionaryReserve(MutableRef(),
                             CFDictionaryGetCount(MutableRef()) + static_cast<CFIndex>(count));
    }
}

void CFMutableDictionary::Remove(const std::shared_ptr<const CFType>& key) {
    if (!IsNil(*this) && !IsNil(key)) {
        CFDictionaryRemoveValue(MutableRef(), key->Reference());
    }
}

// Adds the entry or replaces the value of an equal key. A nil value does not remove an existing
// entry; that takes Remove.
void CFMutableDictionary::SetCFValue(const std::shared_ptr<const CFType>& key,
                                     const std::shared_ptr<const CFType>& value) {
    if (!IsNil(*this) && !IsNil(key) && !IsNil(value)) {
        CFDictionarySetValue(MutableRef(), key->Reference(), value->Reference());
    }
}

} // namespace CoreFoundation
