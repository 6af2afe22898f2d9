/*
 * Holds an flock on the folder's own descriptor from construction until the object goes, with the
 * descriptor itself as the record of success.
 */
#include "platform/prefstore/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace prefstore {

FolderLock::FolderLock(const std::filesystem::path& folder) {
    mFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFd < 0) {
        return;
    }
    int result = 0;
    // A signal can break off the wait for another holder; other errors end it.
    do {
        result = ::flock(mFd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    // Minus one makes Held false and spares the destructor a second close.
    if (result != 0) {
        ::close(mFd);
        mFd = -1;
    }
}

FolderLock::~FolderLock() {
    if (mFd >= 0) {
        ::close(mFd); // closing releases the lock
    }
}

} // namespace prefstore
