/*
 * Converts between three spellings of a path: the one on disk, the display name with ":" and "/"
 * swapped, and the percent-encoded URL. Every item passes through Normalized on construction,
 * which lets the other methods compare and split mPath without further clean-up. The disk is
 * consulted afresh on each query, and failures there give empty results instead of exceptions.
 */
#include "framework/FolderItem.h"

#include "framework/FileLookup.h"
#include "framework/HexDigits.h"

#include <algorithm>
#include <sys/stat.h>

namespace framework {

namespace {

std::string Swapped(std::string_view text, char from, char to) {
    std::string swapped(text);
    std::replace(swapped.begin(), swapped.end(), from, to);
    return swapped;
}

// A name on disk from a display name.
std::optional<std::string> DiskName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // With each "/" turned into ":", the result is a single path component: "a/b" becomes "a:b".
    return Swapped(name, '/', ':');
}

// "%", "?" and "#" are left out because they would be read back as an escape or as the end of the
// path. Bytes outside ASCII also fail the test and are escaped one by one.
bool KeptInURL(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) !=
               std::string_view::npos;
}

std::string PercentEncoded(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside kHex; as
        // unsigned it gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (KeptInURL(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be present, so a text ending in "%4" is refused. "%20" gives 2 * 16 + 0
        // = 32, a blank.
        const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        // "%00" is refused too, since a path on disk cannot hold a NUL.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step skips the "%".
        i += 2;
    }
    return out;
}

// Works on the text alone, so the item need not exist and symbolic links are not resolved. If the
// current folder cannot be determined, the path is used as given.
std::filesystem::path Normalized(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path;
    }
    std::string text = absolute.lexically_normal().string();
    // A trailing slash would make filename() empty and "/a/" differ from "/a"; the size test
    // spares the root.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace

FolderItem::FolderItem(const std::filesystem::path& nativePath) : mPath(Normalized(nativePath)) {}

std::optional<FolderItem> FolderItem::FromURLPath(std::string_view text) {
    constexpr std::string_view kScheme = "file://";
    if (text.starts_with('/')) {
        return FolderItem(std::filesystem::path(std::string(text)));
    }
    if (!text.starts_with(kScheme)) {
        return std::nullopt;
    }
    text.remove_prefix(kScheme.size());
    if (text.starts_with("localhost/")) {
        // Leaves the slash after the host in place, as it begins the path.
        text.remove_prefix(std::string_view("localhost").size());
    }
    // The cut comes before decoding, so that an escaped "#" stays part of the name: "/a%23b?x"
    // becomes "/a%23b", then "/a#b".
    text = text.substr(0, text.find_first_of("?#"));
    const auto path = PercentDecoded(text);
    if (!path || !path->starts_with('/')) {
        return std::nullopt;
    }
    return FolderItem(std::filesystem::path(*path));
}

std::string FolderItem::URLPath() const {
    const std::string path = NativePath();
    // Only a folder that exists now gets the slash; the root's path already ends in one.
    const bool slash = IsFolder() && path != "/";
    return "file://" + PercentEncoded(path) + (slash ? "/" : "");
}

std::string FolderItem::Name() const {
    return Swapped(mPath.filename().string(), ':', '/');
}

std::optional<FolderItem> FolderItem::Parent() const {
    // The parent_path() of the root is the root itself, so without this test a caller walking
    // upwards would never finish.
    if (mPath == mPath.root_path()) {
        return std::nullopt;
    }
    return FolderItem(mPath.parent_path());
}

std::optional<FolderItem> FolderItem::Child(std::string_view name) const {
    const auto diskName = DiskName(name);
    if (!diskName) {
        return std::nullopt;
    }
    return FolderItem(mPath / *diskName);
}

std::optional<FolderItem> FolderItem::FindChild(std::string_view name) const {
    const auto diskName = DiskName(name);
    if (!diskName) {
        return std::nullopt;
    }
    const auto found = FindFileIgnoringCase(mPath, *diskName);
    return found ? std::optional(FolderItem(*found)) : std::nullopt;
}

bool FolderItem::Exists() const {
    std::error_code error;
    return std::filesystem::exists(mPath, error);
}

bool FolderItem::IsFolder() const {
    std::error_code error;
    return std::filesystem::is_directory(mPath, error);
}

int64_t FolderItem::Length() const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(mPath, error)) {
        return 0;
    }
    const auto size = std::filesystem::file_size(mPath, error);
    // The file can vanish after the check above, in which case file_size returns a huge value
    // along with the error.
    return error ? 0 : static_cast<int64_t>(size);
}

std::optional<Date> FolderItem::ModificationDate() const {
    struct stat info {};
    if (stat(mPath.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Nanoseconds are added as a fraction: 500,000,000 of them count as 0.5 seconds.
    return Date::FromUnixTime(static_cast<double>(info.st_mtim.tv_sec) +
                              static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
}

std::vector<FolderItem> FolderItem::Children() const {
    std::vector<FolderItem> children;
    std::error_code error;
    // An error ends the listing, and the items read up to then are still returned.
    for (std::filesystem::directory_iterator it(mPath, error), end; !error && it != end;
         it.increment(error)) {
        children.emplace_back(it->path());
    }
    std::sort(children.begin(), children.end(),
              [](const FolderItem& a, const FolderItem& b) { return a.mPath < b.mPath; });
    return children;
}

} // namespace framework
