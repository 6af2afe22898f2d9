#pragma once
// The application object over an empty store root of its own, with the services that reach
// outside the program replaced: URLs opened, message boxes and log lines are recorded.

#include "TemporaryStoreRoot.h"
#include "app/App.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <gtest/gtest.h>

class AppFixture : public ::testing::Test {
protected:
    AppFixture() {
        fake->messageBox = [this](const QString& text, QWidget*) { boxes << text; };
        fake->systemLog = [this](const QString& line) { logLines << line; };
        fake->openUrl = [this](const QUrl& url) {
            urls << url.toString();
            return true;
        };
        framework::UnhandledExceptionThrottle().Reset();
    }

    // Lets Qt delete the windows that were closed.
    static void DeleteClosedWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TemporaryStoreRoot root;
    framework::ScopedServices fake;
    QStringList boxes;
    QStringList logLines;
    QStringList urls;
    App app;
};
