#pragma once
// Shared by the domain model's tests: an empty machine root per test (the store and the search's
// kept folder paths forget everything before and after) and preference files put in place.

#include "TemporaryStoreRoot.h"
#include "domains/PrefsFileSearch.h"

#include <filesystem>
#include <fstream>
#include <string>

class DomainsRoot : public TemporaryStoreRoot {
public:
    DomainsRoot() { PrefsFileSearch::ResetForTests(); }
    ~DomainsRoot() { PrefsFileSearch::ResetForTests(); }
    DomainsRoot(const DomainsRoot&) = delete;
    DomainsRoot& operator=(const DomainsRoot&) = delete;

    // An (empty) file of that name in the folder, made with its parents.
    static std::filesystem::path Touch(const std::filesystem::path& folder,
                                       const std::string& fileName) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / fileName).put('\n');
        return folder / fileName;
    }
};
