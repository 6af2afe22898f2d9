/*
 * Checks that width expressions are split from one string, turned into widths for the room
 * available and joined again, with Actual fed from Split in the table of cases.
 */
#include "framework/ui/ListboxColumns.h"

#include <gtest/gtest.h>

namespace {

namespace Columns = framework::ListboxColumns;

TEST(ListboxColumnsTest, ExpressionsGiveWidths) {
    struct Case {
        std::string widths;
        std::size_t columns;
        int available;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"250,100,*", 3, 600, {250, 100, 250}},
        {"250,100,*", 3, 300, {250, 100, 0}}, // nothing left for the share
        {"25%,*,*", 3, 400, {100, 150, 150}},
        {"*,2*", 2, 300, {100, 200}},
        {"", 3, 301, {100, 100, 101}},             // the last share takes the rounding
        {"100", 3, 300, {100, 100, 100}},          // missing expressions share the rest
        {"abc,-5,1e3", 3, 1200, {100, 100, 1000}}, // what is no expression shares
        {"1234", 1, 100, {1234}},
    };
    // In "25%,*,*" the percentage takes 100 of 400 and the other 300 makes two shares of 150; in
    // "*,2*" the 300 is shared 1 to 2.
    for (const Case& c : cases) {
        EXPECT_EQ(Columns::Actual(Columns::Split(c.widths, c.columns), c.available), c.expected)
            << c.widths << " in " << c.available;
    }
}

TEST(ListboxColumnsTest, SplitAndJoinKeepEachExpression) {
    EXPECT_EQ(Columns::Split(" 250 , 100,* ", 3), (std::vector<std::string>{"250", "100", "*"}));
    // Expressions beyond the column count asked for are dropped.
    EXPECT_EQ(Columns::Split("1,2,3,4", 2), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Columns::Join({"250", "100", "*"}), "250,100,*");
}

} // namespace
