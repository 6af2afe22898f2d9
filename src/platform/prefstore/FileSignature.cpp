#include "platform/prefstore/FileSignature.h"

#include "platform/plist/ByteHash.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace prefstore {

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// The seconds beyond which a moment in nanoseconds and the steps after it do not fit.
constexpr std::int64_t kLastSecond = kNever / kSecond - 3;
// Above the tick of the coarse clock that file systems stamp by (10 ms at the slowest).
constexpr std::int64_t kStampingMargin = 50'000'000;

// The longest step of a file system's times that can have given these nanoseconds. Every file
// system's step divides a second or is whole seconds, so it divides the nanoseconds as well; whole
// seconds may step by two (FAT).
std::int64_t LongestStep(std::int64_t nanoseconds) {
    return nanoseconds == 0 ? 2 * kSecond : std::gcd(nanoseconds, kSecond);
}

// The moment of the step after a time; never for a time too far ahead to count in.
std::int64_t NextStep(std::int64_t seconds, std::int64_t nanoseconds) {
    if (seconds > kLastSecond) {
        return kNever;
    }
    return std::max(seconds, -kLastSecond) * kSecond + nanoseconds + LongestStep(nanoseconds);
}

} // namespace

bool FileSignature::SameStatus(const FileSignature& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified_seconds == other.modified_seconds &&
           modified_nanoseconds == other.modified_nanoseconds &&
           changed_seconds == other.changed_seconds &&
           changed_nanoseconds == other.changed_nanoseconds;
}

std::int64_t FileSignature::TellsFrom(bool stampedByThisClock) const {
    if (!stampedByThisClock) {
        return kNever;
    }
    // Each time by its own step: FAT steps its modification times by two seconds and its change
    // times by ten milliseconds.
    const std::int64_t stepped = std::max(NextStep(modified_seconds, modified_nanoseconds),
                                          NextStep(changed_seconds, changed_nanoseconds));
    return stepped == kNever ? kNever : stepped + kStampingMargin;
}

FileSignature FileSignature::Of(const struct stat& info) {
    FileSignature signature;
    signature.device = info.st_dev;
    signature.inode = info.st_ino;
    signature.size = info.st_size;
    signature.modified_seconds = info.st_mtim.tv_sec;
    signature.modified_nanoseconds = info.st_mtim.tv_nsec;
    signature.changed_seconds = info.st_ctim.tv_sec;
    signature.changed_nanoseconds = info.st_ctim.tv_nsec;
    return signature;
}

std::uint64_t FileSignature::HashOf(const void* bytes, std::size_t length) {
    return plist::hashBytes(std::string_view(static_cast<const char*>(bytes), length));
}

} // namespace prefstore
