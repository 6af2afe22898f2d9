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
#include <ctime>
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
std::atomic<std::uint64_t> gReadCount{0};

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

// How long after a file's last change its signature may still go with other contents: well above
// the step of the clock that file systems take their times from.
constexpr std::int64_t kSettledNanoseconds = 50'000'000;

std::int64_t Nanoseconds(std::int64_t seconds, std::int64_t nanoseconds) {
    return seconds * 1'000'000'000 + nanoseconds;
}

} // namespace

bool FileSignature::SameStatus(const FileSignature& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified_seconds == other.modified_seconds &&
           modified_nanoseconds == other.modified_nanoseconds &&
           changed_seconds == other.changed_seconds &&
           changed_nanoseconds == other.changed_nanoseconds;
}

FileSignature FileSignature::Of(const struct stat& info) {
    FileSignature signature;
    signature.device = info.st_dev;
    signature.inode = info.st_ino;
    signature.size = info.st_size;
    signature.modified_seconds = info.st_mtim.tv_sec;
    signature.modified_nanoseconds = info.st_mtim.tv_nsec;
    signature.changed_seconds = info.st_ctim.tv_sec;
    signature.changed_nanoseconds = info.st_ctim.tv_nsec;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t last_change =
        std::max(Nanoseconds(signature.modified_seconds, signature.modified_nanoseconds),
                 Nanoseconds(signature.changed_seconds, signature.changed_nanoseconds));
    signature.recent = signature.inode == 0 ||
                       Nanoseconds(now.tv_sec, now.tv_nsec) - last_change < kSettledNanoseconds;
    return signature;
}

std::uint64_t FileSignature::HashOf(const void* bytes, std::size_t length) {
    // Eight bytes a step: a file's bytes hash at the speed of memory.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    const auto* at = static_cast<const unsigned char*>(bytes);
    std::uint64_t h = 0xcbf29ce484222325ULL ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at + i, sizeof word);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    for (; i < length; ++i) {
        h = (h ^ at[i]) * kMultiplier;
        h ^= h >> 29;
    }
    return h;
}

std::optional<std::optional<FileSignature>>
DomainFile::SignatureOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::optional<FileSignature>();
        }
        return std::nullopt;
    }
    return FileSignature::Of(info);
}

std::optional<std::uint64_t> DomainFile::ContentOf(const std::filesystem::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const std::optional<std::vector<UInt8>> bytes = ReadAll(fd.Get(), info.st_size);
    if (!bytes) {
        return std::nullopt;
    }
    return FileSignature::HashOf(bytes->data(), bytes->size());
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
    ++gReadCount;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return unreadable(SystemReason());
    }
    if (!S_ISREG(info.st_mode)) {
        return unreadable("it is not a regular file");
    }
    snapshot.mode = info.st_mode & 07777;
    // Taken before the bytes are read: a change while they are read shows in the next signature.
    snapshot.signature = FileSignature::Of(info);
    const std::optional<std::vector<UInt8>> bytes = ReadAll(fd.Get(), info.st_size);
    if (!bytes) {
        return unreadable(SystemReason());
    }
    if (snapshot.signature->recent) {
        snapshot.signature->content = FileSignature::HashOf(bytes->data(), bytes->size());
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
                                             std::optional<mode_t> mode, WrittenFile* written) {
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
            format = kCFPropertyListBinaryFormat_v1_0;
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
    struct stat renamed {};
    if (!replacement.Replace(&renamed)) {
        return replacement.Failure();
    }
    if (written != nullptr) {
        *written = {FileSignature::Of(renamed), format};
        written->signature.content = FileSignature::HashOf(
            CFDataGetBytePtr(data.get()), static_cast<std::size_t>(CFDataGetLength(data.get())));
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

std::uint64_t DomainFile::ReadCount() {
    return gReadCount;
}

} // namespace prefstore
