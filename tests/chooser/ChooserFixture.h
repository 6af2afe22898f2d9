#pragma once
// The domain chooser over a store of its own, with the shell's fakes (domain windows that record
// what they show, beeps, messages, log lines, the Open dialog's answer) and the real chooser
// installed: a test adds domain files, presents the chooser and plays the user.

#include "ShellFixture.h"

#include "bridge/NSSearchField.h"
#include "chooser/DomainChooser.h"
#include "domains/SmartPreferences.h"
#include "framework/ui/Listbox.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"

#include <QCheckBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <chrono>
#include <filesystem>
#include <utime.h>

// Reaches what a user cannot see of the chooser.
class DomainChooserTestAccess {
public:
    // A chooser that is not shown yet.
    static DomainChooser* Make() { return new DomainChooser; }
    static std::vector<std::shared_ptr<const PrefsID>>& RecentItems(DomainChooser& chooser) {
        return chooser.mRecentItems;
    }
    static const std::vector<std::string>& Domains(DomainChooser& chooser) {
        return chooser.mDomains;
    }
    static bool BuildPending(DomainChooser& chooser) { return chooser.rebuildListTimer.Pending(); }
    static void Activate(DomainChooser& chooser) { chooser.Event_Activate(); }
    static void RebuildList(DomainChooser& chooser) { chooser.rebuildList(); }
};

namespace vmtest {

class ChooserTest : public ShellTest {
protected:
    ChooserTest() {
        windows->presentChooser = &DomainChooser::Present;
        windows->dismissChooser = &DomainChooser::Dismiss;
        windows->chooserOptionsChanged = &DomainChooser::OptionsChanged;
        fake->runProgram = [this](const QString&, const QStringList&,
                                  const framework::ShellOptions&) {
            ++commandRuns;
            framework::ShellResult run;
            run.started = true;
            run.exitCode = 0;
            run.output = commandOutput;
            return run;
        };
    }
    ~ChooserTest() override {
        for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
            if (dynamic_cast<DomainChooser*>(window) != nullptr) {
                delete window;
            }
        }
    }

    // A domain file of the user's (or in another folder), optionally with its modification time.
    void AddDomain(const std::string& name, std::optional<std::time_t> modified = std::nullopt,
                   const std::filesystem::path& folder = {}) {
        const std::filesystem::path file =
            (folder.empty() ? root.UserPreferences() : folder) / (name + ".plist");
        WriteFile(file, EmptyPlist());
        if (modified) {
            const utimbuf times{*modified, *modified};
            utime(file.c_str(), &times);
        }
    }

    // Lets Qt delete the windows that were closed.
    static void DeleteClosedWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Presents the chooser as the program's start does and waits for its first list.
    DomainChooser& Start() {
        app.Event_NewDocument();
        DomainChooser* const chooser = Chooser();
        EXPECT_NE(chooser, nullptr);
        WaitForBuild(*chooser);
        return *chooser;
    }
    static DomainChooser* Chooser() {
        for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
            if (auto* const chooser = dynamic_cast<DomainChooser*>(window)) {
                return chooser;
            }
        }
        return nullptr;
    }
    static void WaitForBuild(DomainChooser& chooser) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return Hud(chooser).isHidden() && !DomainChooserTestAccess::BuildPending(chooser);
            },
            5000));
    }

    static framework::Listbox& List(DomainChooser& chooser) {
        return *chooser.findChild<framework::Listbox*>("lb");
    }
    static QPushButton& Button(DomainChooser& chooser, const char* name) {
        return *chooser.findChild<QPushButton*>(name);
    }
    static QCheckBox& ShowDates(DomainChooser& chooser) {
        return *chooser.findChild<QCheckBox*>("showDatesChk");
    }
    static QWidget& Hud(DomainChooser& chooser) { return *chooser.findChild<QWidget*>("busyHud"); }
    static QWidget& Wheel(DomainChooser& chooser) {
        return *chooser.findChild<QWidget*>("busyWheel");
    }
    static Cocoa::NSSearchField& Filter(DomainChooser& chooser) {
        return *chooser.findChild<Cocoa::NSSearchField*>("filterEdit");
    }
    // The native line edit of the filter field, where the user types.
    static QWidget& FilterText(DomainChooser& chooser) {
        return *appkit::WidgetOf(Filter(chooser).id());
    }
    // Types into the filter field as the user would and waits for the build that follows.
    static void TypeFilter(DomainChooser& chooser, const QString& text) {
        QTest::keyClicks(&FilterText(chooser), text);
        EXPECT_TRUE(DomainChooserTestAccess::BuildPending(chooser));
        WaitForBuild(chooser);
    }
    static std::vector<std::string> Rows(DomainChooser& chooser, std::int64_t column = 0) {
        framework::Listbox& list = List(chooser);
        std::vector<std::string> rows;
        for (std::int64_t row = 0; row < list.ListCount(); ++row) {
            rows.push_back(list.Cell(row, column));
        }
        return rows;
    }

    int commandRuns = 0;
    QByteArray commandOutput;
};

} // namespace vmtest
