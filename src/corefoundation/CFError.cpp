/*
 * Reads the code, description and domain out of a platform error, answering 0 or empty text when
 * the wrapper holds nil.
 */
#include "corefoundation/CFError.h"

#include "corefoundation/PlatformStrings.h"
#include "corefoundation/Detail.h"
#include "platform/cf/CFError.h"

namespace CoreFoundation {

CFError::CFError(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFTypeID CFError::ClassID() {
    static const CFTypeID id = CFErrorGetTypeID();
    return id;
}

std::int64_t CFError::Code() const {
    return IsNil(*this) ? 0 : CFErrorGetCode(detail::As<CFErrorRef>(Reference()));
}

// The Copy call returns a string the caller must release, whereas the domain below comes from a
// Get call and still belongs to the error, hence the two different helpers.
std::string CFError::Description() const {
    return IsNil(*this) ? std::string{}
                        : detail::TakePlatformString(
                              CFErrorCopyDescription(detail::As<CFErrorRef>(Reference())));
}

std::string CFError::Domain() const {
    return IsNil(*this)
               ? std::string{}
               : RetainedStringValue(CFErrorGetDomain(detail::As<CFErrorRef>(Reference())));
}

CFTypeID CFError::Event_ClassID() const {
    return ClassID();
}

} // namespace CoreFoundation
