#pragma once
// Records, for its lifetime, the messages of Qt that contain a text; every other message goes on
// to the handler that was there before. One at a time.
//
//     QtWarningsSeen stale("an editor that does not belong to this view");
//     ...
//     EXPECT_TRUE(stale.Seen().empty());

#include <QString>
#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

class QtWarningsSeen {
public:
    explicit QtWarningsSeen(QString text) {
        Watched() = std::move(text);
        Recorded().clear();
        Previous() = qInstallMessageHandler(&Record);
    }
    ~QtWarningsSeen() { qInstallMessageHandler(Previous()); }
    QtWarningsSeen(const QtWarningsSeen&) = delete;
    QtWarningsSeen& operator=(const QtWarningsSeen&) = delete;

    const std::vector<std::string>& Seen() const { return Recorded(); }
    void Clear() { Recorded().clear(); }

private:
    static void Record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(Watched())) {
            Recorded().push_back(message.toStdString());
        } else if (Previous() != nullptr) {
            Previous()(type, context, message);
        }
    }
    static QString& Watched() {
        static QString text;
        return text;
    }
    static std::vector<std::string>& Recorded() {
        static std::vector<std::string> messages;
        return messages;
    }
    static QtMessageHandler& Previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};
