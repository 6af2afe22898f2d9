/*
 * Turns a property-list file into a snapshot, and replaces, removes or sweeps such files. Both
 * kinds of read go through Look, which goes from cheap evidence to dear: whether the file opens,
 * its status, a hash of its bytes, and a parse only when those leave a difference. Write
 * serialises in memory before it touches the disk, and can give back a signature that a later
 * ReadIfChanged compares against. The sweep uses Read to judge leftovers by their contents. The
 * injected failure and the two counters are shared by the whole process, hence atomic.
 */
#include "platform/prefstore/DomainFile.h"

#include "framework/ReplacingFile.h"
#include "framework/System.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFString.h"
#include "platform/prefstore/FileClock.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace prefstore {

namespace {

std::atomic<WriteFailure> gInjectedFailure{WriteFailure::None};
std::atomic<std::uint64_t> gReadCount{0};
std::atomic<std::uint64_t> gConfirmCount{0};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return mFd; }
    // The member becomes -1 before close runs, so the destructor after an explicit Close cannot
    // close a number that the system has since given to another file. Nothing to close counts as
    // success.
    bool Close() { return mFd < 0 || ::close(std::exchange(mFd, -1)) == 0; }

private:
    int mFd;
};

// A file's bytes, in a data that the parser may read in place.
struct FileBytes {
    cf::Owned<CFMutableDataRef> data;

    const UInt8* Bytes() const { return CFDataGetBytePtr(data.get()); }
    std::size_t Length() const { return static_cast<std::size_t>(CFDataGetLength(data.get())); }
};

// The bytes from where fd stands to the end. Room for a byte more than expected finds the end with
// the first read that answers nothing, and leaves the XML parser the byte it may need after the
// text.
std::optional<FileBytes> ReadAll(int fd, off_t expected) {
    std::size_t room = static_cast<std::size_t>(std::max<off_t>(expected, 0)) + 1;
    FileBytes bytes{cf::Owned<CFMutableDataRef>(CFDataCreateMutable(nullptr, 0))};
    CFDataSetLength(bytes.data.get(), static_cast<CFIndex>(room));
    std::size_t length = 0;
    for (;;) {
        // This must come before the read: a read with no room left answers 0, which below means
        // the end, and the rest would be lost. With 100 bytes expected, room is 101; if the file
        // has grown to 150, the first read can fill 101, room becomes 202, and the next takes the
        // other 49.
        if (length == room) { // the file grew while it was read
            room *= 2;
            CFDataSetLength(bytes.data.get(), static_cast<CFIndex>(room));
        }
        // The pointer is fetched anew each time round, because setting a greater length may move
        // the buffer.
        const ssize_t got =
            ::read(fd, CFDataGetMutableBytePtr(bytes.data.get()) + length, room - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            // Cuts the spare room off, so that neither the hash nor the parser sees bytes that
            // were not in the file, also when the file shrank after its status was taken.
            CFDataSetLength(bytes.data.get(), static_cast<CFIndex>(length));
            return bytes;
        }
        length += static_cast<std::size_t>(got);
    }
}

constexpr std::string_view kTemporaryPrefix = ".vellumark-";
constexpr std::string_view kLegacyTemporaryMark = ".plist.";
constexpr size_t kLegacyRandomLength = 6;

// Call it straight after the failing call, as a later one may overwrite errno. In a return
// statement the text is built before the destructor of a local descriptor closes it.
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
    // The first pass has no buffer and only measures; the second fills a string of that size. The
    // '?' stands in for what UTF-8 cannot express, so the conversion does not stop there.
    CFStringGetBytes(text.get(), all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &used);
    std::string utf8(static_cast<size_t>(used), '\0');
    CFStringGetBytes(text.get(), all, kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(utf8.data()), used, &used);
    return utf8;
}

// "<name>.plist.XXXXXX": what writes of earlier versions left when they were interrupted.
bool IsLegacyTemporaryName(const std::string& name) {
    // "app.plist.a1B2c3" passes: the mark is at 3, and 3 + 7 + 6 is the length of 16. A name that
    // begins with the mark is refused. The check takes unsigned char because isalnum is undefined
    // for negative values, which bytes beyond ASCII can be.
    const size_t mark = name.rfind(kLegacyTemporaryMark);
    if (mark == std::string::npos || mark == 0 ||
        name.size() != mark + kLegacyTemporaryMark.size() + kLegacyRandomLength) {
        return false;
    }
    return std::all_of(name.begin() +
                           static_cast<std::ptrdiff_t>(mark + kLegacyTemporaryMark.size()),
                       name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

FileSnapshot Unreadable(FileSnapshot snapshot, std::string problem) {
    snapshot.state = FileSnapshot::State::Unreadable;
    snapshot.problem = std::move(problem);
    return snapshot;
}

// Parses the bytes where they lie; what the data holds afterwards is the parser's.
void Parse(FileBytes bytes, FileSnapshot& snapshot) {
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    CFErrorRef error = nullptr;
    cf::Owned<CFPropertyListRef> parsed(_CFPropertyListCreateWithDataInPlace(
        bytes.data.get(), kCFPropertyListImmutable, &format, &error));
    const cf::Owned<CFErrorRef> ownedError(error);
    // A well-formed list whose root is an array or a string ends here too, since a domain needs
    // keys.
    if (!parsed || CFGetTypeID(parsed.get()) != CFDictionaryGetTypeID()) {
        snapshot.state = FileSnapshot::State::Unparseable;
        snapshot.problem = parsed ? "it holds no dictionary" : Description(error);
        return;
    }
    snapshot.state = FileSnapshot::State::Parsed;
    snapshot.values = cf::Owned<CFDictionaryRef>(static_cast<CFDictionaryRef>(parsed.release()));
    // The format serves later writes as well. Core Foundation does not write the old text format,
    // so whatever is not XML is noted as binary.
    snapshot.format =
        format == kCFPropertyListXMLFormat_v1_0 ? format : kCFPropertyListBinaryFormat_v1_0;
}

// Reads the file unless known (when given) says that it is unchanged.
FileSnapshot Look(const std::filesystem::path& file, const std::optional<FileSignature>* known) {
    const FileClock& clock = FileClock::Current();
    // Taken before the status: a change after this moment shows in the status once it is past
    // the moment from which the times tell.
    const std::int64_t now = clock.Now();
    FileSnapshot snapshot;
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the check for a regular
    // file then turns it away. Status and bytes both come from this descriptor, so they belong to
    // one file even if another is renamed over the path meanwhile.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            const bool knownMissing = known != nullptr && !known->has_value();
            snapshot.state =
                knownMissing ? FileSnapshot::State::Unchanged : FileSnapshot::State::Missing;
            return snapshot;
        }
        return Unreadable(std::move(snapshot), SystemReason());
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return Unreadable(std::move(snapshot), SystemReason());
    }
    if (!S_ISREG(info.st_mode)) {
        return Unreadable(std::move(snapshot), "it is not a regular file");
    }
    clock.Show(info);
    snapshot.mode = info.st_mode & 07777;
    FileSignature& signature = snapshot.signature.emplace(FileSignature::Of(info));
    signature.settled = now >= signature.TellsFrom(clock.StampsByThisClock(fd.Get()));
    const FileSignature* const was = known != nullptr && known->has_value() ? &**known : nullptr;
    // Equal status proves nothing unless both signatures are settled, as a change could have left
    // the times as they were. So the first look after a Write hashes the bytes, and a later one
    // can stop here once the caller keeps a settled signature.
    if (was != nullptr && was->settled && signature.settled && was->SameStatus(signature)) {
        // The bytes were not read, so the known hash is carried over; a later comparison by
        // content needs it.
        signature.content = was->content;
        snapshot.state = FileSnapshot::State::Unchanged;
        return snapshot;
    }
    std::optional<FileBytes> bytes = ReadAll(fd.Get(), info.st_size);
    if (!bytes) {
        return Unreadable(std::move(snapshot), SystemReason());
    }
    // Hashed before Parse, which takes the buffer over and may alter it.
    signature.content = FileSignature::HashOf(bytes->Bytes(), bytes->Length());
    // A file rewritten with the same bytes gets here. The snapshot carries the new signature but
    // no values, so the caller keeps those it has.
    if (was != nullptr && was->content == signature.content) {
        ++gConfirmCount;
        snapshot.state = FileSnapshot::State::Unchanged;
        return snapshot;
    }
    ++gReadCount;
    Parse(std::move(*bytes), snapshot);
    return snapshot;
}

} // namespace

FileSnapshot DomainFile::Read(const std::filesystem::path& file) {
    return Look(file, nullptr);
}

FileSnapshot DomainFile::ReadIfChanged(const std::filesystem::path& file,
                                       const std::optional<FileSignature>& known) {
    return Look(file, &known);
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
        // Cleared because ownedError still owns the first error: if the second call succeeds and
        // leaves the pointer alone, the same object would be released twice.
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
        // Not settled: the file was changed a moment ago, so its times cannot tell yet.
        FileClock::Current().Show(renamed);
        *written = {FileSignature::Of(renamed), format};
        // Hashed from the very bytes written, so the next look can recognise the file without
        // parsing it. The format noted above is the one used, binary after a fallback.
        written->signature.content = FileSignature::HashOf(
            CFDataGetBytePtr(data.get()), static_cast<std::size_t>(CFDataGetLength(data.get())));
    }
    return std::nullopt;
}

std::optional<std::string> DomainFile::Remove(const std::filesystem::path& file) {
    if (gInjectedFailure != WriteFailure::None) {
        return "a failure injected for a test";
    }
    // A file already gone counts as removed, so two removals of one file both succeed.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return SystemReason();
    }
    framework::SyncFolder(file.parent_path());
    return std::nullopt;
}

void DomainFile::SweepAbandonedWrites(const std::filesystem::path& folder) {
    framework::ReplacingFile::SweepAbandoned(folder, kTemporaryPrefix);
    std::error_code error;
    // With an error code, a folder that cannot be opened or read further ends the sweep quietly
    // instead of throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // A legacy temporary file that holds a whole property list may be someone's copy: kept.
        if (IsLegacyTemporaryName(it->path().filename().string()) &&
            Read(it->path()).state == FileSnapshot::State::Unparseable) {
            // An unreadable file stays, as its contents could not be judged.
            framework::RemoveIfAbandoned(it->path());
        }
    }
}

void DomainFile::SetInjectedFailure(WriteFailure failure) {
    gInjectedFailure = failure;
}

// Counts attempts to parse, failed ones and those of the sweep included; a file whose bytes could
// not be read adds nothing.
std::uint64_t DomainFile::ReadCount() {
    return gReadCount;
}

// An Unchanged that came from the status alone, or from a file still missing, is in neither count.
std::uint64_t DomainFile::ConfirmCount() {
    return gConfirmCount;
}

} // namespace prefstore
