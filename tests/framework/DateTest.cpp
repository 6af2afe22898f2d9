/*
 * Checks the date type from calendar arithmetic through text to local time zones. A date pairs a
 * moment with a GMT offset in hours: comparisons and UnixTime follow the moment, while the
 * components, the SQL text and TotalSeconds follow the clock at that offset. Tests that give an
 * offset to FromComponents or FromTotalSeconds do not depend on the machine's zone. Those that
 * derive it from local time first set a zone with ScopedTimeZone, which has to stay alive for the
 * whole test.
 */
#include "framework/Date.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using framework::Date;

struct CalendarCase {
    int64_t year;
    int month, day, hour, minute, second;
    // Whole seconds of this size are exact in a double, so the tests can compare with EXPECT_EQ.
    double totalSecondsAtGMT; // seconds since 1904-01-01 00:00:00 GMT
};

class DateCalendar : public testing::TestWithParam<CalendarCase> {};

TEST_P(DateCalendar, ComponentsAndTotalSecondsRoundTrip) {
    const CalendarCase c = GetParam();
    const Date date = Date::FromComponents(c.year, c.month, c.day, c.hour, c.minute, c.second, 0);
    EXPECT_EQ(date.TotalSeconds(), c.totalSecondsAtGMT);

    const Date back = Date::FromTotalSeconds(c.totalSecondsAtGMT, 0);
    EXPECT_EQ(back.Year(), c.year);
    EXPECT_EQ(back.Month(), c.month);
    EXPECT_EQ(back.Day(), c.day);
    EXPECT_EQ(back.Hour(), c.hour);
    EXPECT_EQ(back.Minute(), c.minute);
    EXPECT_EQ(back.Second(), c.second);

    // The same moment seen from two hours east: the clock reads two hours later.
    Date east = back;
    // Changing the offset keeps the moment, so the dates stay equal although TotalSeconds grows by
    // 2 * 3600 = 7200.
    east.SetGMTOffset(2);
    EXPECT_EQ(east, back);
    EXPECT_EQ(east.TotalSeconds(), c.totalSecondsAtGMT + 7200);
}

// The cases lie on both sides of the 1904 epoch, where the total turns negative. 1970 gives the
// distance to the Unix epoch, 2082844800, and the 1901 case is that number minus 2 to the power
// 31, the earliest moment of a signed 32-bit Unix time.
INSTANTIATE_TEST_SUITE_P(FullRange, DateCalendar,
                         testing::Values(CalendarCase{1, 1, 1, 0, 0, 0, -60052752000.0},
                                         CalendarCase{1901, 12, 13, 20, 45, 52, -64638848.0},
                                         CalendarCase{1904, 1, 1, 0, 0, 0, 0.0},
                                         CalendarCase{1970, 1, 1, 0, 0, 0, 2082844800.0},
                                         CalendarCase{2001, 1, 1, 0, 0, 0, 3061152000.0},
                                         CalendarCase{2100, 2, 28, 23, 59, 59, 6190387199.0},
                                         CalendarCase{4001, 7, 4, 12, 30, 15, 66190998615.0},
                                         CalendarCase{9999, 12, 31, 23, 59, 59, 255485145599.0}));

TEST(Date, FractionsStayInTotalSecondsAndComponentsFloor) {
    const Date date = Date::FromTotalSeconds(3061152000.0 - 0.25, 0); // 0.25 s before 2001
    EXPECT_EQ(date.Year(), 2000);
    EXPECT_EQ(date.Second(), 59);
    EXPECT_EQ(date.TotalSeconds(), 3061152000.0 - 0.25);
    // Below zero, flooring and cutting off differ: cutting the half second off would land on the
    // first second of year 1, while flooring gives the last second of year 0.
    EXPECT_EQ(Date::FromTotalSeconds(-60052752000.0 - 0.5, 0).Year(), 0); // before year 1
}

// Components outside their range are carried, not refused: month 13 is January of the next year,
// day 0 is the last day of the month before, and second -1 borrows through every larger field.
// Parse is stricter and rejects such dates.
TEST(Date, ComponentsCarryOverLikeTheCalendar) {
    EXPECT_EQ(Date::FromComponents(2100, 2, 29, 0, 0, 0, 0).SQLDate(), "2100-03-01"); // no leap day
    EXPECT_EQ(Date::FromComponents(2000, 2, 29, 0, 0, 0, 0).SQLDate(), "2000-02-29");
    EXPECT_EQ(Date::FromComponents(2023, 13, 1, 0, 0, 0, 0).SQLDate(), "2024-01-01");
    EXPECT_EQ(Date::FromComponents(2024, 3, 0, 0, 0, 0, 0).SQLDate(), "2024-02-29");
    EXPECT_EQ(Date::FromComponents(2024, 1, 1, 0, 0, -1, 0).SQLDateTime(), "2023-12-31 23:59:59");
}

TEST(Date, OffsetChangesKeepTheMomentAndSettingTotalSecondsMovesIt) {
    Date date = Date::FromComponents(2020, 6, 15, 12, 0, 0, 2);
    const Date sameMoment = date;
    date.SetGMTOffset(0);
    EXPECT_EQ(date, sameMoment);
    EXPECT_EQ(date.Hour(), 10);
    // 12:00 at +2 is 10:00 GMT, which reads 15:30 at +5.5.
    date.SetGMTOffset(5.5);
    EXPECT_EQ(date.SQLDateTime(), "2020-06-15 15:30:00");
    // An offset read back and set again lands on whole seconds, not a hair off.
    date.SetGMTOffset(3208 / 3600.0);
    EXPECT_EQ(date.GMTOffset() * 3600, 3208);

    // Unlike SetGMTOffset, this moves the moment and leaves the offset alone, so the Unix time
    // grows by the same 60 seconds.
    date.SetTotalSeconds(date.TotalSeconds() + 60);
    EXPECT_EQ(date.UnixTime(), sameMoment.UnixTime() + 60);
}

TEST(Date, TextForms) {
    // The text shows neither the fraction nor the offset: 7.9 seconds are cut to 07, not rounded
    // to 08. Years are padded to four digits, with a sign in front when negative, and may grow
    // longer.
    const Date date = Date::FromComponents(7, 3, 4, 5, 6, 7.9, -3);
    EXPECT_EQ(date.SQLDate(), "0007-03-04");
    EXPECT_EQ(date.SQLDateTime(), "0007-03-04 05:06:07");
    EXPECT_EQ(Date::FromComponents(-44, 3, 15, 12, 0, 0, 0).SQLDateTime(), "-0044-03-15 12:00:00");
    EXPECT_EQ(Date::FromComponents(0, 12, 31, 23, 59, 59, 0).SQLDate(), "0000-12-31");
    EXPECT_EQ(Date::FromComponents(12345, 1, 2, 3, 4, 5, 0).SQLDateTime(), "12345-01-02 03:04:05");
}

struct ParseCase {
    const char* text;
    const char* utcText; // SQLDateTime at GMT, or nullptr when the text is no date
};

class DateParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DateParse, ReadsTheSqlFormsWithOrWithoutZone) {
    // Text without a zone is read as local time, so the local zone must be fixed for the expected
    // GMT texts to hold.
    const ScopedTimeZone zone("UTC");
    const ParseCase c = GetParam();
    const auto date = Date::Parse(c.text);
    if (c.utcText == nullptr) {
        EXPECT_FALSE(date.has_value()) << c.text;
        return;
    }
    ASSERT_TRUE(date.has_value()) << c.text;
    Date gmt = *date;
    // Brings every result to one offset before comparing: 13:45:07 at -05:30 becomes 19:15:07.
    gmt.SetGMTOffset(0);
    EXPECT_EQ(gmt.SQLDateTime(), c.utcText) << c.text;
}

// Blanks around the text and a T between date and time are accepted. Impossible days, hour 24,
// minute 60, a one-digit zone and trailing text give no date at all, not a partly read one.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateParse,
    testing::Values(ParseCase{"2024-02-29", "2024-02-29 00:00:00"},
                    ParseCase{"  2024-02-29 13:45  ", "2024-02-29 13:45:00"},
                    ParseCase{"2024-02-29T13:45:07.25", "2024-02-29 13:45:07"},
                    ParseCase{"2024-02-29 13:45:07 +0200", "2024-02-29 11:45:07"},
                    ParseCase{"2024-02-29 13:45:07 -05:30", "2024-02-29 19:15:07"},
                    ParseCase{"2024-02-29 13:45:07Z", "2024-02-29 13:45:07"},
                    ParseCase{"0001-01-01 00:00:00", "0001-01-01 00:00:00"},
                    ParseCase{"9999-12-31 23:59:59", "9999-12-31 23:59:59"},
                    ParseCase{"2023-02-29", nullptr}, ParseCase{"2024-13-01", nullptr},
                    ParseCase{"2024-01-01 24:00", nullptr}, ParseCase{"2024-01-01 10:60", nullptr},
                    ParseCase{"2024-01-01 10:00 +2", nullptr}, ParseCase{"yesterday", nullptr},
                    ParseCase{"", nullptr}, ParseCase{"2024-01-01 x", nullptr}));

TEST(Date, ParseKeepsTheFraction) {
    // The explicit zone makes the total independent of the machine's local zone.
    const auto date = Date::Parse("2001-01-01 00:00:00.5 +0000");
    ASSERT_TRUE(date);
    EXPECT_DOUBLE_EQ(date->TotalSeconds(), 3061152000.5);
}

TEST(Date, LocalTimeUsesTheRulesInForceOnThatDate) {
    const ScopedTimeZone zone("Europe/Berlin");
    // This constructor takes no offset; it looks up the one that the local zone has at the given
    // date.
    EXPECT_EQ(Date(2021, 1, 15, 12, 0).GMTOffset(), 1);
    EXPECT_EQ(Date(2021, 7, 15, 12, 0).GMTOffset(), 2);
    // Before the first rule of the zone its local mean time applies; after the last listed
    // transition the zone's standing rule still brings summer time.
    EXPECT_EQ(Date(1, 6, 1, 12, 0).GMTOffset() * 3600, 3208);
    // A July date without summer time, so the month alone does not decide the offset.
    EXPECT_EQ(Date(1901, 7, 1, 12, 0).GMTOffset(), 1);
    EXPECT_EQ(Date(9999, 7, 1, 12, 0).GMTOffset(), 2);
    EXPECT_EQ(Date(9999, 12, 1, 12, 0).GMTOffset(), 1);

    // Read from a moment: the offset of that moment, not of today.
    const Date summer = Date::FromUnixTime(1626350400); // 2021-07-15 12:00:00 GMT
    EXPECT_EQ(summer.GMTOffset(), 2);
    EXPECT_EQ(summer.SQLDateTime(), "2021-07-15 14:00:00");
    Date winter = Date::FromComponents(2021, 1, 15, 12, 0, 0, 0);
    // Keeps the moment and takes the zone's offset for it: 12:00 GMT in January reads 13:00.
    winter.UseLocalZone();
    EXPECT_EQ(winter.SQLDateTime(), "2021-01-15 13:00:00");
}

TEST(Date, LocalTimesAroundDaylightSavingChanges) {
    const ScopedTimeZone zone("Europe/Berlin");
    // 2021-03-28: 02:00 CET becomes 03:00 CEST, at 01:00 GMT.
    const Date beforeGap(2021, 3, 28, 1, 30);
    EXPECT_EQ(beforeGap.GMTOffset(), 1);
    EXPECT_EQ(beforeGap.UnixTime(), 1616891400); // 00:30 GMT
    const Date inGap(2021, 3, 28, 2, 30);        // not a time of that day
    // The skipped time is read with the offset from before the change: 02:30 at +1 is 01:30 GMT,
    // which the clock shows as 03:30 at +2.
    EXPECT_EQ(inGap.SQLDateTime(), "2021-03-28 03:30:00");
    EXPECT_EQ(inGap.GMTOffset(), 2);
    // 2021-10-31: 03:00 CEST becomes 02:00 CET, at 01:00 GMT; 02:30 happens twice.
    const Date twice(2021, 10, 31, 2, 30);
    EXPECT_EQ(twice.GMTOffset(), 2);
    // The second 02:30, at +1, would be 3600 seconds later.
    EXPECT_EQ(twice.UnixTime(), 1635640200); // the first occurrence, 00:30 GMT
    const Date after(2021, 10, 31, 3, 30);
    EXPECT_EQ(after.GMTOffset(), 1);
    // Local text round trip on both sides of the change.
    for (const Date& d : {beforeGap, after, Date(2021, 7, 1, 9, 15, 30)}) {
        // The text carries no offset, so Parse has to find the right one again from the local date
        // and time.
        const auto back = Date::Parse(d.SQLDateTime());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, d) << d.SQLDateTime();
    }
}

TEST(Date, NowIsInTheLocalZone) {
    // This zone keeps +5:30 all year, so the expected offset does not depend on the day the test
    // runs.
    const ScopedTimeZone zone("Asia/Kolkata");
    const Date now;
    EXPECT_EQ(now.GMTOffset(), 5.5);
    // The two clock readings happen one after the other, hence the tolerance of five seconds.
    EXPECT_NEAR(now.UnixTime(), static_cast<double>(std::time(nullptr)), 5);
}

TEST(Date, OrderingFollowsTheMoment) {
    const Date early = Date::FromComponents(2020, 1, 1, 10, 0, 0, 0);
    const Date laterInZone = Date::FromComponents(2020, 1, 1, 11, 0, 0, 2); // 09:00 GMT
    // The clock readings alone, 11:00 against 10:00, would give the opposite order.
    EXPECT_LT(laterInZone, early);
    EXPECT_NE(laterInZone, early);
}

} // namespace
