// CFType::NewObject: the table that picks the wrapper class of a reference by its type and the
// mutability asked for. A type without an entry is wrapped in the root class.

#include "corefoundation/CFType.h"

#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFBundle.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFMutableData.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFMutableString.h"
#include "corefoundation/CFNull.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFURL.h"
#include "corefoundation/Detail.h"
#include "platform/cf/CFBoolean.h"

#include <array>

namespace CoreFoundation {

namespace {

// Each maker takes over one retain of ref.
using Maker = std::shared_ptr<CFType> (*)(CFTypeRef ref, Mutability mutability);

struct ClassEntry {
    CFTypeID (*classID)();
    Maker make;
};

template <class Class> std::shared_ptr<CFType> Always(CFTypeRef ref, Mutability) {
    return std::make_shared<Class>(ref, true);
}

// Arrays and dictionaries: mutable at every level but 0.
template <class Immutable, class Mutable>
std::shared_ptr<CFType> Container(CFTypeRef ref, Mutability mutability) {
    if (mutability == kImmutable) {
        return std::make_shared<Immutable>(ref, true);
    }
    return std::make_shared<Mutable>(ref, true);
}

// Strings and data: mutable only when the leaves are.
template <class Immutable, class Mutable>
std::shared_ptr<CFType> Leaf(CFTypeRef ref, Mutability mutability) {
    if (mutability == kMutableContainersAndLeaves) {
        return std::make_shared<Mutable>(ref, true);
    }
    return std::make_shared<Immutable>(ref, true);
}

// Booleans answer the shared object of their value, which holds a retain of its own. Should the
// shared object be missing its constant, the reference is wrapped itself rather than lost.
std::shared_ptr<CFType> SharedBoolean(CFTypeRef ref, Mutability) {
    auto shared = CFBooleanGetValue(detail::As<CFBooleanRef>(ref)) ? CFBoolean::GetTrue()
                                                                   : CFBoolean::GetFalse();
    if (IsNil(shared)) {
        return std::make_shared<CFBoolean>(ref, true);
    }
    CFType::Release(ref);
    return shared;
}

// One entry per wrapped type; a new value class adds its line here.
const std::array kClasses{
    ClassEntry{&CFArray::ClassID, &Container<CFArray, CFMutableArray>},
    ClassEntry{&CFBoolean::ClassID, &SharedBoolean},
    ClassEntry{&CFBundle::ClassID, &Always<CFBundle>},
    ClassEntry{&CFData::ClassID, &Leaf<CFData, CFMutableData>},
    ClassEntry{&CFDate::ClassID, &Always<CFDate>},
    ClassEntry{&CFDictionary::ClassID, &Container<CFDictionary, CFMutableDictionary>},
    ClassEntry{&CFNumber::ClassID, &Always<CFNumber>},
    ClassEntry{&CFString::ClassID, &Leaf<CFString, CFMutableString>},
    ClassEntry{&CFNull::ClassID, &Always<CFNull>},
    ClassEntry{&CFURL::ClassID, &Always<CFURL>},
};

} // namespace

std::shared_ptr<CFType> CFType::NewObject(CFTypeRef ref, bool owned, Mutability mutability) {
    if (ref == nullptr) {
        return std::make_shared<CFType>(AdoptKey{}, nullptr);
    }
    if (!owned) {
        Retain(ref);
    }
    const CFTypeID type = CFGetTypeID(ref);
    for (const ClassEntry& entry : kClasses) {
        if (entry.classID() == type) {
            return entry.make(ref, mutability);
        }
    }
    return std::make_shared<CFType>(AdoptKey{}, ref);
}

} // namespace CoreFoundation
