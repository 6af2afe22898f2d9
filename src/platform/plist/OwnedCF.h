#pragma once
// The codec's handle for one owned retain of a Core Foundation object.

#include "platform/cf/CFOwned.h"

namespace plist {

using OwnedCF = cf::Owned<CFTypeRef>;

// Takes over the retain that a Create or Copy function handed out.
inline OwnedCF adopt(CFTypeRef cf) {
    return OwnedCF(cf);
}

// Adds a retain of its own to an object that was only lent.
inline OwnedCF retain(CFTypeRef cf) {
    return OwnedCF::retain(cf);
}

} // namespace plist
