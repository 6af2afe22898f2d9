#include "framework/ui/DateText.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace framework {

namespace {

// The locale's long date form without the weekday and with the month abbreviated: Qt offers
// only a long and a short form, and the short one writes the month as a number.
QString AbbreviatedFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    for (const QString& weekday :
         {QStringLiteral("dddd, "), QStringLiteral("dddd "), QStringLiteral(", dddd"),
          QStringLiteral(" dddd"), QStringLiteral("dddd")}) {
        if (format.contains(weekday)) {
            format.remove(weekday);
            break;
        }
    }
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// The locale's short time form without seconds, which some locales (C among them) include.
QString ShortTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    return format;
}

} // namespace

std::string AbbreviatedDate(const Date& date) {
    const QLocale locale;
    const QDate day(static_cast<int>(date.Year()), date.Month(), date.Day());
    return locale.toString(day, AbbreviatedFormat(locale)).toStdString();
}

std::string ShortTime(const Date& date) {
    const QLocale locale;
    const QTime time(date.Hour(), date.Minute(), date.Second());
    return locale.toString(time, ShortTimeFormat(locale)).toStdString();
}

} // namespace framework
