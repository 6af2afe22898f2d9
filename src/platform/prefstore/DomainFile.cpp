#include "platform/prefstore/DomainFile.h"

#include "framework/ReplacingFile.h"
#include "framework/System.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFString.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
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

constexpr std::string_view kTemporaryPrefix = ".vellumark-";
constexpr std::string_view kLegacyTemporaryMark = ".plist.";
constexpr size_t kLegacyRandomLength = 6;

std::string SystemReason() {
    return std::strerror(errno);
}

std::string Description(CFErrorRef error) {
    if (error == nullptr) {
        return "it holds no property list";
    }
    const cf::Owned<CFStringRef> text(CFErrorCopyDescription(error));
    const CFRange all = CFRangeMake(0, CFStringGetLength(text.get()));
    CFIndex used = 0;
    CFStringGetBytes(text.get(), all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    std::string utf8(static_cast<size_t>(used), '\0');
    CFStringGetBytes(text.get(), all, kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(utf8.data()), used, &used);
    return utf8;
}

// "<name>.plist.XXXXXX": what writes of earlier versions left when they were interrupted.
bool IsLegacyTemporaryName(const std::string& name) {
    const size_t mark = name.rfind(kLegacyTemporaryMark);
    if (mark == std::string::npos || mark == 0 ||
        name.size() != mark + kLegacyTemporaryMark.size() + kLegacyRandomLength) {
        return false;
    }
    return std::all_of(name.begin() +
                           static_cast<std::ptrdiff_t>(mark + kLegacyTemporaryMark.size()),
                       name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

FileStamp StampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

} // namespace

bool FileStamp::operator==(const FileStamp& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
}

std::optional<FileStamp> DomainFile::Stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return StampOf(info);
}

FileSnapshot DomainFile::Read(const std::filesystem::path& file) {
    FileSnapshot snapshot;
    const auto unreadable = [&](std::string problem) {
        snapshot.state = FileSnapshot::State::Unreadable;
        snapshot.problem = std::move(problem);
        return std::move(snapshot);
    };
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return snapshot;
        }
        return unreadable(SystemReason());
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return unreadable(SystemReason());
    }
    if (!S_ISREG(info.st_mode)) {
        return unreadable("it is not a regular file");
    }
    snapshot.mode = info.st_mode & 07777;
    snapshot.stamp = StampOf(info);
    const std::optional<std::vector<UInt8>> bytes = ReadAll(fd.Get(), info.st_size);
    if (!bytes) {
        return unreadable(SystemReason());
    }
    const cf::Owned<CFDataRef> data(
        CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size())));
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    CFErrorRef error = nullptr;
    cf::Owned<CFPropertyListRef> parsed(CFPropertyListCreateWithData(
        nullptr, data.get(), kCFPropertyListImmutable, &format, &error));
    const cf::Owned<CFErrorRef> ownedError(error);
    if (!parsed || CFGetTypeID(parsed.get()) != CFDictionaryGetTypeID()) {
        snapshot.state = FileSnapshot::State::Unparseable;
        snapshot.problem = parsed ? "it holds no dictionary" : Description(error);
        return snapshot;
    }
    snapshot.state = FileSnapshot::State::Parsed;
    snapshot.values = cf::Owned<CFDictionaryRef>(static_cast<CFDictionaryRef>(parsed.release()));
    snapshot.format =
        format == kCFPropertyListXMLFormat_v1_0 ? format : kCFPropertyListBinaryFormat_v1_0;
    return snapshot;
}

std::optional<std::string> DomainFile::Write(const std::filesystem::path& file,
                                             CFDictionaryRef values, CFPropertyListFormat format,
                                             std::optional<mode_t> mode) {
    if (gInjectedFailure == WriteFailure::BeforeWriting) {
        return "a failure injected for a test";
    }
    CFErrorRef error = nullptr;
    cf::Owned<CFDataRef> data(CFPropertyListCreateData(nullptr, values, format, 0, &error));
    cf::Owned<CFErrorRef> ownedError(error);
    if (!data && format == kCFPropertyListXMLFormat_v1_0) {
        // What XML cannot carry (a control character, a null) the binary format holds: the file
        // changes its format rather than refuse the value or let other readers fail on it.
        const std::string reason = Description(error);
        error = nullptr;
        data = cf::Owned<CFDataRef>(
            CFPropertyListCreateData(nullptr, values, kCFPropertyListBinaryFormat_v1_0, 0, &error));
        ownedError = cf::Owned<CFErrorRef>(error);
        if (data) {
            framework::System::DebugLog("CFPreferences: the XML file " + file.string() +
                                        " is written in the binary format: " + reason);
        }
    }
    if (!data) {
        return Description(error);
    }
    framework::ReplacingFile replacement(file, kTemporaryPrefix);
    if (!replacement.Write(CFDataGetBytePtr(data.get()),
                           static_cast<size_t>(CFDataGetLength(data.get())),
                           mode.value_or(kNewFileMode))) {
        return replacement.Failure();
    }
    if (gInjectedFailure == WriteFailure::AfterTemporaryFileWritten) {
        return "a failure injected for a test";
    }
    if (!replacement.Replace()) {
        return replacement.Failure();
    }
    return std::nullopt;
}

std::optional<std::string> DomainFile::Remove(const std::filesystem::path& file) {
    if (gInjectedFailure != WriteFailure::None) {
        return "a failure injected for a test";
    }
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return SystemReason();
    }
    framework::SyncFolder(file.parent_path());
    return std::nullopt;
}

void DomainFile::SweepAbandonedWrites(const std::filesystem::path& folder) {
    framework::ReplacingFile::SweepAbandoned(folder, kTemporaryPrefix);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // A legacy temporary file that holds a whole property list may be someone's copy: kept.
        if (IsLegacyTemporaryName(it->path().filename().string()) &&
            Read(it->path()).state == FileSnapshot::State::Unparseable) {
            framework::RemoveIfAbandoned(it->path());
        }
    }
}

void DomainFile::SetInjectedFailure(WriteFailure failure) {
    gInjectedFailure = failure;
}

} // namespace prefstore
