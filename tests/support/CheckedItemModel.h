#pragma once
// Wraps an item model in Qt's QAbstractItemModelTester for the length of a test: every breach of
// the model contract that the tester finds (its "qt.modeltest" warnings) fails the test.

#include <QAbstractItemModelTester>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CheckedItemModel {
public:
    explicit CheckedItemModel(QAbstractItemModel* model) {
        Failures().clear();
        mPrevious = qInstallMessageHandler(&Record);
        mTester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~CheckedItemModel() {
        mTester.reset();
        qInstallMessageHandler(mPrevious);
        for (const std::string& failure : Failures()) {
            ADD_FAILURE() << "item model: " << failure;
        }
    }
    CheckedItemModel(const CheckedItemModel&) = delete;
    CheckedItemModel& operator=(const CheckedItemModel&) = delete;

private:
    static std::vector<std::string>& Failures() {
        static std::vector<std::string> failures;
        return failures;
    }
    static void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (context.category != nullptr && std::string(context.category) == "qt.modeltest" &&
            type != QtDebugMsg && type != QtInfoMsg) {
            Failures().push_back(text.toStdString());
        }
    }

    QtMessageHandler mPrevious = nullptr;
    std::unique_ptr<QAbstractItemModelTester> mTester;
};
