#pragma once
// Reading and writing one domain's property-list file. A write is atomic: the new contents go to a
// temporary file in the same folder (framework::ReplacingFile), which is flushed to disk and then
// renamed over the old file, so a reader sees the old file or the new one and never a part of
// either. Every failure says why, in the operating system's or the parser's words.

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFPropertyList.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace prefstore {

// What tells one state of a file from another without reading it: which file it is (device and
// inode), its size, and when its contents and its status last changed, to the nanosecond.
struct FileSignature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    // Whether the file may still have changed without changing its signature: the times a file
    // system gives come from a clock coarser than a nanosecond, so a file written again within a
    // moment of being read or written can keep its times and its size. Then only its bytes tell,
    // and content is a hash of them.
    bool recent = true;
    std::uint64_t content = 0;

    // Whether the status is the same (recent and content aside).
    bool SameStatus(const FileSignature& other) const;

    // The signature of a file's status, taken now (content is left to the caller).
    static FileSignature Of(const struct stat& info);
    // A hash of a file's bytes, for recent signatures.
    static std::uint64_t HashOf(const void* bytes, std::size_t length);
};

struct FileSnapshot {
    enum class State {
        Missing,     // no file: a domain without values
        Parsed,      // values holds the file's top-level dictionary
        Unparseable, // the file exists but is no property-list dictionary (corrupt, truncated)
        Unreadable,  // the file exists but cannot be read
    };
    State state = State::Missing;
    cf::Owned<CFDictionaryRef> values; // immutable, when parsed
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    std::optional<mode_t> mode; // the permissions of an existing file
    std::string problem;        // why the file is unparseable or unreadable
    // Of the file that was read, when it was read; none for a missing file.
    std::optional<FileSignature> signature;
};

// A file as written: its signature, and the format it was written in.
struct WrittenFile {
    FileSignature signature;
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
};

// Where a write can be made to fail, for tests of the failure paths.
enum class WriteFailure {
    None,
    BeforeWriting,             // the temporary file cannot be made
    AfterTemporaryFileWritten, // the rename never happens
};

class DomainFile {
public:
    static constexpr mode_t kNewFileMode = 0600;

    static FileSnapshot Read(const std::filesystem::path& file);

    // The folder must exist. New files get kNewFileMode. Values that XML cannot carry (a control
    // character, a null) are written in the binary format instead, and a log line says so. On
    // failure nothing is left behind, the old file is untouched, and the answer says why; nothing
    // when the write succeeded.
    static std::optional<std::string> Write(const std::filesystem::path& file,
                                            CFDictionaryRef values, CFPropertyListFormat format,
                                            std::optional<mode_t> mode,
                                            WrittenFile* written = nullptr);

    // The file's signature now (following a link); none when there is no file, and nothing at all
    // when its status cannot be had.
    static std::optional<std::optional<FileSignature>>
    SignatureOf(const std::filesystem::path& file);
    // A hash of the file's bytes (FileSignature::HashOf); nothing when it cannot be read.
    static std::optional<std::uint64_t> ContentOf(const std::filesystem::path& file);

    // Removes the file; nothing when it is gone (or was never there), else why not.
    static std::optional<std::string> Remove(const std::filesystem::path& file);

    // Removes what interrupted writes left in the folder: temporary files whose writer is gone,
    // and those of earlier versions ("<name>.plist.XXXXXX") unless they hold a whole property
    // list. The caller holds the folder's lock, so no writer of the store is at work there.
    static void SweepAbandonedWrites(const std::filesystem::path& folder);

    // Process-wide; stays until it is set to None.
    static void SetInjectedFailure(WriteFailure failure);

    // How many existing files Read has read in this process, for tests and benchmarks.
    static std::uint64_t ReadCount();
};

} // namespace prefstore
