// How a view follows its superview's size, for each kind of mask.
#include "platform/appkit/Autoresizing.h"

#include <gtest/gtest.h>

namespace {

using appkit::NSRect;

TEST(Autoresizing, FlexiblePartsShareTheChange) {
    struct Case {
        const char* what;
        unsigned long mask;
        NSRect expected;
    };
    // A view at (10, 20) of 100 x 50 in a superview that grows from 200 x 100 to 300 x 160.
    const NSRect frame{10, 20, 100, 50};
    const Case cases[] = {
        {"fixed", appkit::kViewNotSizable, {10, 20, 100, 50}},
        {"width and height",
         appkit::kViewWidthSizable | appkit::kViewHeightSizable,
         {10, 20, 200, 110}},
        {"left margin", appkit::kViewMinXMargin, {110, 20, 100, 50}},
        {"right margin only", appkit::kViewMaxXMargin, {10, 20, 100, 50}},
        {"top margin", appkit::kViewMinYMargin, {10, 80, 100, 50}},
        // Margins of 10 and 90 share 100 in proportion: 10 and 90.
        {"both side margins", appkit::kViewMinXMargin | appkit::kViewMaxXMargin, {20, 20, 100, 50}},
        // The margin of 10 and the width of 100 share 100: 100 * 10 / 110 and 100 * 100 / 110.
        {"left margin and width",
         appkit::kViewMinXMargin | appkit::kViewWidthSizable,
         {10 + 100.0 * 10 / 110, 20, 100 + 100.0 * 100 / 110, 50}},
    };
    for (const Case& c : cases) {
        const NSRect result = appkit::Autoresized(frame, c.mask, {200, 100}, {300, 160});
        EXPECT_DOUBLE_EQ(result.x, c.expected.x) << c.what;
        EXPECT_DOUBLE_EQ(result.y, c.expected.y) << c.what;
        EXPECT_DOUBLE_EQ(result.width, c.expected.width) << c.what;
        EXPECT_DOUBLE_EQ(result.height, c.expected.height) << c.what;
    }
}

TEST(Autoresizing, ZeroLengthsShareEquallyAndSizesStayPositive) {
    const NSRect zero{0, 0, 0, 10};
    const NSRect grown = appkit::Autoresized(
        zero, appkit::kViewMaxXMargin | appkit::kViewWidthSizable, {0, 10}, {40, 10});
    EXPECT_DOUBLE_EQ(grown.x, 0);
    EXPECT_DOUBLE_EQ(grown.width, 20);
    const NSRect shrunk =
        appkit::Autoresized({0, 0, 100, 10}, appkit::kViewWidthSizable, {100, 10}, {20, 10});
    EXPECT_DOUBLE_EQ(shrunk.width, 20);
    const NSRect gone =
        appkit::Autoresized({0, 0, 100, 10}, appkit::kViewWidthSizable, {100, 10}, {-50, 10});
    EXPECT_DOUBLE_EQ(gone.width, 0);
}

} // namespace
