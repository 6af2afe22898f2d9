#include "framework/ui/SessionEndSignals.h"

#include "framework/System.h"
#include "framework/ui/ExceptionGuard.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace framework {

namespace {

// The socket end the handler writes to; -1 while no instance listens. A lock-free atomic, so the
// handler may read it.
std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// Set by the handler, cleared as the event loop reads what it wrote.
std::atomic<bool> gWaiting{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Runs in the signal's context: only async-signal-safe calls, errno left as it was.
extern "C" void OnSessionEndSignal(int signal) {
    const int saved = errno;
    const int socket = gWriteEnd.load(std::memory_order_relaxed);
    if (socket >= 0) {
        // Set before the write: the loop, reading after it clears the flag, finds the byte.
        gWaiting.store(true);
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(socket, &byte, 1);
    }
    errno = saved;
}

} // namespace

SessionEndSignals::SessionEndSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, mSockets.data()) !=
        0) {
        System::DebugLog(std::string("Termination signals keep their default action: ") +
                         std::strerror(errno));
        mSockets = {-1, -1};
        return;
    }
    gWriteEnd.store(mSockets[1]);
    struct sigaction action {};
    action.sa_handler = OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the program notices the signal in its event loop.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &mPrevious[i]);
        // A signal ignored by whoever started the program (nohup, a service manager) stays so.
        if (mPrevious[i].sa_handler != SIG_IGN) {
            ::sigaction(kSignals[i], &action, nullptr);
        }
    }
    mInstalled = true;
}

SessionEndSignals::~SessionEndSignals() {
    if (mInstalled) {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &mPrevious[i], nullptr);
        }
    }
    if (mNotifier) {
        // Nothing reaches this object any more; the notifier goes with the next pass of the loop
        // or with the application object.
        mNotifier->setEnabled(false);
        mNotifier->disconnect();
        mNotifier->deleteLater();
    }
    gWriteEnd.store(-1);
    gWaiting.store(false);
    for (const int socket : mSockets) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

void SessionEndSignals::Listen(std::function<void(int signal)> handler) {
    mHandler = std::move(handler);
    if (!mInstalled || mNotifier) {
        return;
    }
    mNotifier =
        new QSocketNotifier(mSockets[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(mNotifier, &QSocketNotifier::activated, mNotifier,
                     [this] { Guard([this] { ReadPending(); }); });
}

void SessionEndSignals::ReadPending() {
    std::array<unsigned char, 16> received{};
    ssize_t count = 0;
    // Cleared first: a signal that comes while the handler runs is read on the next pass.
    gWaiting.store(false);
    while ((count = ::read(mSockets[0], received.data(), received.size())) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (mHandler) {
                mHandler(received[static_cast<std::size_t>(i)]);
            }
        }
    }
}

bool SessionEndSignals::Waiting() {
    return gWaiting.load();
}

QString SessionEndSignals::Name(int signal) {
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace framework
