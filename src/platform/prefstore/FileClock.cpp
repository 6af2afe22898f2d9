#include "platform/prefstore/FileClock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace prefstore {

namespace {

// The magic numbers (32 bits wide) of the file systems that keep their files on this machine and
// stamp them by its clock. Any other, a network's or one in user space, is never trusted by its
// times.
constexpr std::array<std::uint32_t, 16> kStampedHere = {
    EXT4_SUPER_MAGIC, // ext2, ext3 and ext4
    XFS_SUPER_MAGIC,
    BTRFS_SUPER_MAGIC,
    TMPFS_MAGIC,
    RAMFS_MAGIC,
    F2FS_SUPER_MAGIC,
    OVERLAYFS_SUPER_MAGIC,
    MSDOS_SUPER_MAGIC, // FAT
    0x2011BAB0,        // exFAT
    0x7366746E,        // NTFS (ntfs3)
    0x482B,            // HFS+
    0x3153464A,        // JFS
    REISERFS_SUPER_MAGIC,
    NILFS_SUPER_MAGIC,
    0x2FC12FC1, // ZFS
    0xCA451A4E, // bcachefs
};

class SystemClock final : public FileClock {};

const SystemClock gSystemClock;
std::atomic<const FileClock*> gClock{&gSystemClock};

} // namespace

std::int64_t FileClock::Now() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void FileClock::Show(struct stat&) const {}

bool FileClock::StampsByThisClock(int fd) const {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) {
        return false;
    }
    const auto type = static_cast<std::uint32_t>(info.f_type);
    return std::find(kStampedHere.begin(), kStampedHere.end(), type) != kStampedHere.end();
}

const FileClock& FileClock::Current() {
    return *gClock.load();
}

void FileClock::Use(const FileClock* clock) {
    gClock.store(clock != nullptr ? clock : &gSystemClock);
}

} // namespace prefstore
