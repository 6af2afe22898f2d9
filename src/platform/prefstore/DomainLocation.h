#pragma once
// The file of one domain: a folder and the file name asked for. The file on disk is the one of
// exactly that name, else one whose name differs only in case (the platform's file system ignores
// case), else a new file of that name.

#include <filesystem>
#include <string>

namespace prefstore {

struct DomainLocation {
    std::filesystem::path folder;
    std::string fileName;
    // Named by an absolute path, which must stay inside the machine root.
    bool insideRootOnly = false;

    std::filesystem::path Requested() const { return folder / fileName; }
    // Looked up anew at every call, so a file created meanwhile under another case is found.
    std::filesystem::path Resolve() const;
    // One text per location, for keying the domains of a process.
    std::string Key() const { return Requested().string(); }
};

} // namespace prefstore
