/*
 * Tries the exact name with a single existence check and scans the folder only when that fails.
 * File-system errors are taken as "not found" rather than thrown.
 */
#include "framework/FileLookup.h"

#include "framework/TextCase.h"

#include <string>

namespace framework {

std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view fileName) {
    // Only a plain name can name an entry of the folder itself.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path exact = folder / std::filesystem::path(std::string(fileName));
    if (std::filesystem::exists(exact, error)) {
        return exact;
    }
    std::optional<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& candidate = it->path();
        // Directory order is unspecified, so the smallest match is kept to make the result
        // repeatable: for "readme", "README" wins over "Readme" because "E" sorts before "e".
        if (EqualsIgnoringCase(candidate.filename().string(), fileName) &&
            (!found || candidate.filename() < found->filename())) {
            found = candidate;
        }
    }
    return found;
}

} // namespace framework
