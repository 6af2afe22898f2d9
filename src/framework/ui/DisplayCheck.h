#pragma once
// Whether the program has a display to show its windows on, settled before Qt starts: without
// one, Qt ends the process with an abort and a page of advice about platform plugins. The program
// says so in one line and exits with status 1 instead.

#include <optional>
#include <string>
#include <string_view>

namespace framework {

// The line to print when the Qt platform asked for (QT_QPA_PLATFORM, "" for Qt's choice) needs a
// display that the environment does not name (DISPLAY for X11, WAYLAND_DISPLAY for Wayland);
// nothing when there may be one, or the platform needs none (offscreen, vnc, ...).
std::optional<std::string> NoDisplayMessage(std::string_view platform, std::string_view display,
                                            std::string_view waylandDisplay);
// The same, from the environment.
std::optional<std::string> NoDisplayMessage();

// Held while the QApplication is made: Qt's messages are held back, and when Qt cannot start its
// platform (a display that is named but cannot be reached), the program prints one line and exits
// with status 1. Afterwards the messages held back go on as usual.
class DisplayStartGuard {
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
};

} // namespace framework
