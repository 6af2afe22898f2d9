#include "corefoundation/CFBundle.h"

#include "corefoundation/CFString.h"
#include "corefoundation/Detail.h"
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
    const CFBundleRef bundle =
        name.Reference() == nullptr
            ? nullptr
            : CFBundleGetBundleWithIdentifier(detail::As<CFStringRef>(name.Reference()));
    return std::make_shared<CFBundle>(bundle, false);
}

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
    return std::make_shared<CFString>(*static_cast<const CFStringRef*>(address), false);
}

} // namespace CoreFoundation
