#pragma once
// The outline of the selection in one column: up to three rectangles (the first row's part, the
// whole rows between, the last row's part) joined into one figure of straight segments.

#include "hexedit/HexGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace hexedit {

struct HexRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double Left() const { return x; }
    double Right() const { return x + width; }
    double Top() const { return y; }
    double Bottom() const { return y + height; }
};

struct HexPoint {
    double x = 0;
    double y = 0;
    bool operator==(const HexPoint&) const = default;
};

// The selection's outlines; empty when nothing of it is visible.
struct HexSelectionOutlines {
    std::vector<HexPoint> hex;
    std::vector<HexPoint> text;
};

class HexSelectionShape {
public:
    // The points of the outline around first and the optional middle and last rectangles, in
    // drawing order; last counts only when both its sides are above 0.
    static std::vector<HexPoint> RectsToFigure(const HexRect& first,
                                               const std::optional<HexRect>& middle,
                                               const std::optional<HexRect>& last);

    // The outlines of the selection of length bytes from start, for a view whose top row starts
    // at firstOffset and that lays its columns out as geometry says.
    static HexSelectionOutlines Outlines(const HexGeometry& geometry, std::int64_t start,
                                         std::int64_t length, std::int64_t firstOffset);
};

} // namespace hexedit
