#pragma once
// What the process information answers on Linux: the kernel (uname), the host, memory,
// processors and uptime.

#include <cstdint>
#include <string>
#include <string_view>

namespace objc {

// The operating system's version as "operatingSystemVersion" answers it (three signed 64-bit
// integers, in this order).
struct OperatingSystemVersion {
    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;
};

// The numbers at the front of a release text, separated by dots: "6.1.0-18-amd64" gives 6.1.0,
// "6" gives 6.0.0; a missing or unreadable number is 0 ("x.y" gives 0.0.0). A number too long
// to hold reads as the largest 32-bit number.
OperatingSystemVersion ParseOperatingSystemVersion(std::string_view release);

namespace system_info {

std::string KernelName();    // "Linux"
std::string KernelRelease(); // "6.1.0-18-amd64"
std::string KernelVersion(); // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
std::string HostName();
std::string ProcessName(); // the program's file name
std::int64_t ProcessIdentifier();
std::uint64_t PhysicalMemory(); // bytes
std::uint64_t ProcessorCount();
std::uint64_t ActiveProcessorCount();
double SystemUptime(); // seconds since the machine started

} // namespace system_info

} // namespace objc
