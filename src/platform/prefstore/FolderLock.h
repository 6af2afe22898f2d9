#pragma once
// An exclusive lock on a folder shared by every process of the machine (flock), held while one
// process reads, merges and replaces a domain file there, so that two writers cannot both start
// from the same old file and lose each other's keys. No lock file is left behind.

#include <filesystem>

namespace prefstore {

class FolderLock {
public:
    // The folder must exist; when it does not, or cannot be locked, the lock is not held.
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};

} // namespace prefstore
