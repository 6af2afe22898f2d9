/*
 * Builds the surroundings the menu tests share. MakeTestBar makes a new bar for each test, the
 * fixture installs it in a recording application, and message boxes, log lines and beeps go into
 * vectors and a counter instead of reaching the user. A test then drives the menu layer and reads
 * these records.
 */
#pragma once
// A small menu bar, an application object that records what reaches it, and fake services, for
// the menu layer's tests.

#include "framework/ui/Application.h"
#include "framework/ui/MenuBar.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"
#include "framework/ui/ExceptionGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vmtest {

class RecordingApplication : public framework::Application {
public:
    bool Event_UnhandledException(const framework::RuntimeException& error) override {
        failures.push_back(error.Message());
        return true;
    }
    void Event_EnableMenuItems() override {
        ++enablingPasses;
        // Calling an empty std::function throws, so a test that sets no hook still gets its pass
        // counted.
        if (enableHook) {
            enableHook();
        }
    }
    std::vector<std::string> failures;
    int enablingPasses = 0;
    std::function<void()> enableHook;
};

// Edit: Cut (off), Copy (off), Paste (on), separator, Select All (on); File: Sync (on).
inline std::unique_ptr<framework::MenuBar> MakeTestBar() {
    using framework::MakeMenuItem;
    auto bar = std::make_unique<framework::MenuBar>();
    auto file = MakeMenuItem("FileMenu", "&File");
    // The handle is passed as an lvalue, so file stays usable for adding its items afterwards.
    bar->Append(file);
    file->Append(MakeMenuItem("FileSync", "Sync", "Cmd+S"));
    auto edit = MakeMenuItem("EditMenu", "&Edit");
    bar->Append(edit);
    edit->Append(MakeMenuItem("EditCut", "Cu&t", "Cmd+X", false));
    edit->Append(MakeMenuItem("EditCopy", "&Copy", "Cmd+C", false));
    edit->Append(MakeMenuItem("EditPaste", "&Paste", "Cmd+V", true));
    edit->Append(MakeMenuItem("Separator", "-"));
    edit->Append(MakeMenuItem("EditSelectAll", "Select &All", "Cmd+A", true));
    return bar;
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest() : bar(MakeTestBar()) {
        app.SetMenuBar(bar.get());
        fake->messageBox = [this](const QString& text, QWidget*) { boxes.push_back(text); };
        fake->systemLog = [this](const QString& line) { logLines.push_back(line); };
        fake->beep = [this] { ++beeps; };
        // The throttle is not a member of the fixture, so what an earlier test left in it has to
        // be cleared here.
        framework::UnhandledExceptionThrottle().Reset();
    }
    // Members are destroyed in reverse order, bar before app, so the application must let go of
    // the bar first.
    ~MenuTest() override { app.SetMenuBar(nullptr); }

    bool Enabled(std::string_view name) { return framework::FindMenuItem(name)->Enabled(); }

    // Declared first and so destroyed last: the services stay replaced while app and bar go away.
    framework::ScopedServices fake;
    std::vector<QString> boxes;
    std::vector<QString> logLines;
    int beeps = 0;
    RecordingApplication app;
    std::unique_ptr<framework::MenuBar> bar;
};

} // namespace vmtest
