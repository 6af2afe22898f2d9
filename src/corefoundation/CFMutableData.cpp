/*
 * Edits a platform byte buffer in place. Deleting and replacing test for a nil wrapper first and
 * then check the range against the current length, so a failed check happens before any byte is
 * changed. Replacing with no bytes is passed on to Delete.
 */
#include "corefoundation/CFMutableData.h"

#include "corefoundation/Detail.h"
#include "framework/RuntimeException.h"
#include "platform/cf/CFData.h"

namespace CoreFoundation {

namespace {

// A nil source still yields an empty, usable object, unlike the mutable array and dictionary
// copies, which then hold nil.
CFMutableDataRef CreateMutableCopy(const std::shared_ptr<const CFData>& source) {
    if (IsNil(source)) {
        return CFDataCreateMutable(kCFAllocatorDefault, 0);
    }
    return CFDataCreateMutableCopy(kCFAllocatorDefault, 0,
                                   detail::As<CFDataRef>(source->Reference()));
}

} // namespace

CFMutableData::CFMutableData(CFTypeRef ref, bool owned) : CFData(ref, owned) {}

CFMutableData::CFMutableData() : CFData(CFDataCreateMutable(kCFAllocatorDefault, 0), true) {}

CFMutableData::CFMutableData(const std::shared_ptr<const CFData>& source)
    : CFData(CreateMutableCopy(source), true) {}

CFMutableDataRef CFMutableData::MutableRef() const {
    return detail::As<CFMutableDataRef>(Reference());
}

void CFMutableData::CheckRange(std::int64_t offset, std::int64_t length) const {
    const std::int64_t size = CFDataGetLength(MutableRef());
    // The length is compared with what remains after the offset, because adding the two could
    // overflow. With 10 bytes and offset 4, a length of 6 passes and 7 raises; offset 10 with
    // length 0 is also valid.
    if (offset < 0 || length < 0 || offset > size || length > size - offset) {
        throw framework::OutOfBoundsException();
    }
}

void CFMutableData::Append(const void* bytes, std::int64_t length) {
    // A null pointer returns before the length is looked at, so even a negative length is then
    // ignored.
    if (IsNil(*this) || bytes == nullptr) {
        return;
    }
    if (length < 0) {
        throw framework::OutOfBoundsException();
    }
    CFDataAppendBytes(MutableRef(), static_cast<const UInt8*>(bytes), static_cast<CFIndex>(length));
}

void CFMutableData::Append(const std::string& text) {
    if (!text.empty()) {
        Append(text.data(), static_cast<std::int64_t>(text.size()));
    }
}

void CFMutableData::Delete(std::int64_t offset, std::int64_t length) {
    if (IsNil(*this)) {
        return;
    }
    CheckRange(offset, length);
    CFDataDeleteBytes(MutableRef(), ::CFRangeMake(offset, length));
}

void CFMutableData::Replace(std::int64_t offset, std::int64_t length, const void* bytes,
                            std::int64_t new_length) {
    // In this case new_length is not used or checked.
    if (bytes == nullptr) {
        Delete(offset, length);
        return;
    }
    if (IsNil(*this)) {
        return;
    }
    CheckRange(offset, length);
    if (new_length < 0) {
        throw framework::OutOfBoundsException();
    }
    // The data grows or shrinks by the difference: replacing 2 of 10 bytes by 5 leaves 13.
    CFDataReplaceBytes(MutableRef(), ::CFRangeMake(offset, length),
                       static_cast<const UInt8*>(bytes), static_cast<CFIndex>(new_length));
}

} // namespace CoreFoundation
