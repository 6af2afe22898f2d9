#pragma once
// A window to host native controls in, on an empty store, with an application object that
// records the failures that reach it; the run time's and Core Foundation's objects are counted
// back at the end.

#include "ObjCTestSupport.h"
#include "TemporaryStoreRoot.h"
#include "bridge/VellumarkException.h"
#include "framework/ui/Application.h"
#include "framework/ui/ExceptionGuard.h"
#include "platform/appkit/AppKit.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class RecordingApplication : public framework::Application {
public:
    bool Event_UnhandledException(const framework::RuntimeException& error) override {
        failures.push_back(error.Message());
        return true;
    }
    std::vector<std::string> failures;
};

class ControlFixture : public ObjCTest {
protected:
    static void SetUpTestSuite() {
        ObjCTest::SetUpTestSuite();
        appkit::RegisterAppKit();
    }
    void SetUp() override {
        framework::UnhandledExceptionThrottle().Reset();
        window = std::make_unique<QWidget>();
        window->resize(400, 120);
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ObjCTest::TearDown();
    }

    // The message of the bridge exception that open() raises; "" when it raises none.
    template <class F> static std::string BridgeFailureOf(F open) {
        try {
            open();
        } catch (const VellumarkException& e) {
            return e.what();
        }
        return "";
    }
    // The native control's widget.
    static QWidget* NativeWidget(objc::Id control) { return appkit::WidgetOf(control); }

    TemporaryStoreRoot store;
    RecordingApplication app;
    std::unique_ptr<QWidget> window;
};
