/*
 * Works out the system version once per process as a packed integer. The process information is
 * asked first and Gestalt second; the packed result stays in one shared SystemVersion, which the
 * test setter also writes to.
 */
#include "bridge/Carbon.h"

#include "bridge/NSProcessInfo.h"
#include "platform/objc/Gestalt.h"

#include <algorithm>

namespace Carbon {

namespace {

// A missing process information counts as a version nobody knows, so Gestalt answers instead.
objc::OperatingSystemVersion ProcessInfoVersion() {
    const auto info = Cocoa::NSProcessInfo::ProcessInfo();
    return info ? info->OperatingSystemVersion() : objc::OperatingSystemVersion{};
}

std::int64_t GestaltNumber(std::uint32_t selector) {
    // Starts at 0, so a query that writes nothing counts as 0.
    SInt32 number = 0;
    Gestalt(selector, &number);
    return number;
}

SystemVersion& ProcessSystemVersion() {
    static SystemVersion version(&ProcessInfoVersion, &GestaltNumber);
    return version;
}

} // namespace

SystemVersion::SystemVersion(ProcessInfoVersion processInfoVersion, GestaltNumber gestaltNumber)
    : mProcessInfoVersion(std::move(processInfoVersion)), mGestaltNumber(std::move(gestaltNumber)) {
}

std::int64_t SystemVersion::AsInt() {
    // 0 stands for "not known yet", so a result of 0 leads to a new query at the next call.
    if (mKept != 0) {
        return mKept;
    }
    objc::OperatingSystemVersion version = mProcessInfoVersion();
    // Gestalt replaces all three numbers, so the two sources are never mixed.
    if (version.majorVersion <= 0) {
        version = {mGestaltNumber(gestaltSystemVersionMajor),
                   mGestaltNumber(gestaltSystemVersionMinor),
                   mGestaltNumber(gestaltSystemVersionBugFix)};
    }
    mKept = PackSystemVersion(version);
    return mKept;
}

std::int64_t PackSystemVersion(const objc::OperatingSystemVersion& version) {
    // A major number large enough to overflow the packing is no real system's.
    const std::int64_t major = std::clamp<std::int64_t>(version.majorVersion, 0, 999999999);
    const std::int64_t minor = std::clamp<std::int64_t>(version.minorVersion, 0, 99);
    const std::int64_t patch = std::clamp<std::int64_t>(version.patchVersion, 0, 99);
    // 10.9.5 gives 100000 + 900 + 5 = 100905.
    return major * 10000 + minor * 100 + patch;
}

std::int64_t SystemVersionAsInt() {
    return ProcessSystemVersion().AsInt();
}

bool IsYosemite() {
    // 100999 is 10.9 with the highest patch the packing allows; 10.10.0 packs to 101000.
    return SystemVersionAsInt() > 100999;
}

void SetSystemVersionForTesting(std::int64_t version) {
    ProcessSystemVersion().Keep(version);
}

} // namespace Carbon
