/*
 * Copies, parses and writes out whole property-list values through the platform's create calls.
 * Those calls return owned references, which Adopt hands to a wrapper; both parse functions end in
 * Parsed, which sorts out error and value. A nil input is answered before the platform is called,
 * and a parse function then leaves message as it was.
 */
#include "corefoundation/PropertyListFunctions.h"

#include "corefoundation/CFData.h"
#include "corefoundation/CFError.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFPropertyList.h"

namespace CoreFoundation {

namespace {

// Takes over the caller's retain (the true argument), so the caller must not release owned
// afterwards. The answer is also nil when the wrapper made for the reference is no CFPropertyList.
std::shared_ptr<CFPropertyList> Adopt(CFPropertyListRef owned, Mutability mutability) {
    if (owned == nullptr) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<CFPropertyList>(CFType::NewObject(owned, true, mutability));
}

} // namespace

std::shared_ptr<CFPropertyList> Clone(const std::shared_ptr<const CFPropertyList>& value,
                                      Mutability mutability) {
    if (IsNil(value)) {
        return nullptr;
    }
    // The enum's number goes to the platform unchanged as its option flags, so the values of
    // Mutability must stay equal to the platform's.
    return Adopt(CFPropertyListCreateDeepCopy(kCFAllocatorDefault, value->Reference(),
                                              static_cast<CFOptionFlags>(mutability)),
                 mutability);
}

namespace {

// A parse's result: nil with the platform's description of the error in message, or the value
// with message "".
std::shared_ptr<CFPropertyList> Parsed(CFPropertyListRef parsed, CFErrorRef error,
                                       Mutability mutability, std::string& message) {
    // The error is looked at first, so it decides the outcome even if a value came with it.
    if (error != nullptr) {
        // The temporary wrapper takes over the error's retain, so the error needs no release here.
        message = CFError(error, true).Description();
        CFType::Release(parsed);
        return nullptr;
    }
    // With neither value nor error there is nothing to describe, and message keeps the caller's
    // text.
    if (parsed == nullptr) {
        return nullptr;
    }
    message.clear();
    return Adopt(parsed, mutability);
}

} // namespace

std::shared_ptr<CFPropertyList> NewCFPropertyList(const std::shared_ptr<const CFData>& data,
                                                  Mutability mutability, std::string& message) {
    if (IsNil(data)) {
        return nullptr;
    }
    CFErrorRef error = nullptr;
    const CFPropertyListRef parsed =
        CFPropertyListCreateWithData(kCFAllocatorDefault, static_cast<CFDataRef>(data->Reference()),
                                     static_cast<CFOptionFlags>(mutability), nullptr, &error);
    return Parsed(parsed, error, mutability, message);
}

std::shared_ptr<CFPropertyList>
NewCFPropertyListInPlace(CFMutableDataRef data, Mutability mutability, std::string& message) {
    if (data == nullptr) {
        return nullptr;
    }
    CFErrorRef error = nullptr;
    const CFPropertyListRef parsed = _CFPropertyListCreateWithDataInPlace(
        data, static_cast<CFOptionFlags>(mutability), nullptr, &error);
    return Parsed(parsed, error, mutability, message);
}

std::string XMLValue(const std::shared_ptr<const CFPropertyList>& value) {
    if (IsNil(value)) {
        return {};
    }
    // The wrapper owns the new data and gives it back on every return, so the bytes must be copied
    // out before it goes.
    const CFData xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, value->Reference()), true);
    const auto ref = static_cast<CFDataRef>(xml.Reference());
    if (ref == nullptr) {
        return {};
    }
    // Straight from the data's bytes: a large value's text is copied once.
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)),
                       static_cast<std::size_t>(CFDataGetLength(ref)));
}

} // namespace CoreFoundation
