/*
 * Carries bytes between framework buffers and platform data objects, copying in both directions.
 * Construction from a buffer creates the platform object first and passes it on as already owned,
 * so no further retain is due; the variant value is built from the same copy that Data returns.
 */
#include "corefoundation/CFData.h"

#include "corefoundation/Detail.h"
#include "platform/cf/CFData.h"

namespace CoreFoundation {

namespace {

// A nil buffer gives no object at all, while a buffer of size 0 that is not nil still creates an
// empty one.
CFDataRef CreateData(const framework::MemoryBlock& bytes) {
    if (bytes.IsNil()) {
        return nullptr;
    }
    return CFDataCreate(kCFAllocatorDefault, bytes.Data(), static_cast<CFIndex>(bytes.Size()));
}

} // namespace

CFData::CFData(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFData::CFData(const framework::MemoryBlock& bytes) : CFData(CreateData(bytes), true) {}

CFTypeID CFData::ClassID() {
    static const CFTypeID id = CFDataGetTypeID();
    return id;
}

CFTypeRef CFData::Reference() const {
    return CFType::Reference();
}

framework::MemoryBlock CFData::Data() const {
    const CFIndex length = IsNil(*this) ? 0 : CFDataGetLength(detail::As<CFDataRef>(Reference()));
    framework::MemoryBlock bytes(length > 0 ? length : 0);
    if (length > 0) {
        CFDataGetBytes(detail::As<CFDataRef>(Reference()), ::CFRangeMake(0, length), bytes.Data());
    }
    return bytes;
}

CFTypeID CFData::Event_ClassID() const {
    return ClassID();
}

framework::Variant CFData::Event_VariantValue() const {
    return framework::Variant(Data());
}

} // namespace CoreFoundation
