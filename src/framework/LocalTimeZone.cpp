#include "framework/LocalTimeZone.h"

#include <algorithm>
#include <ctime>

namespace framework {

namespace {

// The C library's broken-down time holds the year in an int: stay well inside that.
constexpr int64_t kLimit = int64_t{1} << 55;
constexpr int64_t kDay = 86400;

// The open batches of this thread, and whether the zone was read since the first one opened.
thread_local int tBatches = 0;
thread_local bool tZoneRead = false;

} // namespace

LocalTimeZone::Batch::Batch() {
    ++tBatches;
}

LocalTimeZone::Batch::~Batch() {
    if (--tBatches == 0) {
        tZoneRead = false;
    }
}

int64_t LocalTimeZone::OffsetAt(int64_t unixSeconds) {
    if (!tZoneRead) {
        tzset();
        tZoneRead = tBatches > 0;
    }
    const time_t t = static_cast<time_t>(std::clamp(unixSeconds, -kLimit, kLimit));
    std::tm parts{};
    if (localtime_r(&t, &parts) == nullptr) {
        return 0;
    }
    return parts.tm_gmtoff;
}

int64_t LocalTimeZone::MomentOfLocalTime(int64_t localSeconds) {
    localSeconds = std::clamp(localSeconds, -kLimit, kLimit);
    // Zones change their offset at most once within a couple of days, and no offset exceeds a
    // day, so the offsets a day before and a day after are the only candidates.
    const int64_t before = OffsetAt(localSeconds - kDay);
    const int64_t after = OffsetAt(localSeconds + kDay);
    const auto fits = [&](int64_t offset) { return OffsetAt(localSeconds - offset) == offset; };
    const bool beforeFits = fits(before);
    const bool afterFits = fits(after);
    if (beforeFits && afterFits) {
        return localSeconds - std::max(before, after); // the earlier of two occurrences
    }
    if (afterFits) {
        return localSeconds - after;
    }
    return localSeconds - before;
}

} // namespace framework
