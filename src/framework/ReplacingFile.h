#pragma once
// A new file that replaces another in one step. Its bytes go to a temporary file in the target's
// folder, named by a short prefix and six random characters whatever the target's length, which is
// locked (flock) for as long as its writer lives, flushed to disk and then renamed over the target:
// a reader sees the old file or the new one and never a part of either. Unless it was renamed, the
// temporary file is removed again; one left by a writer that was killed is found by
// SweepAbandoned, since nothing holds its lock any more.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace framework {

class ReplacingFile {
public:
    // prefix: what the temporary file's name starts with, such as ".program-".
    ReplacingFile(const std::filesystem::path& target, std::string_view prefix);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Each step answers false when it fails, and Failure() says why (the operating system's
    // reason); later steps then fail too.
    bool Write(const void* bytes, std::size_t length, mode_t mode);
    // Renames the written file over the target and makes the rename durable. renamed, when given,
    // gets the status of the new file as it stands under the target's name (the very file, even
    // when another writer has replaced it again since), all zero when it cannot be had.
    bool Replace(struct stat* renamed = nullptr);
    const std::string& Failure() const { return mFailure; }

    // Removes the temporary files of the prefix in the folder whose writers are gone; the count.
    static int SweepAbandoned(const std::filesystem::path& folder, std::string_view prefix);

private:
    bool Fail();

    std::filesystem::path mTarget;
    std::string mPath;
    int mFd = -1;
    bool mCreated = false;
    bool mRenamed = false;
    std::string mFailure;
};

// Writes all the bytes, going on after interruptions; false with errno set on failure.
bool WriteAllBytes(int fd, const void* bytes, std::size_t length);

// Makes a rename or removal in the folder durable.
void SyncFolder(const std::filesystem::path& folder);

// Removes the file when it is a regular file (not a link) whose lock no one holds; whether it did.
bool RemoveIfAbandoned(const std::filesystem::path& file);

} // namespace framework
