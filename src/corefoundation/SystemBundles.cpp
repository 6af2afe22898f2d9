/*
 * Finds the two system bundles by their identifiers and reads string constants by name through a
 * bundle wrapper obtained anew for each call.
 */
#include "corefoundation/SystemBundles.h"

#include "corefoundation/CFString.h"

namespace CoreFoundation {

std::shared_ptr<CFBundle> Bundle() {
    return CFBundle::NewCFBundleFromID("com.apple.CoreFoundation");
}

std::shared_ptr<CFString> CFConstant(const std::string& name) {
    return Bundle()->StringPointerRetained(name);
}

} // namespace CoreFoundation

namespace Carbon {

std::shared_ptr<CoreFoundation::CFBundle> Bundle() {
    return CoreFoundation::CFBundle::NewCFBundleFromID("com.apple.Carbon");
}

} // namespace Carbon
