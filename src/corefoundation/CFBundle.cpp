/*
 * Wraps a platform bundle: finding or creating it, reading its identifier, information and
 * locations, loading its code and looking up its symbols. Whether a wrapper owns its reference
 * follows the platform's naming: results of Get functions are passed as not owned, those of Copy
 * and Create functions as owned. Swapping the two would leak objects or release them too often.
 * Failure shows in two forms, a null pointer or a wrapper holding nil, and callers must know which
 * one a method uses.
 */
#include "corefoundation/CFBundle.h"

#include "corefoundation/CFArray.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFError.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFURL.h"
#include "corefoundation/Detail.h"
#include "corefoundation/PlatformStrings.h"
#include "corefoundation/StoreFunctions.h"
#include "framework/FunctionRegistry.h"
#include "framework/System.h"
#include "platform/cf/CFBundle.h"

namespace CoreFoundation {

CFBundle::CFBundle(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFTypeID CFBundle::ClassID() {
    static const CFTypeID id = CFBundleGetTypeID();
    return id;
}

CFTypeID CFBundle::Event_ClassID() const {
    return ClassID();
}

std::shared_ptr<CFBundle> CFBundle::NewCFBundleFromID(const std::string& identifier) {
    const CFString name(identifier);
    // A name that could not become a platform string is not looked up. In that case, and for an
    // unknown identifier, the result is a wrapper holding nil and not a null pointer.
    const CFBundleRef bundle =
        name.Reference() == nullptr
            ? nullptr
            : CFBundleGetBundleWithIdentifier(detail::As<CFStringRef>(name.Reference()));
    return std::make_shared<CFBundle>(bundle, false);
}

// Returns the address of the named variable, not its value, so the caller must know the variable's
// type to read it. It is null for a wrapper holding nil or an unknown name.
void* CFBundle::DataPointerNotRetained(const std::string& name) const {
    if (IsNil(*this)) {
        return nullptr;
    }
    const CFString symbol(name);
    if (symbol.Reference() == nullptr) {
        return nullptr;
    }
    return CFBundleGetDataPointerForName(detail::As<CFBundleRef>(Reference()),
                                         detail::As<CFStringRef>(symbol.Reference()));
}

std::shared_ptr<CFString> CFBundle::StringPointerRetained(const std::string& name) const {
    const void* const address = DataPointerNotRetained(name);
    if (address == nullptr) {
        return MakeCFString("");
    }
    // The symbol is a variable that holds a string reference, so the address is read through once
    // to reach the string. The bundle keeps its own reference, hence the false.
    return std::make_shared<CFString>(*static_cast<const CFStringRef*>(address), false);
}

CFBundle::CFBundle() : CFBundle(CFBundleGetMainBundle(), false) {}

// Does not test for nil, so the methods that call it do so first.
CFBundleRef CFBundle::BundleRef() const {
    return detail::As<CFBundleRef>(Reference());
}

std::shared_ptr<CFURL> CFBundle::MakeCFURL(CFURLRef ref, bool owned) {
    // Turns a missing location into a null pointer, so callers of the URL getters need no second
    // test for a wrapper holding nil.
    return ref == nullptr ? nullptr : std::make_shared<CFURL>(ref, owned);
}

std::shared_ptr<CFBundle> CFBundle::NewCFBundleFromURL(const std::shared_ptr<const CFURL>& url) {
    // A null pointer gives a null pointer, while a URL holding nil or a folder that is no bundle
    // gives a wrapper holding nil.
    if (!url) {
        return nullptr;
    }
    const CFBundleRef bundle =
        IsNil(url) ? nullptr
                   : CFBundleCreate(kCFAllocatorDefault, detail::As<CFURLRef>(url->Reference()));
    return std::make_shared<CFBundle>(bundle, true);
}

std::shared_ptr<CFArray> CFBundle::NewCFBundlesFromFolder(const std::shared_ptr<const CFURL>& url) {
    // Here a null pointer and a URL holding nil are treated alike, and a failed search also gives
    // a null pointer. The last argument below is null, so bundles are not narrowed by type.
    if (IsNil(url)) {
        return nullptr;
    }
    const CFArrayRef bundles = CFBundleCreateBundlesFromDirectory(
        kCFAllocatorDefault, detail::As<CFURLRef>(url->Reference()), nullptr);
    return bundles == nullptr ? nullptr : std::make_shared<CFArray>(bundles, true);
}

std::shared_ptr<CFBundle> CFBundle::Application() {
    // The main bundle stays the same while the program runs, so one wrapper is made at the first
    // call and shared.
    static const std::shared_ptr<CFBundle> application = std::make_shared<CFBundle>();
    return application;
}

std::string CFBundle::Identifier() const {
    return IsNil(*this) ? std::string()
                        : NotRetainedStringValue(CFBundleGetIdentifier(BundleRef()));
}

std::shared_ptr<CFURL> CFBundle::URL() const {
    return IsNil(*this) ? nullptr : MakeCFURL(CFBundleCopyBundleURL(BundleRef()), true);
}

std::shared_ptr<CFDictionary> CFBundle::InfoDictionary() const {
    if (IsNil(*this)) {
        return nullptr;
    }
    return std::make_shared<CFDictionary>(CFBundleGetInfoDictionary(BundleRef()), false);
}

std::shared_ptr<CFType> CFBundle::InfoDictionaryValue(const std::string& key) const {
    const CFString name(key);
    // A nil bundle, a key that gives no string and a key that is absent all end in a null pointer,
    // so a caller cannot tell them apart.
    if (IsNil(*this) || IsNil(name)) {
        return nullptr;
    }
    const CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(
        BundleRef(), detail::As<CFStringRef>(name.Reference()));
    return value == nullptr ? nullptr : CFType::NewObject(value, false, kImmutable);
}

std::shared_ptr<CFURL> CFBundle::ExecutableFile() const {
    return IsNil(*this) ? nullptr : MakeCFURL(CFBundleCopyExecutableURL(BundleRef()), true);
}

std::shared_ptr<CFURL> CFBundle::ResourcesDirectory() const {
    return IsNil(*this) ? nullptr : MakeCFURL(CFBundleCopyResourcesDirectoryURL(BundleRef()), true);
}

std::shared_ptr<CFURL> CFBundle::SupportFilesDirectory() const {
    return IsNil(*this) ? nullptr
                        : MakeCFURL(CFBundleCopySupportFilesDirectoryURL(BundleRef()), true);
}

std::shared_ptr<CFURL> CFBundle::FrameworksDirectory() const {
    return IsNil(*this) ? nullptr : MakeCFURL(CFBundleCopyPrivateFrameworksURL(BundleRef()), true);
}

std::shared_ptr<CFURL> CFBundle::Resource(const std::string&, const std::string&,
                                          const std::string&) const {
    throw framework::RuntimeException();
}

// Loads the bundle's code and tells only whether that worked. It prefers the platform function
// that also reports an error, and uses the plain one where that is not available.
bool CFBundle::Load() const {
    if (IsNil(*this)) {
        return false;
    }
    constexpr const char* kLoader = "CFBundleLoadExecutableAndReturnError";
    constexpr const char* kLibrary = "Carbon.framework";
    // The registration comes before both the availability test and the lookup, since both ask for
    // the function by name.
    detail::EnsureStoreFunctionsRegistered();
    if (!framework::System::IsFunctionAvailable(kLoader, kLibrary)) {
        return CFBundleLoadExecutable(BundleRef());
    }
    using Loader = Boolean(CFBundleRef, CFErrorRef*);
    Loader* const load = framework::FunctionRegistry::Find<Loader>(kLoader, kLibrary);
    // A function reported as available but not found raises an exception; there is no fall back to
    // the plain loader at this point.
    if (load == nullptr) {
        throw framework::FunctionNotFoundException(std::string(kLoader) + " in " + kLibrary);
    }
    CFErrorRef error = nullptr;
    const bool loaded = load(BundleRef(), &error) != 0;
    // The caller owns an error the loader hands back, so it must be wrapped as owned even though
    // nobody reads it. Without this, each failed load would leak one object.
    if (error != nullptr) {
        const CFError dropped(error, true); // released unread
    }
    return loaded;
}

// The address comes back untyped, so the caller must cast it to the function's exact signature.
// Null means a nil bundle, an unusable name or a function that was not found.
void* CFBundle::FunctionPointerForName(const std::string& name) const {
    const CFString symbol(name);
    if (IsNil(*this) || IsNil(symbol)) {
        return nullptr;
    }
    return CFBundleGetFunctionPointerForName(BundleRef(),
                                             detail::As<CFStringRef>(symbol.Reference()));
}

} // namespace CoreFoundation
