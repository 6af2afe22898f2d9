/*
 * Computes a subview's new frame without touching any widget. Autoresized copies the frame and
 * hands the horizontal and vertical halves to Follow separately, each with its three mask bits;
 * Follow then changes that origin and length in place. The trailing margin gets no result of its
 * own: it is whatever the new origin and length leave over.
 */
#include "platform/appkit/Autoresizing.h"

#include <algorithm>

namespace appkit {

namespace {

struct Flexible {
    bool before;
    bool size;
    bool after;
};

// One dimension: origin and length inside a superview that grows from oldLength to newLength.
void Follow(double& origin, double& length, double oldLength, double newLength, Flexible flexible) {
    const double change = newLength - oldLength;
    const int parts = int(flexible.before) + int(flexible.size) + int(flexible.after);
    if (change == 0 || parts == 0) {
        return;
    }
    const double before = flexible.before ? std::max(origin, 0.0) : 0;
    const double own = flexible.size ? std::max(length, 0.0) : 0;
    // Parts that stick out of the superview count as 0 here, so no weight is negative.
    const double after = flexible.after ? std::max(oldLength - origin - length, 0.0) : 0;
    const double total = before + own + after;
    const auto share = [&](bool flexiblePart, double partLength) {
        if (!flexiblePart) {
            return 0.0;
        }
        // With origin 10, length 30, old length 100, new length 160 and size and trailing margin
        // flexible, the weights are 30 and 60. The length gains 60 * 30 / 90 = 20 and becomes 50,
        // and the origin stays 10.
        return total > 0 ? change * partLength / total : change / parts;
    };
    origin += share(flexible.before, before);
    length = std::max(length + share(flexible.size, own), 0.0);
}

} // namespace

NSRect Autoresized(const NSRect& frame, unsigned long mask, Size2D oldSize, Size2D newSize) {
    NSRect result = frame;
    Follow(result.x, result.width, oldSize.width, newSize.width,
           {(mask & kViewMinXMargin) != 0, (mask & kViewWidthSizable) != 0,
            (mask & kViewMaxXMargin) != 0});
    Follow(result.y, result.height, oldSize.height, newSize.height,
           {(mask & kViewMinYMargin) != 0, (mask & kViewHeightSizable) != 0,
            (mask & kViewMaxYMargin) != 0});
    return result;
}

} // namespace appkit
