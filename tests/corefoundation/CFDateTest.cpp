/*
 * Checks the conversion between framework dates, which carry a GMT offset in hours, and CFDate,
 * which counts seconds from the start of 2001 in GMT. The DateTest fixture sets the zone to
 * Berlin, so DateValue gives local dates and the expected hours don't depend on the machine. Dates
 * compare equal when they mean the same instant, whatever their offsets, so tests that read single
 * fields set or check the offset as well.
 */
#include "ScopedEnv.h"
#include "ValueTest.h"

#include "platform/cf/CoreFoundation.h"

using namespace CoreFoundation;
using framework::Date;

namespace {

// 2000 Gregorian years are five 400-year cycles of 146097 days.
constexpr double kTwoThousandYears = 5 * 146097 * 86400.0;

class DateTest : public ValueTest {
private:
    ScopedEnv mZone{"TZ", "Europe/Berlin"};
};

TEST_F(DateTest, EpochsMapToAbsoluteTimes) {
    EXPECT_EQ(CFDate(Date::FromComponents(2001, 1, 1, 0, 0, 0, 0)).AbsoluteTime(), 0);
    EXPECT_EQ(CFDate(Date::FromComponents(1970, 1, 1, 0, 0, 0, 0)).AbsoluteTime(), -978307200);
    // 02:00 at an offset of +2 hours is midnight GMT, hence 0 again.
    EXPECT_EQ(CFDate(Date::FromComponents(2001, 1, 1, 2, 0, 0, 2)).AbsoluteTime(), 0);
    Date gmt = CFDate(0.0).DateValue();
    gmt.SetGMTOffset(0);
    // From 1904 to 2001 there are 97 years with 25 leap days, 35430 days or 3061152000 seconds.
    EXPECT_EQ(gmt.TotalSeconds(), 3061152000.0);
    EXPECT_EQ(CFDate::AbsoluteTimeIntervalSince1904(), 3061152000.0);
    EXPECT_EQ(CFDate::AbsoluteTimeIntervalSince1970(), 978307200.0);
}

TEST_F(DateTest, TheCallersDateKeepsItsZone) {
    const Date date = Date::FromComponents(2020, 5, 17, 10, 30, 0, 2);
    const CFDate value(date);
    // The conversion to GMT must work on a copy, or the caller's offset would change from 2 to 0.
    EXPECT_EQ(date.GMTOffset(), 2);
    EXPECT_EQ(value.DateValue(), date);
}

TEST_F(DateTest, YearOneAndYear4001SurviveTheRoundTrip) {
    struct Case {
        std::int64_t year;
        double absolute;
    };
    for (const Case& c : {Case{1, -kTwoThousandYears}, Case{4001, kTwoThousandYears}}) {
        const Date date = Date::FromComponents(c.year, 1, 1, 0, 0, 0, 0);
        const CFDate value(date);
        // 2000 years are 730485 days or 63113904000 seconds, which a double holds exactly, so no
        // tolerance is needed.
        EXPECT_EQ(value.AbsoluteTime(), c.absolute) << c.year;
        Date back = value.DateValue();
        EXPECT_EQ(back, date);
        // DateValue answers in local time, where midnight GMT can fall at another hour or on
        // another day. The fields are therefore read at offset 0.
        back.SetGMTOffset(0);
        EXPECT_EQ(back.Year(), c.year);
        EXPECT_EQ(back.Month(), 1);
        EXPECT_EQ(back.Day(), 1);
        EXPECT_EQ(back.Hour(), 0);
    }
}

TEST_F(DateTest, LocalTimeUsesTheOffsetInForceOnThatDate) {
    struct Case {
        int month;
        double offset;
        int hour;
    };
    // Noon GMT in winter and in summer, in a zone that moves its clocks for summer.
    for (const Case& c : {Case{1, 1, 13}, Case{7, 2, 14}}) {
        const Date noon = Date::FromComponents(2021, c.month, 15, 12, 0, 0, 0);
        const Date local = CFDate(noon).DateValue();
        EXPECT_EQ(local.GMTOffset(), c.offset) << c.month;
        EXPECT_EQ(local.Hour(), c.hour) << c.month;
        EXPECT_EQ(local, noon);
    }
}

TEST_F(DateTest, DatesAcrossTheSpringChangeStayOneHourApart) {
    // 2021-03-28 01:00 GMT: Berlin moves from +1 to +2.
    const Date before = Date::FromComponents(2021, 3, 28, 0, 30, 0, 0);
    const Date after = Date::FromComponents(2021, 3, 28, 1, 30, 0, 0);
    const Date localBefore = CFDate(before).DateValue();
    const Date localAfter = CFDate(after).DateValue();
    // 00:30 GMT reads 01:30 at +1 and 01:30 GMT reads 03:30 at +2. The clocks differ by two hours,
    // the instants by 3600 seconds.
    EXPECT_EQ(localBefore.Hour(), 1);
    EXPECT_EQ(localAfter.Hour(), 3);
    EXPECT_EQ(CFDate(localAfter).AbsoluteTime() - CFDate(localBefore).AbsoluteTime(), 3600);
}

TEST_F(DateTest, NowIsTheCurrentTime) {
    const double before = CFDate::CurrentAbsoluteTime();
    const double now = CFDate().AbsoluteTime();
    const double fromDate = CFDate(Date()).AbsoluteTime();
    const double after = CFDate::CurrentAbsoluteTime();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // One second of slack on both sides lets a Date that holds whole seconds pass.
    EXPECT_LE(before, fromDate + 1);
    EXPECT_LE(fromDate, after + 1);
}

TEST_F(DateTest, VariantValueIsAFrameworkDate) {
    const CFDate value(86400.0);
    const auto date = value.VariantValue().DateValue();
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, Date::FromComponents(2001, 1, 2, 0, 0, 0, 0));
}

} // namespace
