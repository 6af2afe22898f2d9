#pragma once
// The clock that a file's times are held against, and what a file system shows of a file's status:
// the system's, unless a test puts its own in place to stand for any file system at any moment,
// without waiting.

#include <cstdint>
#include <sys/stat.h>

namespace prefstore {

class FileClock {
public:
    virtual ~FileClock() = default;

    // Now, in nanoseconds since the epoch, on the clock that stamps the files of this machine's own
    // file systems.
    virtual std::int64_t Now() const;
    // Makes the status that fstat gave into what the file system shows; the system's leaves it.
    virtual void Show(struct stat& info) const;
    // Whether the open file's file system stamps its files by this machine's clock, so that their
    // times can be held against Now: a file system known to keep its files on this machine. A
    // network file system's server has a clock of its own, and a file system in user space may
    // give a status from a cache.
    virtual bool StampsByThisClock(int fd) const;

    // The clock in use.
    static const FileClock& Current();
    // Puts clock in the system's place; nullptr puts the system's back. For tests and benchmarks:
    // the clock must outlive its use.
    static void Use(const FileClock* clock);
};

} // namespace prefstore
