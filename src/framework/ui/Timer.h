#pragma once
// The framework's timer: a member QTimer with an action that runs inside the guard. Mode Single
// fires once and then turns itself off; a period of 0 fires on the next pass of the event loop.
// To restart a pending request: SetMode(Off), Reset(), SetPeriod(p), SetMode(Single).

#include <QTimer>

#include <functional>

namespace framework {

class Timer {
public:
    enum class Mode { Off = 0, Single = 1, Multiple = 2 };

    Timer() = default;
    explicit Timer(std::function<void()> action);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetAction(std::function<void()> action) { action_ = std::move(action); }
    Mode RunMode() const { return mode_; }
    // Off cancels a pending run; Single or Multiple starts counting unless a run is pending.
    void SetMode(Mode mode);
    int Period() const { return period_; }
    // Milliseconds; a pending run starts counting again with the new period.
    void SetPeriod(int milliseconds);
    // Starts the count of a pending run again.
    void Reset();
    bool Pending() const { return timer_.isActive(); }

private:
    void Fire();
    void Connect();

    QTimer timer_;
    std::function<void()> action_;
    Mode mode_ = Mode::Off;
    int period_ = 1000;
    bool connected_ = false;
};

} // namespace framework
