#pragma once
// Reading and writing one domain's property-list file. A write is atomic: the new contents go to a
// temporary file in the same folder (framework::ReplacingFile), which is flushed to disk and then
// renamed over the old file, so a reader sees the old file or the new one and never a part of
// either. Every failure says why, in the operating system's or the parser's words.

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFPropertyList.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <ctime>

namespace prefstore {

// What the file system says about a file without reading it: a file replaced, rewritten or touched
// since gets other stat data (the times to the nanosecond, and a new inode when it was replaced).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& other) const;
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
    std::optional<mode_t> mode;     // the permissions of an existing file
    std::optional<FileStamp> stamp; // of the file read; nothing when there was none
    std::string problem;            // why the file is unparseable or unreadable
};

// Where a write can be made to fail, for tests of the failure paths.
enum class WriteFailure {
    None,
    BeforeWriting,             // the temporary file cannot be made
    AfterTemporaryFileWritten, // the rename never happens
};

class DomainFile {
public:
    static FileSnapshot Read(const std::filesystem::path& file);
    // The file's stat data (a link followed); nothing when there is no file to stat.
    static std::optional<FileStamp> Stamp(const std::filesystem::path& file);

    // The folder must exist. New files get mode 0600. Values that XML cannot carry (a control
    // character, a null) are written in the binary format instead, and a log line says so. On
    // failure nothing is left behind, the old file is untouched, and the answer says why; nothing
    // when the write succeeded.
    static std::optional<std::string> Write(const std::filesystem::path& file,
                                            CFDictionaryRef values, CFPropertyListFormat format,
                                            std::optional<mode_t> mode);

    // Removes the file; nothing when it is gone (or was never there), else why not.
    static std::optional<std::string> Remove(const std::filesystem::path& file);

    // Removes what interrupted writes left in the folder: temporary files whose writer is gone,
    // and those of earlier versions ("<name>.plist.XXXXXX") unless they hold a whole property
    // list. The caller holds the folder's lock, so no writer of the store is at work there.
    static void SweepAbandonedWrites(const std::filesystem::path& folder);

    // Process-wide; stays until it is set to None.
    static void SetInjectedFailure(WriteFailure failure);
};

} // namespace prefstore
