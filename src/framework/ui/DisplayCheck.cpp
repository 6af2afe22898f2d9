/*
 * Decides from environment variables alone whether Qt could open a window, and catches the failure
 * that shows only once Qt tries. The variables tell that a display is named, not that it answers,
 * so the guard covers the second case: its handler queues messages in a shared list and ends the
 * process on a fatal one. The guard's destructor replays the queue through the handler that was
 * installed before.
 */
#include "framework/ui/DisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace framework {

namespace {

constexpr char kAdvice[] =
    ". Run it in a desktop session; to look at its windows without one, see \"screenshots\" in "
    "the README.";

// An unset variable and one set to nothing both come back empty, so the checks treat them alike.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Whether one platform name of the list can run with what the environment names.
bool CanRun(std::string_view platform, std::string_view display, std::string_view wayland) {
    if (platform.starts_with("xcb")) {
        return !display.empty();
    }
    if (platform.starts_with("wayland")) {
        return !wayland.empty();
    }
    return true; // offscreen, minimal, vnc, eglfs, linuxfb: no display server needed
}

// The context's texts are literals and static names of Qt's, which outlive the guard.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

QtMessageHandler gPrevious = nullptr;

std::vector<HeldMessage>& Held() {
    static std::vector<HeldMessage> held;
    return held;
}

// Qt aborts once a handler returns from a fatal message, so this one must end the process itself.
// _Exit runs no destructors or exit handlers while Qt is half started; it need not flush streams
// either, hence the fflush.
void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string display = Environment("DISPLAY");
        const std::string line = "vellumark: Qt cannot show windows: the display " +
                                 (display.empty() ? Environment("WAYLAND_DISPLAY") : display) +
                                 " cannot be reached" + kAdvice;
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    Held().push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

std::optional<std::string> NoDisplayMessage(std::string_view platform, std::string_view display,
                                            std::string_view waylandDisplay) {
    if (platform.empty()) {
        if (!display.empty() || !waylandDisplay.empty()) {
            return std::nullopt;
        }
        return std::string("vellumark: no display to show windows on (neither DISPLAY nor "
                           "WAYLAND_DISPLAY is set)") +
               kAdvice;
    }
    // One usable name in the list is enough. For "wayland;xcb" with only DISPLAY set, the first
    // pass takes the 7 characters of "wayland" and fails, start becomes 8, and "xcb" passes, so
    // there is no message.
    for (std::size_t start = 0; start <= platform.size();) {
        const std::size_t end = std::min(platform.find(';', start), platform.size());
        if (CanRun(platform.substr(start, end - start), display, waylandDisplay)) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return "vellumark: no display to show windows on (QT_QPA_PLATFORM is " + std::string(platform) +
           " but " + (platform.starts_with("wayland") ? "WAYLAND_DISPLAY" : "DISPLAY") +
           " is not set)" + kAdvice;
}

std::optional<std::string> NoDisplayMessage() {
    return NoDisplayMessage(Environment("QT_QPA_PLATFORM"), Environment("DISPLAY"),
                            Environment("WAYLAND_DISPLAY"));
}

DisplayStartGuard::DisplayStartGuard() {
    Held().clear();
    gPrevious = qInstallMessageHandler(HoldOrExit);
}

DisplayStartGuard::~DisplayStartGuard() {
    // Restored before the replay, since qt_message_output calls the installed handler: with
    // HoldOrExit still in place the messages would be queued again.
    qInstallMessageHandler(gPrevious);
    const std::vector<HeldMessage> held = std::exchange(Held(), {});
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace framework
