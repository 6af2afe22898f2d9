#pragma once
// The local time zone's rules (the TZ environment variable, else the system's zone), applied for
// any moment from year 1 to far beyond 9999: the offset from GMT in force at a moment, daylight
// saving time included, and the moment that a local wall-clock time names.
//
// TZ is re-read on every call, so a test that changes it sees the new zone at once; within a Batch
// it is read once.

#include <cstdint>

namespace framework {

class LocalTimeZone {
public:
    // Seconds east of GMT in force at the moment (seconds since 1970-01-01 00:00:00 GMT).
    static int64_t OffsetAt(int64_t unixSeconds);

    // The moment whose local wall-clock time is localSeconds (a count of seconds since
    // 1970-01-01 00:00:00 in local time). A time that occurs twice (when the clocks go back)
    // names the first occurrence; a time that does not occur (when the clocks go forward) is
    // read with the offset in force before the change, so 02:30 in a gap becomes 03:30.
    static int64_t MomentOfLocalTime(int64_t localSeconds);

    // While one lives (on this thread), the zone is read at the first call only: a walk that
    // converts many dates, such as the rows of a list, looks at TZ and the zone's file once
    // instead of once per date.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};

} // namespace framework
