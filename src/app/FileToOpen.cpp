#include "app/FileToOpen.h"

#include "corefoundation/CFBundle.h"
#include "corefoundation/CFURL.h"
#include "domains/PrefsFolders.h"
#include "domains/PrefsID.h"
#include "framework/TextCase.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxBundleIDLength = 255;

bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           framework::EqualsIgnoringCase(name.substr(name.size() - suffix.size()), suffix);
}

// The path with symbolic links and ".." resolved as far as it exists; as it is when even that
// fails.
fs::path Resolved(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

// The preference folders a file of the domain may lie in, in the order they are tried. The
// sandbox container is the domain's own; a failure to name it leaves it out.
struct PrefsFolder {
    PrefsID::Location where;
    std::string path;
};

std::vector<PrefsFolder> PrefsFoldersFor(const std::string& domain) {
    std::vector<PrefsFolder> folders = {
        {PrefsID::Location::Host, PrefsFolders::SharedPath()},
        {PrefsID::Location::User, PrefsFolders::UserPath()},
    };
    try {
        folders.push_back({PrefsID::Location::Sandbox, PrefsFolders::SandboxPath(domain)});
    } catch (...) {
        // No container to look in.
    }
    return folders;
}

FileToOpen PreferenceFile(const fs::path& file, std::string domain) {
    if (domain.empty() || !PrefsID::IsUsableBundleID(domain)) {
        // ".plist" alone would be the global domain, which no file names this way.
        return {};
    }
    const fs::path folder = file.parent_path();
    for (const PrefsFolder& candidate : PrefsFoldersFor(domain)) {
        if (!candidate.path.empty() && Resolved(candidate.path) == folder) {
            FileToOpen result;
            result.kind = FileToOpen::Kind::Domain;
            // The folder as the program names it everywhere else, not its resolved form.
            result.id =
                std::make_shared<PrefsID>(std::move(domain), candidate.where, candidate.path);
            return result;
        }
    }
    FileToOpen outside;
    outside.kind = FileToOpen::Kind::OutsidePreferences;
    return outside;
}

FileToOpen ApplicationBundle(const fs::path& folder) {
    const auto url = std::make_shared<CoreFoundation::CFURL>(
        std::optional<framework::FolderItem>(framework::FolderItem(folder)));
    const auto bundle = CoreFoundation::CFBundle::NewCFBundleFromURL(url);
    if (CoreFoundation::IsNil(bundle)) {
        return {};
    }
    std::string identifier = bundle->Identifier();
    if (!FileToOpen::IsUsableBundleIdentifier(identifier)) {
        return {};
    }
    FileToOpen result;
    result.kind = FileToOpen::Kind::Bundle;
    result.bundleID = std::move(identifier);
    return result;
}

} // namespace

FileToOpen FileToOpen::Of(const framework::FolderItem& item) {
    // A symbolic link stands for its target, whose name and folder count.
    const fs::path file = Resolved(item.Path());
    const std::string name = file.filename().string();
    constexpr std::string_view kPlist = ".plist";
    if (EndsWithIgnoringCase(name, kPlist)) {
        return PreferenceFile(file, name.substr(0, name.size() - kPlist.size()));
    }
    if (EndsWithIgnoringCase(name, ".app")) {
        return ApplicationBundle(file);
    }
    return {};
}

bool FileToOpen::IsUsableBundleIdentifier(std::string_view bundleID) {
    return !bundleID.empty() && bundleID.size() <= kMaxBundleIDLength &&
           PrefsID::IsUsableBundleID(bundleID);
}
