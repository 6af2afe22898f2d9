#pragma once
// Whether a domain window shows a refused request's reason in its strip, as the visual bell of the
// real services puts it there, and whether the reason names what the test expects.

#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

inline ::testing::AssertionResult ShowsRefusal(const QWidget& window, const QString& named) {
    const auto* const strip = window.findChild<QLabel*>(QStringLiteral("refusalTxt"));
    if (strip == nullptr) {
        return ::testing::AssertionFailure() << "the window has no refusal strip";
    }
    if (!QTest::qWaitFor([&] { return strip->isVisible(); }, 5000)) {
        return ::testing::AssertionFailure() << "no refusal shows";
    }
    // The label may be cut to its width; its tool tip holds the whole reason.
    if (!strip->toolTip().contains(named)) {
        return ::testing::AssertionFailure() << "the reason \"" << strip->toolTip().toStdString()
                                             << "\" does not name " << named.toStdString();
    }
    return ::testing::AssertionSuccess();
}
