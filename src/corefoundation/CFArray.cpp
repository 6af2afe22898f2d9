/*
 * Wraps an immutable platform array and guards access to it. Construction from wrappers goes
 * through CreateArray, whose result the new object owns. Reading goes through Count and Value,
 * which both handle a wrapper holding nil before calling the platform, and the conversion to a
 * Variant is built on them.
 */
#include "corefoundation/CFArray.h"

#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/Detail.h"
#include "corefoundation/SystemBundles.h"
#include "framework/RuntimeException.h"

namespace CoreFoundation {

namespace {

CFArrayRef CreateArray(const std::vector<std::shared_ptr<CFType>>& values,
                       const CFArrayCallBacks* callbacks) {
    std::vector<const void*> block = detail::ReferenceBlock(values);
    // The platform copies the pointers out of the block, so the vector may end with this function.
    // The caller owns the array returned, hence the true passed by the constructor.
    return CFArrayCreate(kCFAllocatorDefault, block.data(), static_cast<CFIndex>(block.size()),
                         callbacks);
}

} // namespace

CFArray::CFArray(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFArray::CFArray(const std::vector<std::shared_ptr<CFType>>& values)
    : CFArray(CreateArray(values, DefaultCallbacks()), true) {}

CFTypeID CFArray::ClassID() {
    static const CFTypeID id = CFArrayGetTypeID();
    return id;
}

CFTypeRef CFArray::Reference() const {
    return CFType::Reference();
}

std::int64_t CFArray::Count() const {
    return IsNil(*this) ? 0 : CFArrayGetCount(detail::As<CFArrayRef>(Reference()));
}

CFTypeRef CFArray::Value(std::int64_t index) const {
    // The test for nil comes before the range check, so a wrapper holding nil returns nil even for
    // index -1 and does not raise.
    if (IsNil(*this)) {
        return nullptr;
    }
    if (index < 0 || index >= Count()) {
        throw framework::OutOfBoundsException();
    }
    return CFArrayGetValueAtIndex(detail::As<CFArrayRef>(Reference()), static_cast<CFIndex>(index));
}

std::shared_ptr<CFArray> CFArray::Clone() const {
    const CFArrayRef copy =
        IsNil(*this) ? nullptr
                     : CFArrayCreateCopy(kCFAllocatorDefault, detail::As<CFArrayRef>(Reference()));
    // Cloning a wrapper holding nil gives another wrapper holding nil, not a null pointer.
    return std::make_shared<CFArray>(copy, true);
}

CFTypeID CFArray::Event_ClassID() const {
    return ClassID();
}

framework::Variant CFArray::Event_VariantValue() const {
    std::vector<framework::Variant> values;
    const std::int64_t count = Count();
    values.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        // Each element converts itself, so an array inside this one becomes a nested list of
        // values.
        values.push_back(CFValue(*this, i, kImmutable)->VariantValue());
    }
    return framework::Variant(std::move(values));
}

const CFArrayCallBacks* CFArray::DefaultCallbacks() {
    return detail::RequiredCallbacks<CFArrayCallBacks>(Bundle(), "kCFTypeArrayCallBacks");
}

CFMutableArrayRef CFArray::MutableRef() const {
    // This is only a cast: the reference may be used for changes only if the array behind it was
    // created mutable.
    return detail::As<CFMutableArrayRef>(Reference());
}

} // namespace CoreFoundation
