#pragma once
// An exclusive lock on a folder shared by every process of the machine (flock), held while one
// process reads, merges and replaces a domain file there, so that two writers cannot both start
// from the same old file and lose each other's keys. No lock file is left behind.

#include <filesystem>

namespace prefstore {

class FolderLock {
public:
    // create: make the folder first when it is missing.
    FolderLock(const std::filesystem::path& folder, bool create);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};

} // namespace prefstore
