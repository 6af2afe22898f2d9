#pragma once
// The services that reach outside the program: beep, visual bell, system log, message box,
// open-a-URL, the open-file dialog and running a program. Each goes through one replaceable table
// so tests can observe them (count beeps, read log lines, answer dialogs) without a screen or a
// speaker.
//
//     framework::ScopedServices fake;          // restores the previous table when it goes
//     int beeps = 0;
//     fake->beep = [&] { ++beeps; };

#include "framework/ui/ShellTypes.h"

#include <QtCore/qnamespace.h>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace framework {

// A window that shows a refusal's reason itself (in a strip of its own) instead of the tool tip
// that the visual bell shows over other windows.
class VisualBellWindow {
public:
    virtual void ShowRefusal(const QString& reason) = 0;

protected:
    ~VisualBellWindow() = default;
};

// A question whose default answer changes nothing (it is also the answer of Escape and of closing
// the box), and whose other answer goes on with what the user asked for at a cost the text names.
struct Question {
    // What happened, one sentence.
    QString text;
    // Why, and what each answer does.
    QString details;
    // The default answer, "Don't Quit" say.
    QString keep;
    // The answer that goes on, "Quit Anyway" say.
    QString proceed;
};

struct ServiceTable {
    std::function<void()> beep;
    // Shows why a request was refused where the user is looking, for a few seconds: the beep is
    // silent on many desktops. The real one asks the active window (see VisualBellWindow).
    std::function<void(const QString&)> visualBell;
    // One plain line per message; the real one is System::DebugLog, so its sink sees these too.
    std::function<void(const QString&)> systemLog;
    // A modal message with an OK button over the window it speaks of (nullptr: the active or
    // front window); returns once the user has dismissed it.
    std::function<void(const QString& text, QWidget* over)> messageBox;
    // Asks the question modally over the window it speaks of (nullptr as for messageBox); true
    // when the user chose to proceed.
    std::function<bool(const Question& question, QWidget* over)> ask;
    std::function<bool(const QUrl&)> openUrl;
    // Answers the chosen paths; empty when the user cancelled.
    std::function<QStringList(const OpenFileRequest&)> openFileDialog;
    // Runs program with args exactly as given (never through a shell).
    std::function<ShellResult(const QString& program, const QStringList& args,
                              const ShellOptions& options)>
        runProgram;
    // The modifier keys held down at this moment (not those recorded with an event).
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;
};

class Services {
public:
    static void Beep();
    // A refused request: the beep, and the reason shown by the visual bell.
    static void Refuse(const QString& reason);
    static void SystemLog(const QString& line);
    // over: the window the message speaks of; the box stands over it. Once the session ends
    // (Application::EndSession) nothing waits for an answer: a message goes to the system log and
    // a question is answered with its proceed answer (logged too). While messages are held
    // (HeldMessages), MessageBox returns at once and the box shows later.
    static void MessageBox(const QString& text, QWidget* over = nullptr);
    static bool Ask(const Question& question, QWidget* over = nullptr);
    static bool OpenUrl(const QUrl& url);
    static QStringList OpenFileDialog(const OpenFileRequest& request);
    static ShellResult RunProgram(const QString& program, const QStringList& args,
                                  const ShellOptions& options = {});
    static Qt::KeyboardModifiers KeyboardModifiers();

    // The live table; ScopedServices is the way to change it.
    static ServiceTable& Table();
    // The real implementations.
    static ServiceTable Defaults();
};

// While one lives, the modifier keys are read from the window system once, on the first question,
// and every question after has that answer: one step of work that opens thousands of rows asks
// once, not once a row (a round trip each).
class SteadyModifiers {
public:
    SteadyModifiers();
    ~SteadyModifiers();
    SteadyModifiers(const SteadyModifiers&) = delete;
    SteadyModifiers& operator=(const SteadyModifiers&) = delete;
};

// While one lives, a message box asked for waits: the boxes are shown in the order asked on a pass
// of the event loop after the last one has gone. Work that must end before anything else runs
// holds them: a box's event loop would run timers and queued keys in its middle (a list's cell
// editor closed and freed while the list still commits it). A question is asked at once, as its
// answer is needed.
class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // Shows the waiting boxes now, unless something holds them: for the end of the program,
    // whose event loop takes no further pass.
    static void ShowWaiting();
};

// Replaces entries of the live table for its lifetime and restores the whole table afterwards;
// boxes still held back then are dropped with it (nobody asked through its table is left).
class ScopedServices {
public:
    ScopedServices();
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

    ServiceTable* operator->() { return &Services::Table(); }

private:
    ServiceTable saved_;
};

} // namespace framework
