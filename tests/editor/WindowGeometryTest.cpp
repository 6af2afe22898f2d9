// The rules of a window's stored geometry, without a window.
#include "TemporaryStoreRoot.h"
#include "corefoundation/CFArray.h"
#include "domains/SmartPreferences.h"
#include "editor/WindowGeometry.h"
#include "framework/Variant.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks what the reader hands back for each kind of stored value. The third argument, 77, is the
// fallback, so a 77 in the table means the value was treated as missing, and any other number
// shows that it was read.
TEST(WindowGeometryTest, AStoredValueThatIsNoFiniteNumberCountsAsMissing) {
    const TemporaryStoreRoot root;
    SmartPreferences prefs;
    struct Case {
        const char* name;
        framework::Variant stored;
        int expected;
    };
    // A half rounds up, so 300.5 gives 301. An integer too large for int, such as 2 to the power
    // 40, is held at the largest int and does not fall back. A negative number passes through
    // unchanged, because limits are applied separately by Clamped.
    const Case cases[] = {
        {"absent", framework::Variant(), 77},
        {"integer", framework::Variant(std::int64_t{512}), 512},
        {"negative", framework::Variant(std::int64_t{-40}), -40},
        {"real", framework::Variant(300.5), 301},
        {"text", framework::Variant(std::string("600")), 77},
        {"Boolean", framework::Variant(true), 77},
        {"infinite", framework::Variant(std::numeric_limits<double>::infinity()), 77},
        {"beyond int", framework::Variant(std::int64_t{1} << 40), std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one key, so the value of the case before must go first; otherwise a nil
        // case would read that leftover.
        prefs.Remove("Key");
        if (!c.stored.IsNil()) {
            prefs.SetValue("Key", c.stored);
        }
        EXPECT_EQ(WindowGeometry::ReadPoints(prefs, "Key", 77), c.expected);
    }
    // An array is no number either.
    prefs.SetCFValue("Key", std::make_shared<CoreFoundation::CFArray>(
                                std::vector<std::shared_ptr<CoreFoundation::CFType>>{}));
    EXPECT_EQ(WindowGeometry::ReadPoints(prefs, "Key", 77), 77);
}

TEST(WindowGeometryTest, SizesAreKeptWithinTheLimits) {
    const QSize minimum(400, 100);
    const QSize maximum(32000, 32000);
    EXPECT_EQ(WindowGeometry::Clamped({606, 408}, minimum, maximum), QSize(606, 408));
    // Width and height are limited independently: here both are too small, and below only the
    // width is too large while the height of 100 already equals the minimum.
    EXPECT_EQ(WindowGeometry::Clamped({10, -5}, minimum, maximum), minimum);
    EXPECT_EQ(WindowGeometry::Clamped({40000, 100}, minimum, maximum), QSize(32000, 100));
}

TEST(WindowGeometryTest, NewWindowsAreStaggeredUntilTheyWouldLeaveTheArea) {
    const QRect area(0, 25, 1000, 700);
    const QSize size(606, 430);
    const QPoint start = area.topLeft() + WindowGeometry::kStaggerStart;
    EXPECT_EQ(WindowGeometry::StaggeredPosition(area, std::nullopt, size), start);
    // Each new window stands 22 points right of and below the previous one.
    EXPECT_EQ(WindowGeometry::StaggeredPosition(area, start, size), start + QPoint(22, 22));
    // The next one would reach below the area: back to the start.
    EXPECT_EQ(WindowGeometry::StaggeredPosition(area, QPoint(100, 280), size), start);
    // The step would put the left edge at 402, and 402 + 606 = 1008 passes the right edge at 1000.
    EXPECT_EQ(WindowGeometry::StaggeredPosition(area, QPoint(380, 100), size), start);
    // The step only reaches x = -278, still left of the area, so a previous window outside it
    // restarts the series too.
    EXPECT_EQ(WindowGeometry::StaggeredPosition(area, QPoint(-300, 100), size), start);
}

} // namespace
