/*
 * Wraps the platform's null, answering with one exported constant that is looked up once and
 * shared by the wrappers.
 */
#include "corefoundation/CFNull.h"

#include "corefoundation/SystemBundles.h"
#include "platform/cf/CFBoolean.h"

namespace CoreFoundation {

CFNull::CFNull(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFTypeID CFNull::ClassID() {
    static const CFTypeID id = CFNullGetTypeID();
    return id;
}

CFTypeRef CFNull::NewCFNullRef() {
    return ExportedValue<CFNullRef>(Carbon::Bundle(), "kCFNull").value_or(nullptr);
}

CFTypeRef CFNull::NullReference() {
    // A failed lookup is kept as well: the static then holds nullptr and is not read again.
    static const CFTypeRef null = NewCFNullRef();
    return null;
}

CFTypeRef CFNull::Reference() const {
    return NullReference();
}

CFTypeID CFNull::Event_ClassID() const {
    return ClassID();
}

} // namespace CoreFoundation
