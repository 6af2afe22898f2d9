#pragma once
// Domain windows opened as the program opens them (App::HandleOpenID with DefaultsWin installed),
// over an empty store root of their own, with fake services that count beeps and record message
// boxes and log lines. Domain files are written and read as another program would: as files.

#include "CFLiveObjects.h"
#include "TemporaryStoreRoot.h"
#include "app/App.h"
#include "app/ShellWindows.h"
#include "bridge/Cocoa.h"
#include "bridge/NSSearchField.h"
#include "corefoundation/CFData.h"
#include "corefoundation/PropertyListFunctions.h"
#include "domains/PrefsFileSearch.h"
#include "domains/PrefsID.h"
#include "domains/PrefsRoot.h"
#include "domains/RowInfo.h"
#include "domains/SmartPreferences.h"
#include "editor/DefaultsWin.h"
#include "editor/WindowGeometry.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"
#include "valuelist/DefaultsListBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Cocoa::StartBridge(); }

    EditorTest() {
        PrefsFileSearch::ResetForTests();
        framework::UnhandledExceptionThrottle().Reset();
        fake->beep = [this] { ++beeps; };
        fake->messageBox = [this](const QString& text, QWidget* over) {
            boxes << text;
            boxesOver.push_back(over);
        };
        fake->ask = [this](const framework::Question& question, QWidget* over) {
            questions.push_back({question, over});
            return proceed;
        };
        fake->systemLog = [this](const QString& line) { logLines << line; };
        fake->keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
        DefaultsWin::Install();
        windows->presentChooser = [] {};
        windows->dismissChooser = [] {};
    }
    ~EditorTest() override {
        for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
            delete window;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrefsFileSearch::ResetForTests();
    }

    // The user's domain of the identifier, and its file.
    static std::shared_ptr<const PrefsID> User(const std::string& bundleID) {
        return std::make_shared<PrefsID>(bundleID, PrefsID::Location::User, "");
    }
    std::filesystem::path FileOf(const std::string& bundleID) const {
        return root.UserPreferences() / (bundleID + ".plist");
    }

    // Writes an XML property list whose top-level dictionary holds body ("<key>a</key>...").
    static void WriteDomainFile(const std::filesystem::path& file, const std::string& body) {
        WriteBytes(file, DomainText(body));
    }
    static std::string DomainText(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" +
               body + "</dict>\n</plist>\n";
    }
    static void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string Bytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The file's values as canonical XML, so files of either format compare by content.
    static std::string Values(const std::filesystem::path& file) { return ValuesOf(Bytes(file)); }
    static std::string ValuesOf(const std::string& bytes) {
        const auto data =
            std::make_shared<CoreFoundation::CFData>(framework::MemoryBlock::FromString(bytes));
        std::string message;
        const auto value =
            CoreFoundation::NewCFPropertyList(data, CoreFoundation::kImmutable, message);
        return value ? CoreFoundation::XMLValue(value) : "unreadable: " + message;
    }
    // Read from memory: test programs running at once must not share a scratch file.
    static std::string ExpectedValues(const std::string& body) {
        return ValuesOf(DomainText(body));
    }

    // Opens the domain as the program does; the window that shows it, activated and settled.
    DefaultsWin* Open(const std::shared_ptr<const PrefsID>& id) {
        app.HandleOpenID(id);
        auto* const window = WindowOf(id);
        if (window != nullptr) {
            Activate(*window);
        }
        return window;
    }
    static DefaultsWin* WindowOf(const std::shared_ptr<const PrefsID>& id) {
        for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
            auto* const domainWindow = dynamic_cast<DefaultsWin*>(window);
            if (domainWindow != nullptr && domainWindow->ID()->Operator_Compare(id) == 0) {
                return domainWindow;
            }
        }
        return nullptr;
    }
    // Makes the window the active one and lets its activation settle.
    static void Activate(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        Settle();
    }
    // Another window takes the activation.
    void Deactivate() {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        Settle();
    }
    // Lets the work deferred to the next passes of the event loop run.
    static void Settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
    static void CloseAndDelete(DefaultsWin* window) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One line per row: two blanks per level, then key, type and value.
    static std::vector<std::string> Rows(const DefaultsWin& window) {
        const DefaultsListBox& list = *window.lb();
        std::vector<std::string> rows;
        for (std::int64_t i = 0; i < list.ListCount(); ++i) {
            rows.push_back(std::string(2 * static_cast<std::size_t>(list.RowDepth(i)), ' ') +
                           list.Cell(i, 0) + " " + list.Cell(i, 1) + " " + list.Cell(i, 2));
        }
        return rows;
    }
    static std::int64_t RowOf(const DefaultsWin& window, const std::string& keyPath) {
        const DefaultsListBox& list = *window.lb();
        for (std::int64_t i = 0; i < list.ListCount(); ++i) {
            if (list.RowInfoAt(i)->KeyPath() == keyPath) {
                return i;
            }
        }
        return -1;
    }
    static QLineEdit* FilterLine(const DefaultsWin& window) {
        return qobject_cast<QLineEdit*>(appkit::WidgetOf(window.filterEdit()->id()));
    }
    SmartPreferences& Settings() { return app.Prefs(); }

    CFLiveObjectsChecker liveObjects;
    TemporaryStoreRoot root;
    framework::ScopedServices fake;
    ScopedShellWindows windows;
    int beeps = 0;
    QStringList boxes;
    // The window each box stood over, by the box.
    std::vector<QWidget*> boxesOver;
    // The questions asked, each with the window it stood over; answered with proceed.
    std::vector<std::pair<framework::Question, QWidget*>> questions;
    bool proceed = false;
    QStringList logLines;
    App app;
    QWidget other;
};
