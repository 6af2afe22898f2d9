#pragma once
// The running system's version as one integer, major × 10000 + minor × 100 + patch, so that a
// version test is one comparison (11.0 and later: 110000 or more). On Linux it is the kernel's
// release: 6.1.0 gives 60100.

#include "platform/objc/SystemInfo.h"

#include <cstdint>
#include <functional>

namespace Carbon {

// From the process information's operating-system version, or Gestalt's when that has no major
// number; 0 when neither knows (asked again next time). Any other answer is kept for the process.
std::int64_t SystemVersionAsInt();
// 10.10 (Yosemite) or later.
bool IsYosemite();

// Minor and patch are clamped to 0..99 first, so that 5.15.167 cannot read as 5.16.67.
std::int64_t PackSystemVersion(const objc::OperatingSystemVersion& version);

// Makes SystemVersionAsInt answer version (tests of what depends on it); 0 asks the system again.
void SetSystemVersionForTesting(std::int64_t version);

// The version integer worked out once from two sources: the process information's version
// (all zero when it has none) and the Gestalt query for 'sys1', 'sys2' and 'sys3'.
class SystemVersion {
public:
    using ProcessInfoVersion = std::function<objc::OperatingSystemVersion()>;
    using GestaltNumber = std::function<std::int64_t(std::uint32_t selector)>;

    SystemVersion(ProcessInfoVersion processInfoVersion, GestaltNumber gestaltNumber);

    std::int64_t AsInt();
    void Keep(std::int64_t version) { mKept = version; }

private:
    ProcessInfoVersion mProcessInfoVersion;
    GestaltNumber mGestaltNumber;
    std::int64_t mKept = 0;
};

} // namespace Carbon
