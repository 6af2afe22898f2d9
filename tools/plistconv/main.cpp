// plistconv IN OUT --format xml|binary
// Converts a property list (binary, XML or old-style text, recognised by itself) into the given
// format; "-" as IN or OUT is standard input or output. The output file is written atomically: a
// temporary file beside it, renamed over it once complete. Input that cannot be read or parsed
// prints one line on standard error and exits 1 without touching OUT; wrong usage exits 2.

#include "framework/ReplacingFile.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/plist/OwnedCF.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr char kStandardStream[] = "-";

struct Arguments {
    std::string in;
    std::string out;
    CFPropertyListFormat format = 0;
};

// A failure of one file, said in one line.
struct Failure {
    std::string path;
    std::string reason;
};

CFPropertyListFormat formatNamed(const std::string& name) {
    if (name == "xml") {
        return kCFPropertyListXMLFormat_v1_0;
    }
    return name == "binary" ? CFPropertyListFormat{kCFPropertyListBinaryFormat_v1_0} : 0;
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--format" && i + 1 < argc && arguments.format == 0) {
            const std::string name = argv[++i];
            arguments.format = formatNamed(name);
            if (arguments.format == 0) {
                return std::nullopt;
            }
        } else if (arg.empty() || arg.starts_with("--")) {
            return std::nullopt;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2 || arguments.format == 0) {
        return std::nullopt;
    }
    arguments.in = paths[0];
    arguments.out = paths[1];
    return arguments;
}

std::string systemReason(int error) {
    return std::strerror(error);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0 && fd_ > STDERR_FILENO) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file's bytes, read once into a data of their own, which the parser then works in.
cf::Owned<CFMutableDataRef> readAll(const std::string& name) {
    const bool standard = name == kStandardStream;
    const std::string path = standard ? "standard input" : name;
    const FileDescriptor fd(standard ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw Failure{path, systemReason(errno)};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw Failure{path, systemReason(errno)};
    }
    if (S_ISDIR(info.st_mode)) {
        throw Failure{path, "is a folder, not a property-list file"};
    }
    cf::Owned<CFMutableDataRef> owned(CFDataCreateMutable(nullptr, 0));
    CFMutableDataRef const data = owned.get();
    // A regular file's size is known: its bytes go into room made for them (and the zero the XML
    // parser may add) at once. Other input grows in steps.
    constexpr CFIndex kStep = 65536;
    const CFIndex expected = S_ISREG(info.st_mode) ? static_cast<CFIndex>(info.st_size) : 0;
    CFDataSetLength(data, expected + 1);
    CFIndex length = 0;
    for (;;) {
        if (length == CFDataGetLength(data)) {
            CFDataIncreaseLength(data, std::max(kStep, length));
        }
        UInt8* const room = CFDataGetMutableBytePtr(data) + length;
        const ssize_t got =
            ::read(fd.get(), room, static_cast<std::size_t>(CFDataGetLength(data) - length));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Failure{path, systemReason(errno)};
        }
        if (got == 0) {
            CFDataSetLength(data, length);
            return owned;
        }
        length += got;
    }
}

// The mode a new file gets from the process's umask, or the old file's own.
mode_t outputMode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return info.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void writeAtomically(const std::string& path, CFDataRef data) {
    framework::ReplacingFile file(path, ".plistconv-");
    if (!file.Write(CFDataGetBytePtr(data), static_cast<std::size_t>(CFDataGetLength(data)),
                    outputMode(path)) ||
        !file.Replace()) {
        throw Failure{path, file.Failure()};
    }
}

void writeOutput(const std::string& path, CFDataRef data) {
    if (path != kStandardStream) {
        writeAtomically(path, data);
        return;
    }
    if (!framework::WriteAllBytes(STDOUT_FILENO, CFDataGetBytePtr(data),
                                  static_cast<std::size_t>(CFDataGetLength(data)))) {
        throw Failure{"standard output", systemReason(errno)};
    }
}

std::string describe(CFErrorRef error) {
    const plist::OwnedCF text = plist::adopt(CFErrorCopyDescription(error));
    const auto str = static_cast<CFStringRef>(text.get());
    const CFIndex length = CFStringGetLength(str);
    CFIndex size = 0;
    CFStringGetBytes(str, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &size);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(str, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(utf8.data()), size, &size);
    return utf8;
}

void convert(const Arguments& arguments) {
    CFErrorRef read_error = nullptr;
    plist::OwnedCF value;
    {
        const cf::Owned<CFMutableDataRef> input = readAll(arguments.in);
        value = plist::adopt(_CFPropertyListCreateWithDataInPlace(
            input.get(), kCFPropertyListImmutable, nullptr, &read_error));
    } // the input's bytes go before the output is made
    const plist::OwnedCF owned_read_error = plist::adopt(read_error);
    if (!value) {
        throw Failure{arguments.in == kStandardStream ? "standard input" : arguments.in,
                      read_error != nullptr ? describe(read_error) : "not a property list"};
    }
    CFErrorRef write_error = nullptr;
    const plist::OwnedCF output = plist::adopt(
        CFPropertyListCreateData(nullptr, value.get(), arguments.format, 0, &write_error));
    const plist::OwnedCF owned_write_error = plist::adopt(write_error);
    if (!output) {
        throw Failure{arguments.out == kStandardStream ? "standard output" : arguments.out,
                      write_error != nullptr ? describe(write_error) : "cannot be written"};
    }
    writeOutput(arguments.out, static_cast<CFDataRef>(output.get()));
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: plistconv IN OUT --format xml|binary   (\"-\" is standard input or "
                     "output)\n";
        return kUsage;
    }
    try {
        convert(*arguments);
        return 0;
    } catch (const Failure& failure) {
        std::cerr << "plistconv: " << failure.path << ": " << failure.reason << '\n';
    } catch (const std::exception& error) {
        std::cerr << "plistconv: " << error.what() << '\n';
    }
    return kFailed;
}
