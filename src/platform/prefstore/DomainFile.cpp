#include "platform/prefstore/DomainFile.h"

#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace prefstore {

namespace {

std::atomic<WriteFailure> gInjectedFailure{WriteFailure::None};

constexpr mode_t kNewFileMode = 0600;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return mFd; }
    bool Close() { return mFd < 0 || ::close(std::exchange(mFd, -1)) == 0; }

private:
    int mFd;
};

// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target)
        : mPath(target.string() + ".XXXXXX"), mFd(::mkostemp(mPath.data(), O_CLOEXEC)),
          mCreated(mFd.Get() >= 0) {}
    ~TemporaryFile() {
        mFd.Close();
        if (mCreated && !mRenamed) {
            ::unlink(mPath.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool IsOpen() const { return mFd.Get() >= 0; }
    int Fd() const { return mFd.Get(); }
    bool CloseAndRename(const std::filesystem::path& target) {
        if (!mFd.Close() || ::rename(mPath.c_str(), target.c_str()) != 0) {
            return false;
        }
        mRenamed = true;
        return true;
    }

private:
    std::string mPath;
    FileDescriptor mFd;
    bool mCreated;
    bool mRenamed = false;
};

bool WriteAll(int fd, const UInt8* bytes, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

std::optional<std::vector<UInt8>> ReadAll(int fd, off_t sizeHint) {
    std::vector<UInt8> bytes;
    bytes.reserve(static_cast<size_t>(sizeHint > 0 ? sizeHint : 0));
    UInt8 chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

// Makes the rename itself durable; a failure here no longer changes what the file holds.
void SyncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

} // namespace

FileSnapshot DomainFile::Read(const std::filesystem::path& file) {
    FileSnapshot snapshot;
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        snapshot.state = missing ? FileSnapshot::State::Missing : FileSnapshot::State::Unreadable;
        return snapshot;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        snapshot.state = FileSnapshot::State::Unreadable;
        return snapshot;
    }
    snapshot.mode = info.st_mode & 07777;
    const std::optional<std::vector<UInt8>> bytes = ReadAll(fd.Get(), info.st_size);
    if (!bytes) {
        snapshot.state = FileSnapshot::State::Unreadable;
        return snapshot;
    }
    const cf::Owned<CFDataRef> data(
        CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size())));
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    cf::Owned<CFPropertyListRef> parsed(CFPropertyListCreateWithData(
        nullptr, data.get(), kCFPropertyListImmutable, &format, nullptr));
    if (!parsed || CFGetTypeID(parsed.get()) != CFDictionaryGetTypeID()) {
        snapshot.state = FileSnapshot::State::Unparseable;
        return snapshot;
    }
    snapshot.state = FileSnapshot::State::Parsed;
    snapshot.values = cf::Owned<CFDictionaryRef>(static_cast<CFDictionaryRef>(parsed.release()));
    snapshot.format =
        format == kCFPropertyListXMLFormat_v1_0 ? format : kCFPropertyListBinaryFormat_v1_0;
    return snapshot;
}

bool DomainFile::Write(const std::filesystem::path& file, CFDictionaryRef values,
                       CFPropertyListFormat format, std::optional<mode_t> mode) {
    if (gInjectedFailure == WriteFailure::BeforeWriting) {
        return false;
    }
    const cf::Owned<CFDataRef> data(CFPropertyListCreateData(nullptr, values, format, 0, nullptr));
    if (!data) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return false;
    }
    TemporaryFile temporary(file);
    if (!temporary.IsOpen() ||
        !WriteAll(temporary.Fd(), CFDataGetBytePtr(data.get()),
                  static_cast<size_t>(CFDataGetLength(data.get()))) ||
        ::fchmod(temporary.Fd(), mode.value_or(kNewFileMode)) != 0 ||
        ::fsync(temporary.Fd()) != 0) {
        return false;
    }
    if (gInjectedFailure == WriteFailure::AfterTemporaryFileWritten ||
        !temporary.CloseAndRename(file)) {
        return false;
    }
    SyncFolder(file.parent_path());
    return true;
}

bool DomainFile::Remove(const std::filesystem::path& file) {
    if (gInjectedFailure != WriteFailure::None) {
        return false;
    }
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    SyncFolder(file.parent_path());
    return true;
}

void DomainFile::SetInjectedFailure(WriteFailure failure) {
    gInjectedFailure = failure;
}

} // namespace prefstore
