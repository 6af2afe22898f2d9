/*
 * Wraps a QTimer whose timeout is connected once, on the first switch to a running mode, and leads
 * through Fire to the action.
 */
#include "framework/ui/Timer.h"

#include "framework/ui/ExceptionGuard.h"

namespace framework {

Timer::Timer(std::function<void()> action) : action_(std::move(action)) {}

void Timer::Connect() {
    if (!connected_) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
        connected_ = true;
    }
}

void Timer::SetMode(Mode mode) {
    mode_ = mode;
    if (mode == Mode::Off) {
        timer_.stop();
        return;
    }
    Connect();
    timer_.setSingleShot(mode == Mode::Single);
    if (!timer_.isActive()) {
        timer_.start(period_);
    }
}

void Timer::SetPeriod(int milliseconds) {
    period_ = milliseconds < 0 ? 0 : milliseconds;
    if (timer_.isActive()) {
        timer_.start(period_);
    }
}

void Timer::Reset() {
    if (timer_.isActive()) {
        timer_.start(period_);
    }
}

void Timer::Fire() {
    if (mode_ == Mode::Single) {
        // Turned off before the action runs, so that the action can ask for another single run.
        mode_ = Mode::Off;
    }
    if (action_) {
        // A copy, so the action may call SetAction while it runs.
        const std::function<void()> action = action_;
        Guard(action);
    }
}

} // namespace framework
