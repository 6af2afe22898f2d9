/*
 * Answers questions about the machine and the process by asking the kernel and C library anew on
 * each call, keeping nothing in between. The version parser stands apart: it works only on the
 * text passed to it, taking digits off the front with ReadNumber.
 */
#include "platform/objc/SystemInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <limits>

#include <sys/utsname.h>
#include <unistd.h>

namespace objc {

namespace {

constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();

// Reads the digits at the front of text (saturating) and moves past them; nothing when there are
// none.
bool ReadNumber(std::string_view& text, std::int64_t& number) {
    std::size_t length = 0;
    number = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        // Capping at each step keeps the product far inside 64 bits however many digits follow.
        number = std::min(number * 10 + (text[length] - '0'), kLargestNumber);
        ++length;
    }
    text.remove_prefix(length);
    return length > 0;
}

utsname Uname() {
    utsname names{};
    uname(&names);
    return names;
}

} // namespace

OperatingSystemVersion ParseOperatingSystemVersion(std::string_view release) {
    OperatingSystemVersion version;
    std::int64_t* const fields[] = {&version.majorVersion, &version.minorVersion,
                                    &version.patchVersion};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // The number is stored before the dot is looked for, so "6.1.0-18" keeps its 0 although
        // the "-" ends the loop.
        if (!ReadNumber(release, *fields[i]) || release.empty() || release.front() != '.') {
            break;
        }
        release.remove_prefix(1);
    }
    return version;
}

namespace system_info {

std::string KernelName() {
    return Uname().sysname;
}

std::string KernelRelease() {
    return Uname().release;
}

std::string KernelVersion() {
    return Uname().version;
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, so a name cut short is still terminated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return Uname().nodename;
    }
    return name;
}

std::string ProcessName() {
    return program_invocation_short_name;
}

std::int64_t ProcessIdentifier() {
    return getpid();
}

std::uint64_t PhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

std::uint64_t ProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_CONF);
    // A failed query gives -1, answered as one processor so that callers can divide by the count.
    return count > 0 ? std::uint64_t(count) : 1;
}

std::uint64_t ActiveProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? std::uint64_t(count) : 1;
}

double SystemUptime() {
    timespec now{};
    // CLOCK_BOOTTIME also counts time spent suspended, which CLOCK_MONOTONIC leaves out on Linux.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace system_info

} // namespace objc
