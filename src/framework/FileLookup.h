#pragma once
// Finding a file by name the way the platform's file system does, which ignores letter case: the
// exact name first, then a name that differs only in case.

#include <filesystem>
#include <optional>
#include <string_view>

namespace framework {

// The path of the entry of folder named fileName exactly, else of one whose name equals it
// ignoring case (the first in name order); nothing when neither exists, and for a name that is
// not a plain file name (empty, ".", "..", or holding "/" or NUL).
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view fileName);

} // namespace framework
