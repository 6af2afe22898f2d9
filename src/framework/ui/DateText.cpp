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
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format;
}

// The two forms of the default locale, worked out again only when the default locale changes: a
// list of dates asks for them once per row.
struct Forms {
    QLocale locale;
    QString date;
    QString time;
};

const Forms& CurrentForms() {
    static Forms forms{QLocale::c(), AbbreviatedFormat(QLocale::c()),
                       ShortTimeFormat(QLocale::c())};
    const QLocale locale;
    if (locale != forms.locale) {
        forms = Forms{locale, AbbreviatedFormat(locale), ShortTimeFormat(locale)};
    }
    return forms;
}

} // namespace

std::string AbbreviatedDate(const Date& date) {
    const Forms& forms = CurrentForms();
    const QDate day(static_cast<int>(date.Year()), date.Month(), date.Day());
    return forms.locale.toString(day, forms.date).toStdString();
}

std::string ShortTime(const Date& date) {
    const Forms& forms = CurrentForms();
    const QTime time(date.Hour(), date.Minute(), date.Second());
    return forms.locale.toString(time, forms.time).toStdString();
}

} // namespace framework
