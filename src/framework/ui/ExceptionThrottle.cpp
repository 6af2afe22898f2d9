/*
 * Tells a new failure from a repeat by comparing it with the last one recorded, by identity and by
 * time.
 */
#include "framework/ui/ExceptionThrottle.h"

namespace framework {

ExceptionThrottle::ExceptionThrottle(Clock clock, std::chrono::milliseconds quietPeriod)
    : clock_(std::move(clock)), quietPeriod_(quietPeriod) {}

bool ExceptionThrottle::ShouldShow(const std::string& identity) {
    const auto now = clock_();
    const bool repeat = hasLast_ && identity == lastIdentity_ && now - lastSeen_ < quietPeriod_;
    const bool show = !showing_ && !repeat;
    // A suppressed repeat also renews lastSeen_: the same failure at 0, 2000 and 4000 ms is shown
    // once under a 3000 ms period.
    if (show || identity == lastIdentity_) {
        lastIdentity_ = identity;
        lastSeen_ = now;
        hasLast_ = true;
    }
    return show;
}

void ExceptionThrottle::EndShowing() {
    showing_ = false;
    lastSeen_ = clock_();
}

void ExceptionThrottle::Reset() {
    lastIdentity_.clear();
    hasLast_ = false;
    showing_ = false;
}

} // namespace framework
