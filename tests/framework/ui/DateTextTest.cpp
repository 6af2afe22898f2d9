// Dates as the user's locale writes them: the abbreviated date and the short time, in the date's
// own zone, for any year.
#include "framework/ui/DateText.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using framework::Date;

class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(mSaved); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale mSaved;
};

// Qt writes some times with a narrow no-break space before "PM".
std::string PlainSpaces(std::string text) {
    for (const std::string narrow : {"\u202f", "\u00a0"}) {
        for (std::size_t at; (at = text.find(narrow)) != std::string::npos;) {
            text.replace(at, narrow.size(), " ");
        }
    }
    return text;
}

TEST(DateTextTest, AbbreviatedDateAndShortTimeFollowTheLocaleInTheDatesZone) {
    struct Case {
        QLocale locale;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {QLocale::c(), "5 Jan 2024", "15:04"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Jan 5, 2024", "3:04 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "5. Jan. 2024", "15:04"},
    };
    // 15:04:09 two hours east of GMT: the date's own wall clock, not the machine's.
    const Date date = Date::FromComponents(2024, 1, 5, 15, 4, 9, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const ScopedLocale locale(c.locale);
        EXPECT_EQ(framework::AbbreviatedDate(date), c.date);
        EXPECT_EQ(PlainSpaces(framework::ShortTime(date)), c.time);
    }
    const ScopedLocale locale(QLocale::c());
    EXPECT_EQ(framework::AbbreviatedDate(Date::FromComponents(9999, 12, 31, 0, 0, 0, 0)),
              "31 Dec 9999");
    EXPECT_EQ(framework::ShortTime(Date::FromComponents(1, 1, 1, 0, 5, 0, 0)), "00:05");
}

} // namespace
