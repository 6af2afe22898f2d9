// The program whole, as a user meets it, on a copy of the sample store: it starts with the
// chooser, a domain is found with the filter and opened with Return, values are changed in the
// domain's window, the program quits (or is told to end by a signal), and the domain's file is
// read as another program would read it.
#include "ProgramTestSupport.h"
#include "app/App.h"
#include "app/Program.h"
#include "app/ShellWindows.h"
#include "bridge/NSSearchField.h"
#include "chooser/DomainChooser.h"
#include "domains/PrefsFileSearch.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/OperationStep.h"
#include "framework/ui/Services.h"
#include "framework/ui/SessionEndSignals.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/DefaultsListBox.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using namespace program_test;

TEST(ProgramTest, OpenADomainFromTheChooserChangeAValueQuitAndTheFileHoldsIt) {
    const TemporaryStoreRoot root;
    CopySampleStore(root);
    const fs::path file = root.UserPreferences() / "com.vellumark.Sample.plist";
    ASSERT_NE(Text(file).find("<string>Hello, preferences!</string>"), std::string::npos);

    const ScopedShellWindows restored;
    Program::Prepare();
    std::optional<App> app(std::in_place);
    app->Start({});

    // The chooser lists the store; the filter leaves one domain and Return opens it.
    DefaultsWin* const opened = OpenFromChooser("vellumark.sam");
    ASSERT_NE(opened, nullptr);
    DefaultsWin& window = *opened;
    EXPECT_EQ(window.ID()->BundleID(), "com.vellumark.Sample");

    // In the domain's window: the Greeting row, Space to edit its value, a new text, Return.
    DefaultsListBox& list = *window.lb();
    QLineEdit* const editor = EditorOpenedBy(list, RowOf(list, "Greeting"), Qt::Key_Space);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Changed from the chooser");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(list.Cell(RowOf(list, "Greeting"), 2), "Changed from the chooser");

    // Quit, as Ctrl+Q does, and the program's objects go.
    ASSERT_TRUE(app->Quit());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();

    const std::string written = Text(file);
    EXPECT_NE(written.find("<string>Changed from the chooser</string>"), std::string::npos)
        << written;
    EXPECT_EQ(written.find("Hello, preferences!"), std::string::npos);
    EXPECT_NE(written.find("<key>Thumbnail</key>"), std::string::npos) << "nothing else lost";
}

// The value at the key path in the property list file, as text ("true", "false", a string's
// text); "missing" when there is none, "unreadable" when the file is no property list.
std::string ValueIn(const fs::path& file, std::initializer_list<const char*> path) {
    const std::string bytes = Text(file);
    const cf::Owned<CFDataRef> data(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    const cf::Owned<CFPropertyListRef> list(
        CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
    if (!list) {
        return "unreadable";
    }
    CFTypeRef value = list.get();
    for (const char* key : path) {
        if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID()) {
            return "missing";
        }
        const cf::Owned<CFStringRef> name(
            CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(value), name.get());
    }
    if (value == nullptr) {
        return "missing";
    }
    if (CFGetTypeID(value) == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    }
    if (CFGetTypeID(value) == CFStringGetTypeID()) {
        std::vector<char> text(4096);
        CFStringGetCString(static_cast<CFStringRef>(value), text.data(),
                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8);
        return text.data();
    }
    return "another value";
}

// The program started as main() starts it, on a copy of the sample store, with the user's
// answers to its messages and questions given by the test.
class ProgramEndTest : public ::testing::Test {
protected:
    ProgramEndTest() {
        // Folders found for an earlier test's store are not this one's.
        PrefsFileSearch::ResetForTests();
        CopySampleStore(root);
        fake->messageBox = [this](const QString& text, QWidget*) { boxes << text; };
        fake->ask = [this](const framework::Question& question, QWidget*) {
            questions << question.text;
            return proceed;
        };
    }
    ~ProgramEndTest() override { LetGo(); }

    // Starts the program as main() does and opens the sample domain from the chooser; its
    // window, nullptr when none opened.
    DefaultsWin* StartAndOpenSample() {
        Program::Prepare();
        app.emplace();
        sessionEnd.Listen(
            [this](int signal) { app->EndSession(framework::SessionEndSignals::Name(signal)); });
        app->Start({});
        DefaultsWin* const window = OpenFromChooser("vellumark.sam");
        if (window != nullptr) {
            window->lb()->setFocus();
        }
        return window;
    }
    // Selects the row of the key path ("Window\tMaximized") and presses the key in the list.
    static void KeyOnRow(DefaultsWin& window, const std::string& path, Qt::Key key) {
        DefaultsListBox& list = *window.lb();
        for (std::int64_t row = 0; row < list.ListCount(); ++row) {
            if (list.RowInfoAt(row)->KeyPath() == path) {
                list.SetListIndex(row);
                QTest::keyClick(list.View(), key);
                return;
            }
        }
        ADD_FAILURE() << "no row " << path;
    }
    // Opens the value's editor with Space and types the text, without ending the edit; the
    // editor, nullptr when none opened.
    static QLineEdit* TypeInto(DefaultsWin& window, const std::string& key, const QString& text) {
        KeyOnRow(window, key, Qt::Key_Space);
        QLineEdit* editor = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                editor = window.lb()->View()->findChild<QLineEdit*>();
                return editor != nullptr && editor->isVisible();
            },
            5000);
        if (!opened) {
            ADD_FAILURE() << "no editor on " << key;
            return nullptr;
        }
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }
    static bool Shortcut(DefaultsWin& window, QKeyCombination keys) {
        return framework::MenuLayer::Instance().HandleShortcut(QKeySequence(keys), &window);
    }
    // Lets the program's objects go once it has quit.
    void LetGo() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }

    TemporaryStoreRoot root;
    const fs::path file = root.UserPreferences() / "com.vellumark.Sample.plist";
    const fs::path settings = root.UserPreferences() / "com.vellumark.Vellumark.plist";
    ScopedShellWindows restored;
    framework::ScopedServices fake;
    QStringList boxes;
    QStringList questions;
    bool proceed = false;
    framework::SessionEndSignals sessionEnd;
    std::optional<App> app;
};

TEST_F(ProgramEndTest, ABooleanIsInTheFileAtOnceAndASignalEndsTheProgramAsQuitDoes) {
    DefaultsWin* const opened = StartAndOpenSample();
    ASSERT_NE(opened, nullptr);
    DefaultsWin& window = *opened;
    ASSERT_EQ(ValueIn(file, {"ShowToolbar"}), "true");
    KeyOnRow(window, "ShowToolbar", Qt::Key_Space);
    EXPECT_EQ(ValueIn(file, {"ShowToolbar"}), "false") << "no later save needed";
    window.lb()->SetExpanded(RowOf(*window.lb(), "Window"), true);
    KeyOnRow(window, "Window\tMaximized", Qt::Key_T);
    EXPECT_EQ(ValueIn(file, {"Window", "Maximized"}), "true");
    EXPECT_EQ(ValueIn(file, {"Window", "Frame"}), "{{120, 80}, {900, 640}}") << "its entry kept";

    // Logout while a text is typed into a cell: committed, written, and the program quits.
    ASSERT_NE(TypeInto(window, "Greeting", QStringLiteral("Typed before the logout")), nullptr);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->Quitting(); }, 5000));
    EXPECT_EQ(Front<DefaultsWin>(), nullptr);
    LetGo();
    EXPECT_EQ(ValueIn(file, {"Greeting"}), "Typed before the logout");
    EXPECT_EQ(ValueIn(file, {"ShowToolbar"}), "false");
    EXPECT_NE(Text(settings).find("com.vellumark.Sample"), std::string::npos)
        << "the recent domains were stored as at a quit";
    EXPECT_TRUE(questions.isEmpty());
}

// A signal that ends the session during a long operation (a paste of many entries, its undo)
// ends the program at the operation's next step, before it goes on, as Quit does; what the
// operation had written stays in the file.
TEST_F(ProgramEndTest, ASignalDuringAPasteOrItsUndoEndsTheProgramAtTheNextStep) {
    std::string xml = "<plist version=\"1.0\"><dict>";
    for (int i = 0; i < 300; ++i) {
        xml += "<key>pasted." + std::to_string(i) + "</key><string>v</string>";
    }
    xml += "</dict></plist>";
    const auto pasted = [this] { return ValueIn(file, {"pasted.299"}) == "v"; };
    struct Case {
        const char* name;
        bool undo;
    };
    const std::string sample = Text(file);
    for (const Case c : {Case{"paste", false}, Case{"undo of the paste", true}}) {
        SCOPED_TRACE(c.name);
        DefaultsWin* const opened = StartAndOpenSample();
        ASSERT_NE(opened, nullptr);
        DefaultsWin& window = *opened;
        framework::Clipboard::Put(xml);
        if (c.undo) {
            ASSERT_TRUE(Shortcut(window, Qt::CTRL | Qt::Key_V));
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.lb()->ListCount() > 300; }));
        }
        // The signal comes at the first step after the operation wrote the file.
        int steps = 0;
        int stepsAtSignal = 0;
        framework::SetOperationStepObserver([&] {
            ++steps;
            if (stepsAtSignal == 0 && pasted() != c.undo) {
                stepsAtSignal = steps;
                ASSERT_EQ(std::raise(SIGTERM), 0);
            }
        });
        ASSERT_TRUE(Shortcut(window, c.undo ? (Qt::CTRL | Qt::Key_Z) : (Qt::CTRL | Qt::Key_V)));
        ASSERT_TRUE(QTest::qWaitFor([this] { return app->Quitting(); }, 5000));
        framework::SetOperationStepObserver(nullptr);
        ASSERT_GT(stepsAtSignal, 0) << "the signal came during the operation";
        EXPECT_EQ(steps, stepsAtSignal) << "no step after the signal";
        EXPECT_EQ(Front<DefaultsWin>(), nullptr);
        LetGo();
        EXPECT_NE(pasted(), c.undo) << "what was written stays";
        EXPECT_TRUE(boxes.isEmpty()) << "the stop is no failure";
        EXPECT_EQ(ValueIn(file, {"ShowToolbar"}), "true");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << sample;
    }
}

TEST_F(ProgramEndTest, QuittingWithAChangeThatCannotBeWrittenAsksAndKeepsItUnlessTold) {
    for (const bool quitAnyway : {false, true}) {
        SCOPED_TRACE(quitAnyway ? "Quit Anyway" : "Don't Quit");
        const std::string sample = Text(file);
        const std::string typed = quitAnyway ? "Dropped" : "Kept in memory";
        DefaultsWin* const opened = StartAndOpenSample();
        ASSERT_NE(opened, nullptr);
        DefaultsWin& window = *opened;
        // Another program damages the file: from now on it cannot be written.
        const std::string damaged = "bplist00 damaged by another program";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        QLineEdit* const editor = TypeInto(window, "Greeting", QString::fromStdString(typed));
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        // The box shows once the edit has ended, on a later pass of the event loop.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.isEmpty(); }));
        EXPECT_EQ(boxes, QStringList{DefaultsWin::kSaveFailedMessage});

        proceed = quitAnyway;
        EXPECT_TRUE(Shortcut(window, Qt::CTRL | Qt::Key_Q));
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].toStdString(),
                  "The changes to “com.vellumark.Sample” could not be saved.");
        if (!quitAnyway) {
            // The window stays with the change; once the file is repaired, Sync writes it.
            ASSERT_EQ(Front<DefaultsWin>(), &window);
            EXPECT_FALSE(app->Quitting());
            std::ofstream(file, std::ios::binary | std::ios::trunc) << sample;
            EXPECT_TRUE(Shortcut(window, Qt::CTRL | Qt::Key_S));
            EXPECT_EQ(ValueIn(file, {"Greeting"}), typed);
            EXPECT_TRUE(Shortcut(window, Qt::CTRL | Qt::Key_Q));
            EXPECT_EQ(questions.size(), 1) << "nothing left to ask about";
        }
        EXPECT_TRUE(app->Quitting());
        EXPECT_EQ(Front<DefaultsWin>(), nullptr);
        LetGo();
        if (quitAnyway) {
            EXPECT_EQ(Text(file), damaged) << "a damaged file is never overwritten";
        } else {
            EXPECT_EQ(ValueIn(file, {"Greeting"}), typed);
        }
        boxes.clear();
        questions.clear();
    }
}

// Whether the bit of the signal is set in a mask line of /proc/PID/status ("SigCgt:", "SigIgn:").
bool InStatusMask(const std::string& status, const std::string& mask, int signal) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(mask)) {
            return (std::stoull(line.substr(mask.size()), nullptr, 16) >> (signal - 1) & 1) != 0;
        }
    }
    return false;
}

// The program itself, as the desktop starts it, ended by each signal: it quits as on Quit, so the
// settings hold what a quit stores (the recent domains, the window's geometry).
TEST(ProgramSignalTest, EachTerminationSignalEndsTheProgramAsQuitDoes) {
    for (const int signal : framework::SessionEndSignals::kSignals) {
        const QString name = framework::SessionEndSignals::Name(signal);
        SCOPED_TRACE(name.toStdString());
        const TemporaryStoreRoot root;
        CopySampleStore(root);
        const fs::path settings = root.UserPreferences() / "com.vellumark.Vellumark.plist";
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VM_PROGRAM),
                      {QString::fromStdString(
                          (root.UserPreferences() / "com.vellumark.Sample.plist").string())});
        ASSERT_TRUE(program.waitForStarted(10000));
        // Sent once the handler is there (the signal is held until the program's loop runs).
        const std::string status = "/proc/" + std::to_string(program.processId()) + "/status";
        const auto caught = [&] { return InStatusMask(Text(status), "SigCgt:", signal); };
        ASSERT_TRUE(QTest::qWaitFor(caught, 20000));
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const std::string stored = Text(settings);
        EXPECT_NE(stored.find("com.vellumark.Sample"), std::string::npos) << stored;
        EXPECT_NE(stored.find("DefaultsWin.Width"), std::string::npos) << stored;
    }
}

// Started as nohup starts it, with SIGHUP ignored: a hang-up leaves it running, and SIGTERM still
// ends it as Quit does.
TEST(ProgramSignalTest, AHangUpIgnoredAtTheStartLeavesTheProgramRunning) {
    const TemporaryStoreRoot root;
    CopySampleStore(root);
    QProcess program;
    program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    program.start(QStringLiteral(VM_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto pid = static_cast<pid_t>(program.processId());
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return InStatusMask(Text(status), "SigCgt:", SIGTERM); }, 20000));
    EXPECT_TRUE(InStatusMask(Text(status), "SigIgn:", SIGHUP));
    EXPECT_FALSE(InStatusMask(Text(status), "SigCgt:", SIGHUP));
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    // Were the hang-up handled, it would reach the program's loop before SIGTERM and end the
    // program in its name.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::string log = program.readAllStandardError().toStdString();
    EXPECT_NE(log.find("SIGTERM: quitting"), std::string::npos) << log;
    EXPECT_EQ(log.find("SIGHUP"), std::string::npos) << log;
}

} // namespace
