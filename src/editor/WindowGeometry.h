#pragma once
// The geometry that a domain window keeps in the program's settings, as plain functions over
// numbers and rectangles, so that the rules hold without a window:
// - each value is an Integer in points under the window's prefix (".Width", ".Height", ".Top",
//   ".Left"), or under a fixed key for the shared column widths;
// - a key that is absent, or holds anything but a finite number, leaves the window's current
//   value, so a damaged settings file can never stop a window from opening;
// - a stored size is kept within the window's minimum and maximum size.
// New windows are staggered: each opens a little below and to the right of the newest one.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>

class SmartPreferences;

namespace WindowGeometry {

// The stored integer under key, or fallback when the key is absent or holds no finite number. A
// real number counts rounded to the nearest integer; numbers beyond the int range are clamped.
int ReadPoints(SmartPreferences& prefs, const std::string& key, int fallback);

// The size within [minimum, maximum], each side on its own.
QSize Clamped(const QSize& size, const QSize& minimum, const QSize& maximum);

// The offset of each new window from the newest one.
inline constexpr int kStaggerStep = 22;
// Where the first window's top-left corner lies within the screen's available area: room for a
// window frame's title bar above it.
inline constexpr QPoint kStaggerStart{24, 54};

// The top-left corner of a new window of that size: kStaggerStep below and right of the newest
// window's corner, or kStaggerStart in the area when there is none or the window would then reach
// beyond the area's right or bottom edge.
QPoint StaggeredPosition(const QRect& availableArea, const std::optional<QPoint>& newest,
                         const QSize& size);

} // namespace WindowGeometry
