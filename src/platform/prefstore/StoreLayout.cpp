/*
 * Turns a domain name and a scope into a folder and file name, and makes such folders on demand.
 * Locate refuses a bad name first, then chooses between the scope's folder, a container's and an
 * absolute path, which must also pass IsInsideRoot. Nothing is kept between calls: the roots and
 * the disk are asked anew, so an answer can change as files come and go.
 */
#include "platform/prefstore/StoreLayout.h"

#include "framework/FileLookup.h"
#include "framework/StoreRoot.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace prefstore {

namespace {

using std::filesystem::path;

// Compares whole components, not text: /a/bc is not within /a/b, because bc and b differ. A path
// counts as within itself.
bool IsWithin(const path& inner, const path& outer) {
    const auto [mismatch, unused] =
        std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch == outer.end();
}

// An absolute name may not climb with "." or "..", and must end in a file name.
bool IsValidAbsoluteName(std::string_view name) {
    if (name.ends_with('/')) {
        return false;
    }
    // Starts after the leading slash. For /a/../b the components are "a" from 1 and ".." from 3,
    // which is refused. At the last component find gives npos, which min cuts to the size, so the
    // next start lies past the end and the loop stops.
    for (size_t start = 1; start <= name.size();) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, slash - start);
        if (component == "." || component == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace

std::vector<path> StoreLayout::Containers() {
    std::vector<path> entries;
    std::error_code error;
    // With the error code a missing folder gives an empty list instead of an exception, and a
    // failure midway keeps the entries read so far.
    for (std::filesystem::directory_iterator it(ContainersFolder(), error), end;
         !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the choice among several containers
    // repeatable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The file name must end in kFileExtension, whose length is cut off without a check:
// com.example.app.plist gives the container com.example.app.
std::optional<path> StoreLayout::ContainerFolderHolding(const std::string& fileName) {
    const path user = PreferencesFolder(Scope::User);
    if (framework::FindFileIgnoringCase(user, fileName)) {
        return std::nullopt;
    }
    // The application's own container first (its identifier is the domain's name), then the
    // others in name order, as they are listed.
    const std::string stem = fileName.substr(0, fileName.size() - kFileExtension.size());
    const path own = ContainerPreferencesFolder(ContainersFolder() / stem);
    if (framework::FindFileIgnoringCase(own, fileName)) {
        return own;
    }
    for (const path& container : Containers()) {
        const path folder = ContainerPreferencesFolder(container);
        if (framework::FindFileIgnoringCase(folder, fileName)) {
            return folder;
        }
    }
    return std::nullopt;
}

bool StoreLayout::IsValidDomainName(std::string_view name) {
    // A NUL would end the path early once it reaches a system call.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
        return false;
    }
    if (name.front() == '/') {
        return IsValidAbsoluteName(name);
    }
    return name.find('/') == std::string_view::npos;
}

std::filesystem::path StoreLayout::PreferencesFolder(Scope scope) {
    const path base = scope == Scope::User ? framework::StoreRoot::UserHome()
                                           : framework::StoreRoot::MachineRoot();
    return base / "Library" / "Preferences";
}

std::filesystem::path StoreLayout::ContainersFolder() {
    return framework::StoreRoot::UserHome() / "Library" / "Containers";
}

std::filesystem::path StoreLayout::ContainerPreferencesFolder(const path& container) {
    return container / "Data" / "Library" / "Preferences";
}

std::optional<DomainLocation> StoreLayout::Locate(std::string_view domain, Scope scope) {
    // The global domain's file name is fixed, so it needs neither the name check nor the container
    // search.
    if (domain == kAnyApplicationName) {
        return DomainLocation{PreferencesFolder(scope),
                              std::string(kGlobalDomainStem) + std::string(kFileExtension)};
    }
    const std::string_view name =
        domain == kCurrentApplicationName ? kCurrentApplicationID : domain;
    if (!IsValidDomainName(name)) {
        return std::nullopt;
    }
    const std::string fileName = std::string(name) + std::string(kFileExtension);
    if (name.front() != '/') {
        // The two differ only when the current-application constant was passed: that request stays
        // in the user's folder, while the same identifier written out may lead to a container.
        if (scope == Scope::User && domain == name) {
            if (std::optional<path> container = ContainerFolderHolding(fileName)) {
                return DomainLocation{std::move(*container), fileName};
            }
        }
        return DomainLocation{PreferencesFolder(scope), fileName};
    }
    // Folds repeated slashes, which the name check lets through, before the path is split into
    // folder and file.
    const path file = path(fileName).lexically_normal();
    if (!IsInsideRoot(file)) {
        return std::nullopt;
    }
    return DomainLocation{file.parent_path(), file.filename().string(), true};
}

// Needs both tests: the written path is compared without touching the disk, then the resolved one
// catches a link inside the root that leads out of it.
bool StoreLayout::IsInsideRoot(const path& file) {
    const path root = framework::StoreRoot::MachineRoot();
    if (root == root.root_path()) {
        return true;
    }
    if (!IsWithin(file.lexically_normal(), root)) {
        return false;
    }
    std::error_code fileError;
    std::error_code rootError;
    // The weak form accepts a tail that does not exist yet, so a file still to be created can be
    // checked. The root is resolved too, since it may itself be reached through a link: with /r
    // linked to /data/r, the resolved file starts with /data/r. An error in either counts as
    // outside.
    const path real = std::filesystem::weakly_canonical(file, fileError);
    const path realRoot = std::filesystem::weakly_canonical(root, rootError);
    return !fileError && !rootError && IsWithin(real, realRoot);
}

std::optional<std::string> StoreLayout::MakeFolder(const path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    path base = framework::StoreRoot::MachineRoot();
    // A root of "/" exists in any case and would prove nothing, so for a folder under the user's
    // home the home is what must exist.
    if (base == base.root_path() && IsWithin(folder, framework::StoreRoot::UserHome())) {
        base = framework::StoreRoot::UserHome();
    }
    // This has to come before create_directories, which would make a missing root along with the
    // other parents.
    if (!std::filesystem::is_directory(base, error)) {
        return "the store root " + base.string() + " does not exist";
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
        return "the folder " + folder.string() + " cannot be made: " + error.message();
    }
    return std::nullopt;
}

} // namespace prefstore
