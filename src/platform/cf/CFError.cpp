// Errors: a domain, a code and an immutable user-info dictionary.
#include "platform/cf/CFError.h"

#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFStringInternal.h"

// Builds immutable error objects and answers questions about them. CFErrorCreate gathers a domain,
// a code and a private copy of the user info into one object, which nothing here changes
// afterwards. The public accessors first pass their argument through a type check and then read
// the fields, while the equality, hash and describe functions are reached through the class
// record. Get functions lend what the error holds; Copy functions hand the caller a reference to
// release.
struct __CFError : cf::Object {
    __CFError(CFStringRef error_domain, CFIndex error_code, CFDictionaryRef info)
        : Object(cf::kErrorTypeID, false, false), domain(error_domain), code(error_code),
          user_info(info) {}
    // The constructor adds no retain, so whoever creates an error must pass in references it
    // already owns.
    cf::Owned<CFStringRef> domain;
    CFIndex code;
    cf::Owned<CFDictionaryRef> user_info;
};

namespace cf {
namespace {

constinit __CFString domain_posix{u"NSPOSIXErrorDomain"};
constinit __CFString domain_os_status{u"NSOSStatusErrorDomain"};
constinit __CFString domain_cocoa{u"NSCocoaErrorDomain"};
constinit __CFString description_key{u"NSDescription"};
constinit __CFString debug_description_key{u"NSDebugDescription"};

// User info counts too: the same domain and code with different dictionaries make unequal errors.
bool equalErrors(CFTypeRef a, CFTypeRef b) {
    const __CFError* x = static_cast<const __CFError*>(a);
    const __CFError* y = static_cast<const __CFError*>(b);
    return x->code == y->code && CFEqual(x->domain.get(), y->domain.get()) &&
           CFEqual(x->user_info.get(), y->user_info.get());
}

// Leaves out the user info, which is still consistent with equalErrors: equal errors share domain
// and code and so hash alike, while errors differing only in user info collide.
CFHashCode hashError(CFTypeRef cf) {
    const __CFError* error = static_cast<const __CFError*>(cf);
    return CFHash(error->domain.get()) ^ static_cast<CFHashCode>(error->code);
}

const __CFError* checked(CFErrorRef err, const char* function) {
    return as<__CFError>(err, kErrorTypeID, function);
}

// CFErrorCopyDescription returns a retained string, so Owned holds it until the text is built.
std::string describeError(CFTypeRef cf) {
    const __CFError* error = static_cast<const __CFError*>(cf);
    const Owned<CFStringRef> description(CFErrorCopyDescription(const_cast<__CFError*>(error)));
    return "{domain = " + utf8Text(error->domain.get()) +
           ", code = " + std::to_string(error->code) + ", description = \"" +
           utf8Text(description.get()) + "\"}";
}

} // namespace

constinit const ClassRecord kErrorClass = {"CFError", destroy<__CFError>, equalErrors, hashError,
                                           describeError};

} // namespace cf

using namespace cf;

constinit const CFStringRef kCFErrorDomainPOSIX = &cf::domain_posix;
constinit const CFStringRef kCFErrorDomainOSStatus = &cf::domain_os_status;
constinit const CFStringRef kCFErrorDomainCocoa = &cf::domain_cocoa;
constinit const CFStringRef kCFErrorDescriptionKey = &cf::description_key;
constinit const CFStringRef kCFErrorDebugDescriptionKey = &cf::debug_description_key;

CFTypeID CFErrorGetTypeID() {
    return kErrorTypeID;
}

CFErrorRef CFErrorCreate(CFAllocatorRef, CFStringRef domain, CFIndex code,
                         CFDictionaryRef user_info) {
    // Comes first, so a bad domain is caught before the dictionary is made.
    checkedString(domain, "CFErrorCreate");
    // A copy, so later changes to the caller's dictionary do not reach the error.
    Owned<CFDictionaryRef> info(user_info != nullptr
                                    ? CFDictionaryCreateCopy(nullptr, user_info)
                                    : CFDictionaryCreate(nullptr, nullptr, nullptr, 0,
                                                         &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    // The retain on domain and info.release() supply the two references the new error takes over.
    return create<__CFError>(static_cast<CFStringRef>(CFRetain(domain)), code, info.release());
}

CFStringRef CFErrorGetDomain(CFErrorRef err) {
    return checked(err, "CFErrorGetDomain")->domain.get();
}

CFIndex CFErrorGetCode(CFErrorRef err) {
    return checked(err, "CFErrorGetCode")->code;
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
    const __CFError* error = checked(err, "CFErrorCopyDescription");
    const void* description = nullptr;
    // User info may hold a value of another type under this key; anything but a string falls
    // through to the generated sentence.
    if (CFDictionaryGetValueIfPresent(error->user_info.get(), kCFErrorDescriptionKey,
                                      &description) &&
        CFGetTypeID(description) == kStringTypeID) {
        return static_cast<CFStringRef>(CFRetain(description));
    }
    // For example, NSPOSIXErrorDomain with code 2 ends in "(NSPOSIXErrorDomain error 2.)".
    return makeStringFromUTF8("The operation couldn\u2019t be completed. (" +
                              utf8Text(error->domain.get()) + " error " +
                              std::to_string(error->code) + ".)");
}

// An error created without user info yields an empty dictionary here, not NULL.
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err) {
    return static_cast<CFDictionaryRef>(
        CFRetain(checked(err, "CFErrorCopyUserInfo")->user_info.get()));
}
