/*
 * Reads stored window numbers defensively and works out sizes and positions from plain values.
 * Nothing here touches a window or writes a setting, so the caller applies each result itself.
 */
#include "editor/WindowGeometry.h"

#include "domains/SmartPreferences.h"
#include "framework/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WindowGeometry {

int ReadPoints(SmartPreferences& prefs, const std::string& key, int fallback) {
    const framework::Variant stored = prefs.Value(key, framework::Variant());
    if (!stored.IsNumeric()) {
        return fallback;
    }
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    const int type = stored.Type();
    if (type == framework::Variant::TypeInt32 || type == framework::Variant::TypeInt64) {
        return static_cast<int>(std::clamp<std::int64_t>(stored.Int64Value(),
                                                         static_cast<std::int64_t>(kLow),
                                                         static_cast<std::int64_t>(kHigh)));
    }
    const double real = stored.DoubleValue();
    // This must come before the clamp, which lets NaN through, and converting NaN to int is
    // undefined.
    if (!std::isfinite(real)) {
        return fallback;
    }
    return static_cast<int>(std::clamp(std::round(real), kLow, kHigh));
}

QSize Clamped(const QSize& size, const QSize& minimum, const QSize& maximum) {
    // std::clamp needs its lower bound not to exceed the upper one, so a minimum of 400 with a
    // maximum of 300 gives 400.
    return QSize(
        std::clamp(size.width(), minimum.width(), std::max(minimum.width(), maximum.width())),
        std::clamp(size.height(), minimum.height(), std::max(minimum.height(), maximum.height())));
}

QPoint StaggeredPosition(const QRect& availableArea, const std::optional<QPoint>& newest,
                         const QSize& size) {
    const QPoint start = availableArea.topLeft() + kStaggerStart;
    if (!newest) {
        return start;
    }
    const QPoint next = *newest + QPoint(kStaggerStep, kStaggerStep);
    // The contains test also catches a newest window left of or above the area, as on another
    // screen. In an area 1000 wide from x 0, a window 606 wide still fits at x 394; at 395 it
    // returns to the start.
    const bool fits = availableArea.contains(next) &&
                      next.x() + size.width() <= availableArea.x() + availableArea.width() &&
                      next.y() + size.height() <= availableArea.y() + availableArea.height();
    return fits ? next : start;
}

} // namespace WindowGeometry
