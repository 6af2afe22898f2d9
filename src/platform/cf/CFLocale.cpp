// Locales: an identifier such as "de_DE", taken from the environment for the current locale.
#include "platform/cf/CFLocale.h"

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFStringInternal.h"

#include <cstdlib>
#include <string>

// The first constructor serves compile-time constants: it points at a static string and leaves
// owned_identifier empty. The second takes over the reference it is given.
struct __CFLocale : cf::Object {
    constexpr explicit __CFLocale(CFStringRef id)
        : Object(cf::kLocaleTypeID, false, true), identifier(id), owned_identifier() {}
    explicit __CFLocale(cf::Owned<CFStringRef> id)
        : Object(cf::kLocaleTypeID, false, false), identifier(id.get()),
          owned_identifier(std::move(id)) {}
    CFStringRef identifier;
    // Declared after identifier on purpose: members are initialized in declaration order, so
    // id.get() is read before id is moved from.
    cf::Owned<CFStringRef> owned_identifier;
};

namespace cf {
namespace {

constinit __CFString system_identifier{u""};
constinit __CFLocale system_locale{&system_identifier};

std::string describeLocale(CFTypeRef cf) {
    return "{identifier = '" + utf8Text(static_cast<CFLocaleRef>(cf)->identifier) + "'}";
}

// "de_DE.UTF-8@euro" gives "de_DE"; "C", "POSIX" and nothing give "en_US_POSIX".
std::string identifierFromEnvironment() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset, so LC_ALL="" lets LC_NUMERIC decide.
        if (v != nullptr && *v != '\0') {
            value = v;
            break;
        }
    }
    std::string id = value != nullptr ? value : "";
    // Without a '.' or '@' the search gives npos and the whole text stays. Cutting comes before
    // the comparison below, so "C.UTF-8" becomes "C" and then en_US_POSIX.
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX") {
        return "en_US_POSIX";
    }
    return id;
}

} // namespace

constinit const ClassRecord kLocaleClass = {"CFLocale", destroy<__CFLocale>, nullptr, nullptr,
                                            describeLocale};

} // namespace cf

CFTypeID CFLocaleGetTypeID() {
    return cf::kLocaleTypeID;
}

CFLocaleRef CFLocaleGetSystem() {
    return &cf::system_locale;
}

CFLocaleRef CFLocaleCopyCurrent() {
    return cf::create<__CFLocale>(
        cf::Owned<CFStringRef>(cf::makeStringFromUTF8(cf::identifierFromEnvironment())));
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef identifier) {
    cf::checkedString(identifier, "CFLocaleCreate");
    return cf::create<__CFLocale>(cf::Owned<CFStringRef>(CFStringCreateCopy(nullptr, identifier)));
}

// Hands out the pointer held in the locale without retaining it, so callers must not release it.
CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) {
    return cf::as<__CFLocale>(locale, cf::kLocaleTypeID, "CFLocaleGetIdentifier")->identifier;
}
