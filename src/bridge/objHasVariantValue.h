#pragma once
// A native object wrapper that presents itself as a framework value.

#include "framework/Variant.h"

namespace Cocoa {

class objHasVariantValue {
public:
    virtual ~objHasVariantValue() = default;
    virtual framework::Variant VariantValue() const = 0;
};

} // namespace Cocoa
