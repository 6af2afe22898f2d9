#pragma once
// Reading and writing one domain's property-list file. A write is atomic: the new contents go to a
// temporary file in the same folder (framework::ReplacingFile), which is flushed to disk and then
// renamed over the old file, so a reader sees the old file or the new one and never a part of
// either. Every failure says why, in the operating system's or the parser's words.

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/prefstore/FileSignature.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace prefstore {

struct FileSnapshot {
    enum class State {
        Missing,     // no file: a domain without values
        Parsed,      // values holds the file's top-level dictionary
        Unchanged,   // the file holds what it held when it was known (ReadIfChanged)
        Unparseable, // the file exists but is no property-list dictionary (corrupt, truncated)
        Unreadable,  // the file exists but cannot be read
    };
    State state = State::Missing;
    cf::Owned<CFDictionaryRef> values; // immutable, when parsed
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    std::optional<mode_t> mode; // the permissions of an existing file
    std::string problem;        // why the file is unparseable or unreadable
    // Of the file as it was read or found unchanged; none for a missing file.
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

    // Reads the file's bytes once, into a buffer that the parser takes over.
    static FileSnapshot Read(const std::filesystem::path& file);
    // The file against what is known of it (its signature when it was last read or written; none
    // when it was missing): Unchanged, with the signature it has now, when it holds what it held
    // then, else read as Read does. Its status tells while its times can (FileSignature); when
    // they cannot, its bytes tell, hashed, and they are parsed only when they differ.
    static FileSnapshot ReadIfChanged(const std::filesystem::path& file,
                                      const std::optional<FileSignature>& known);

    // The folder must exist. New files get kNewFileMode. Values that XML cannot carry (a control
    // character, a null) are written in the binary format instead, and a log line says so. On
    // failure nothing is left behind, the old file is untouched, and the answer says why; nothing
    // when the write succeeded.
    static std::optional<std::string> Write(const std::filesystem::path& file,
                                            CFDictionaryRef values, CFPropertyListFormat format,
                                            std::optional<mode_t> mode,
                                            WrittenFile* written = nullptr);

    // Removes the file; nothing when it is gone (or was never there), else why not.
    static std::optional<std::string> Remove(const std::filesystem::path& file);

    // Removes what interrupted writes left in the folder: temporary files whose writer is gone,
    // and those of earlier versions ("<name>.plist.XXXXXX") unless they hold a whole property
    // list. The caller holds the folder's lock, so no writer of the store is at work there.
    static void SweepAbandonedWrites(const std::filesystem::path& folder);

    // Process-wide; stays until it is set to None.
    static void SetInjectedFailure(WriteFailure failure);

    // How many times in this process a file's bytes were read and parsed, and how many times they
    // were read only to find them unchanged; for tests and benchmarks.
    static std::uint64_t ReadCount();
    static std::uint64_t ConfirmCount();
};

} // namespace prefstore
