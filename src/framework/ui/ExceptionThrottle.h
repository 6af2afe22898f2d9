#pragma once
// Decides whether an unhandled failure is shown to the user or only logged. A fault that repeats
// on every keystroke or timer tick would otherwise stack one message box on the next: at most one
// message is up at a time, and the same failure again within a short quiet period after the last
// one (or after its message was dismissed) is logged instead of shown.

#include <chrono>
#include <functional>
#include <string>

namespace framework {

class ExceptionThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kQuietPeriod{3000};

    explicit ExceptionThrottle(Clock clock = &std::chrono::steady_clock::now,
                               std::chrono::milliseconds quietPeriod = kQuietPeriod);

    // Records the failure and answers whether it should be shown now. identity says which
    // failures count as the same (kind and message).
    bool ShouldShow(const std::string& identity);
    // Brackets the time a message is up.
    void BeginShowing() { showing_ = true; }
    void EndShowing();
    bool Showing() const { return showing_; }
    void Reset();

private:
    Clock clock_;
    std::chrono::milliseconds quietPeriod_;
    std::string lastIdentity_;
    std::chrono::steady_clock::time_point lastSeen_{};
    bool hasLast_ = false;
    bool showing_ = false;
};

} // namespace framework
