#pragma once
// Every entry from Qt into the program's code (menu action, enabling pass, timer, widget event
// handler, callback) runs inside Guard, so an exception never unwinds through a Qt frame. An
// exception that nothing else handled goes to the application's Event_UnhandledException.
//
//     void HexView::keyPressEvent(QKeyEvent* e) {
//         framework::Guard([&] { HandleKey(e); });
//     }
//     connect(button, &QPushButton::clicked, this, framework::Guarded([this] { Save(); }));

#include "framework/RuntimeException.h"
#include "framework/ui/ExceptionThrottle.h"

#include <exception>
#include <functional>
#include <utility>

namespace framework {

// Runs fn; answers false when it failed (the failure has been reported).
bool Guard(const std::function<void()>& fn) noexcept;

// How many guarded calls are running on this thread: 0 outside the program's handlers, 1 inside
// a handler that Qt called, more inside an event loop that a handler runs (a modal dialog's, say),
// where the handler that started the loop may still be using what it was working on.
int GuardDepth() noexcept;

// Runs fn and answers its result, or fallback when it failed (the failure has been reported).
template <class R, class F> R GuardOr(R fallback, F&& fn) noexcept {
    R result = fallback;
    Guard([&] { result = std::forward<F>(fn)(); });
    return result;
}

// Wraps a callable for a Qt connection so that it runs inside the guard.
template <class F> auto Guarded(F fn) {
    return [fn = std::move(fn)](auto&&... args) {
        Guard([&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

// Hands a caught exception to the application as an unhandled one.
void ReportUnhandledException(std::exception_ptr error) noexcept;

// The one throttle of the process (tests reset it between cases).
ExceptionThrottle& UnhandledExceptionThrottle();

} // namespace framework
