/*
 * Creates a locked temporary file beside the target, fills it, and renames it over the target. The
 * expected order is construction, Write, then Replace; the first failure is kept in mFailure and
 * makes the later steps return false. The destructor closes what is still open and unlinks a
 * temporary file that was never renamed. The flock lock connects writers with the sweep, which
 * removes a matching file only if it can take that lock itself.
 */
#include "framework/ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace framework {

namespace {

constexpr std::string_view kRandomPart = "XXXXXX";

// With the prefix ".program-", ".program-a1B2c3" matches: 9 + 6 characters, the last six letters
// or digits. The exact length keeps longer names that share the prefix out of the sweep.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kRandomPart.size() || !name.starts_with(prefix)) {
        return false;
    }
    for (const char c : name.substr(prefix.size())) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

} // namespace

void SyncFolder(const std::filesystem::path& folder) {
    // A target given as a bare file name has an empty parent path, which means the current folder.
    // A failure here is not reported.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool RemoveIfAbandoned(const std::filesystem::path& file) {
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
    // FIFO that has no writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // LOCK_NB makes a held lock count as a failure at once instead of waiting for the writer to
    // finish.
    const bool abandoned =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = abandoned && ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool WriteAllBytes(int fd, const void* bytes, std::size_t length) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (length > 0) {
        const ssize_t written = ::write(fd, at, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for callers that report it.
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        at += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

ReplacingFile::ReplacingFile(const std::filesystem::path& target, std::string_view prefix)
    : mTarget(target),
      mPath((target.parent_path() / (std::string(prefix) + std::string(kRandomPart))).string()) {
    // mkostemp replaces the X characters inside mPath, which from then on holds the real name.
    mFd = ::mkostemp(mPath.data(), O_CLOEXEC);
    if (mFd < 0) {
        Fail();
        return;
    }
    // Set before locking, so the destructor removes the file even if the lock fails.
    mCreated = true;
    // Held until the file is closed, so a sweep knows its writer is alive.
    int locked = 0;
    do {
        locked = ::flock(mFd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        Fail();
    }
}

ReplacingFile::~ReplacingFile() {
    if (mFd >= 0) {
        ::close(mFd);
    }
    if (mCreated && !mRenamed) {
        ::unlink(mPath.c_str());
    }
}

bool ReplacingFile::Fail() {
    // Only the first reason is kept. It is read from errno, so call this before anything else can
    // change errno.
    if (mFailure.empty()) {
        mFailure = std::strerror(errno);
    }
    return false;
}

bool ReplacingFile::Write(const void* bytes, std::size_t length, mode_t mode) {
    if (!mFailure.empty()) {
        return false;
    }
    // mkostemp creates the file for its owner only, so the requested mode is set here, and fsync
    // follows so that the data is flushed before Replace can rename it.
    if (!WriteAllBytes(mFd, bytes, length) || ::fchmod(mFd, mode) != 0 || ::fsync(mFd) != 0) {
        return Fail();
    }
    return true;
}

bool ReplacingFile::Replace(struct stat* renamed) {
    if (!mFailure.empty()) {
        return false;
    }
    // Renamed while still locked, so no sweep can take it for abandoned on the way; its bytes are
    // on disk already.
    if (::rename(mPath.c_str(), mTarget.c_str()) != 0) {
        return Fail();
    }
    mRenamed = true;
    if (renamed != nullptr && ::fstat(mFd, renamed) != 0) {
        *renamed = {}; // nothing known of it
    }
    ::close(mFd);
    mFd = -1;
    SyncFolder(mTarget.parent_path());
    return true;
}

int ReplacingFile::SweepAbandoned(const std::filesystem::path& folder, std::string_view prefix) {
    int removed = 0;
    std::error_code error;
    // The error_code overloads do not throw: a missing or unreadable folder ends the loop with the
    // count so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (IsTemporaryName(it->path().filename().string(), prefix) &&
            RemoveIfAbandoned(it->path())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace framework
