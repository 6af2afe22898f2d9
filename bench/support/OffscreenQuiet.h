#pragma once
// The offscreen platform that benchmarks run on warns of every window request it cannot carry out
// (raise, activation): lines that say nothing of the figures and bury them. They are dropped; every
// other message goes to the handler in place.
#include <QtGlobal>

#include <QString>

#include <cstdio>

namespace bench {

inline QtMessageHandler& PreviousMessageHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

inline void DropOffscreenPlatformWarnings() {
    PreviousMessageHandler() = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg &&
                message.startsWith(QStringLiteral("This plugin does not support"))) {
                return;
            }
            if (QtMessageHandler previous = PreviousMessageHandler()) {
                previous(type, context, message);
            } else {
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
            }
        });
}

} // namespace bench
