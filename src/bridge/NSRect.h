#pragma once
// AppKit's rectangle as a 64-bit process passes it ("initWithFrame:", "frame", "setFrame:"), and
// the same four values in 32-bit floats, as the control host hands them to its owner.

#include "platform/appkit/AppKit.h"

namespace Cocoa {

// Origin x, origin y, width, height.
using NSRect64 = appkit::NSRect;

struct NSRect32 {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const NSRect32&, const NSRect32&) = default;
};

// Each field rounded to the nearest float.
NSRect32 To32(const NSRect64& rect);
// Each field widened exactly.
NSRect64 To64(const NSRect32& rect);

} // namespace Cocoa
