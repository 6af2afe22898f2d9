/*
 * Edits a platform array in place, with every argument checked before the platform is called, so a
 * refused edit leaves the array as it was. Where both an index and a value are given, the index is
 * checked first and decides which exception is raised.
 */
#include "corefoundation/CFMutableArray.h"

#include "corefoundation/Detail.h"
#include "framework/RuntimeException.h"

namespace CoreFoundation {

namespace {

CFMutableArrayRef CreateMutableCopy(const std::shared_ptr<const CFArray>& source) {
    if (IsNil(source)) {
        return nullptr;
    }
    return CFArrayCreateMutableCopy(kCFAllocatorDefault, 0,
                                    detail::As<CFArrayRef>(source->Reference()));
}

// The limit itself is allowed. With three elements, replacing and removing pass 2 and inserting
// passes 3, which permits adding at the end; with an empty array the first two pass -1, so every
// index is refused.
void CheckIndex(std::int64_t index, std::int64_t limit) {
    if (index < 0 || index > limit) {
        throw framework::OutOfBoundsException();
    }
}

void CheckValue(const std::shared_ptr<CFType>& value) {
    if (IsNil(value)) {
        throw framework::NilObjectException();
    }
}

} // namespace

CFMutableArray::CFMutableArray(CFTypeRef ref, bool owned) : CFArray(ref, owned) {}

CFMutableArray::CFMutableArray(std::int64_t capacity)
    : CFArray(CFArrayCreateMutable(kCFAllocatorDefault, static_cast<CFIndex>(capacity),
                                   DefaultCallbacks()),
              true) {}

// The copy is created with capacity 0, so it can grow beyond the source's length, and it shares
// the source's elements.
CFMutableArray::CFMutableArray(const std::shared_ptr<const CFArray>& source)
    : CFArray(CreateMutableCopy(source), true) {}

void CFMutableArray::Append(const std::shared_ptr<CFType>& value) {
    // The value is checked before the wrapper, so a nil value raises even when there is no array
    // to append to.
    CheckValue(value);
    if (!IsNil(*this)) {
        CFArrayAppendValue(MutableRef(), value->Reference());
    }
}

void CFMutableArray::SetValue(std::int64_t index, const std::shared_ptr<CFType>& value) {
    CheckIndex(index, Count() - 1);
    CheckValue(value);
    CFArraySetValueAtIndex(MutableRef(), static_cast<CFIndex>(index), value->Reference());
}

void CFMutableArray::Remove(std::int64_t index) {
    CheckIndex(index, Count() - 1);
    CFArrayRemoveValueAtIndex(MutableRef(), static_cast<CFIndex>(index));
}

void CFMutableArray::Insert(const std::shared_ptr<CFType>& value, std::int64_t index) {
    CheckIndex(index, Count());
    CheckValue(value);
    if (!IsNil(*this)) {
        CFArrayInsertValueAtIndex(MutableRef(), static_cast<CFIndex>(index), value->Reference());
    }
}

} // namespace CoreFoundation
