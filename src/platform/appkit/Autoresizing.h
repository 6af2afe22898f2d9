#pragma once
// How a view follows its superview's size: the change of each dimension is shared among the
// parts that the autoresizing mask makes flexible (the margin before, the size, the margin
// after), in proportion to their current lengths, or equally when those are all zero. A
// dimension without a flexible part keeps the view's origin and size.

#include "platform/appkit/AppKit.h"

namespace appkit {

struct Size2D {
    double width;
    double height;
};

// The frame the view takes when its superview's size changes from oldSize to newSize. A size
// never becomes negative.
NSRect Autoresized(const NSRect& frame, unsigned long mask, Size2D oldSize, Size2D newSize);

} // namespace appkit
