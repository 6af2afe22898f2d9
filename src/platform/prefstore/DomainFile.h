#pragma once
// Reading and writing one domain's property-list file. A write is atomic: the new contents go to a
// temporary file in the same folder, which is flushed to disk and then renamed over the old file,
// so a reader sees the old file or the new one and never a part of either.

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFPropertyList.h"

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace prefstore {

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

    // Makes the folder when it is missing. New files get mode 0600. On failure nothing is left
    // behind and the old file is untouched.
    static bool Write(const std::filesystem::path& file, CFDictionaryRef values,
                      CFPropertyListFormat format, std::optional<mode_t> mode);

    // Removes the file; true when it is gone (or was never there).
    static bool Remove(const std::filesystem::path& file);

    // Process-wide; stays until it is set to None.
    static void SetInjectedFailure(WriteFailure failure);
};

} // namespace prefstore
