#pragma once
// What tells one state of a file from another without reading it, and when that can be trusted.

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

namespace prefstore {

// Which file it is (device and inode), its size, when its contents and its status last changed,
// and a hash of its bytes.
//
// The status alone tells nothing while a change could keep it: a file system stamps a change with
// the time truncated to its step (whole seconds on ext3, ext4 with small inodes and HFS+, two on
// FAT), a file rewritten in place keeps its inode and may keep its size, and a replacement file
// may get the inode number of the file it replaced. Only from one step after the last change on,
// held against this machine's clock, does every later change show in the times.
struct FileSignature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    // A hash of the bytes the file held with this status (HashOf).
    std::uint64_t content = 0;
    // Whether those bytes were seen at a moment from which the times tell every change (TellsFrom):
    // then, while the clock stays past it, a file that keeps this status holds them.
    bool settled = false;

    // Whether the status is the same (content and settled aside).
    bool SameStatus(const FileSignature& other) const;

    // The moment, in nanoseconds since the epoch, from which no change of the file can keep this
    // status: a step of its file system's times after the later of them, and a margin for the
    // clock that stamps files, which may lag the one read by a tick. None (INT64_MAX) where the
    // times come from another machine's clock.
    std::int64_t TellsFrom(bool stampedByThisClock) const;

    // The signature of a file's status (content and settled are left to the caller).
    static FileSignature Of(const struct stat& info);
    static std::uint64_t HashOf(const void* bytes, std::size_t length);
};

} // namespace prefstore
