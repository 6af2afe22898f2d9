#pragma once
// SIGTERM, SIGINT and SIGHUP (logout and shutdown, Ctrl+C in a terminal, the terminal closed) end
// the program through its quit sequence instead of killing it with its changes in memory. The
// handlers only write the signal's number into a socket; the event loop reads it and calls the
// program's handler, where anything may be done.
//
//     framework::SessionEndSignals sessionEnd;   // first in main(): from here a signal is held
//     ...
//     sessionEnd.Listen([&app](int signal) { app.EndSession(SessionEndSignals::Name(signal)); });
//
// A signal that the program was started with ignored (nohup, a service manager) stays ignored.
// One instance at a time; the previous handlers come back when it goes.

#include <QPointer>
#include <QSocketNotifier>
#include <QString>

#include <array>
#include <csignal>
#include <functional>

namespace framework {

class SessionEndSignals {
public:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

    // Installs the handlers. Where the socket cannot be made, the signals keep their default
    // action (a line in the system log says so).
    SessionEndSignals();
    ~SessionEndSignals();
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

    // From the next pass of the event loop on, each signal received, also one received before
    // this call, runs handler inside the guard. Needs the application object of Qt; listening
    // ends with it.
    void Listen(std::function<void(int signal)> handler);

    // "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for others.
    static QString Name(int signal);
    // Whether a signal came that the event loop has not handed to the handler yet (long
    // operations stop for it: OperationStep).
    static bool Waiting();

private:
    void ReadPending();

    std::array<int, 2> mSockets{-1, -1};
    std::array<struct sigaction, kSignals.size()> mPrevious{};
    bool mInstalled = false;
    std::function<void(int)> mHandler;
    // A child of the application object, which may go first.
    QPointer<QSocketNotifier> mNotifier;
};

} // namespace framework
