#include "corefoundation/PlatformStrings.h"

#include "corefoundation/CFType.h"
#include "corefoundation/Detail.h"
#include "framework/RuntimeException.h"

namespace CoreFoundation {

namespace detail {

CFStringRef CreatePlatformString(const std::string& bytes, CFStringEncoding encoding) {
    if (encoding == kCFStringEncodingInvalidId) {
        return nullptr;
    }
    return CFStringCreateWithBytes(kCFAllocatorDefault,
                                   reinterpret_cast<const UInt8*>(bytes.data()),
                                   static_cast<CFIndex>(bytes.size()), encoding, false);
}

std::string ReadPlatformString(CFStringRef str) {
    const CFIndex length = CFStringGetLength(str);
    if (length <= 0) {
        return {};
    }
    const CFRange whole = ::CFRangeMake(0, length);
    CFIndex needed = 0;
    if (CFStringGetBytes(str, whole, kCFStringEncodingUTF8, 0, false, nullptr, 0, &needed) !=
        length) {
        return {};
    }
    std::string text(static_cast<std::size_t>(needed), '\0');
    CFIndex written = 0;
    const CFIndex converted =
        CFStringGetBytes(str, whole, kCFStringEncodingUTF8, 0, false,
                         reinterpret_cast<UInt8*>(text.data()), needed, &written);
    if (converted != length) {
        return {};
    }
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string TakePlatformString(CFStringRef owned) {
    if (owned == nullptr) {
        return {};
    }
    std::string text = ReadPlatformString(owned);
    CFRelease(owned);
    return text;
}

} // namespace detail

std::string NotRetainedStringValue(CFTypeRef ref) {
    if (ref == nullptr) {
        return {};
    }
    if (CFGetTypeID(ref) != CFStringGetTypeID()) {
        throw framework::TypeMismatchException("CFTypeRef &h" + detail::HexAddress(ref) +
                                               " has unexpected type " +
                                               CFType::TypeDescription(CFGetTypeID(ref)) + ".");
    }
    return detail::ReadPlatformString(detail::As<CFStringRef>(ref));
}

std::string RetainedStringValue(CFTypeRef ref) {
    // The wrapper holds a retain for the length of the read and gives it back.
    const auto held = CFType::NewObject(ref, false, kImmutable);
    return NotRetainedStringValue(held->Reference());
}

CFRange CFRangeMake(std::int32_t location, std::int32_t length) {
    return ::CFRangeMake(location, length);
}

} // namespace CoreFoundation
