#pragma once
// An App over an empty store root of its own, with fake services (beeps, message boxes, log lines,
// the Open dialog's answer, the keyboard's modifiers) and fake shell windows: domain windows that
// record their domain and instance number and join the recent list as the real ones do, a chooser
// that only counts, and a choice dialog that answers what the test says.

#include "TemporaryStoreRoot.h"
#include "app/App.h"
#include "app/ShellWindows.h"
#include "domains/PrefsFileSearch.h"
#include "domains/PrefsID.h"
#include "framework/FolderItem.h"
#include "framework/ui/DocumentWindow.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Services.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vmtest {

// The user's domain of the identifier.
inline std::shared_ptr<const PrefsID> User(const std::string& bundleID) {
    return std::make_shared<PrefsID>(bundleID, PrefsID::Location::User, "");
}

class FakeDomainWindow : public framework::DocumentWindow, public DomainWindow {
public:
    FakeDomainWindow(std::shared_ptr<const PrefsID> id, std::int64_t instance)
        : mID(std::move(id)), instance(instance) {
        App::Instance().AddToRecentItems(mID);
    }
    std::shared_ptr<const PrefsID> ID() const override { return mID; }

    std::shared_ptr<const PrefsID> mID;
    std::int64_t instance;
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        PrefsFileSearch::ResetForTests();
        framework::UnhandledExceptionThrottle().Reset();
        fake->beep = [this] { ++beeps; };
        fake->messageBox = [this](const QString& text, QWidget*) { boxes << text; };
        fake->systemLog = [this](const QString& line) { logLines << line; };
        fake->keyboardModifiers = [this] { return modifiers; };
        fake->openFileDialog = [this](const framework::OpenFileRequest& request) {
            requests.push_back(request);
            return dialogAnswer;
        };
        windows->newDefaultsWin = [this](const std::shared_ptr<const PrefsID>& id,
                                         std::int64_t instance) {
            auto* const window = new FakeDomainWindow(id, instance);
            opened.push_back(window);
            return window;
        };
        windows->presentChooser = [this] { ++presented; };
        windows->dismissChooser = [this] { ++dismissed; };
        windows->chooserOptionsChanged = [this] { ++optionsChanged; };
        windows->choosePrefsFile = [this](const ShellWindowTable::PrefsIDs& ids) {
            choices.push_back(ids);
            return choiceAnswer < 0 ? nullptr : ids.at(static_cast<std::size_t>(choiceAnswer));
        };
    }
    ~ShellTest() override {
        for (const QPointer<FakeDomainWindow>& window : opened) {
            delete window.data();
        }
        PrefsFileSearch::ResetForTests();
    }

    // Writes text to the file, making its folders.
    static void WriteFile(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string EmptyPlist() {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
               "version=\"1.0\"><dict/></plist>\n";
    }

    // The domains the opened windows show, in the order they were opened.
    std::vector<std::string> OpenedTitles() const {
        std::vector<std::string> titles;
        for (const QPointer<FakeDomainWindow>& window : opened) {
            titles.push_back(window ? window->ID()->Title() : "(closed)");
        }
        return titles;
    }

    // Quits (Event_Close) and starts again: a new App over the same store, after Event_Open.
    void Restart() {
        app.Event_Close();
        mApp.reset();
        mApp.emplace();
        app.Event_Open();
    }

    TemporaryStoreRoot root;
    framework::ScopedServices fake;
    ScopedShellWindows windows;
    int beeps = 0;
    QStringList boxes;
    QStringList logLines;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::vector<framework::OpenFileRequest> requests;
    QStringList dialogAnswer;
    std::vector<QPointer<FakeDomainWindow>> opened;
    int presented = 0;
    int dismissed = 0;
    int optionsChanged = 0;
    std::vector<ShellWindowTable::PrefsIDs> choices;
    int choiceAnswer = -1;
    std::optional<App> mApp;
    // Restart puts the new App where the old one was, so this stays valid.
    App& app = mApp.emplace();
};

} // namespace vmtest
