/*
 * Resolves the machine root, the home folder and the login name from the environment, with the
 * password database as a further source. A non-empty VELLUMARK_ROOT moves both roots together, and
 * UserHome then needs LoginName to name the folder under Users.
 */
#include "framework/StoreRoot.h"

#include "framework/FolderItem.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace framework {

namespace {

std::optional<std::string>& CachedLogin() {
    static std::optional<std::string> login;
    return login;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

const passwd* PasswordEntry() {
    // Looks up the effective user. The entry is in storage owned by the C library that a later
    // lookup may overwrite, so callers copy the strings out at once.
    return getpwuid(geteuid());
}

bool UsableFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Absolute, without "." or ".." steps and without a trailing separator.
std::filesystem::path Clean(const std::filesystem::path& path) {
    return FolderItem(path).Path();
}

} // namespace

std::filesystem::path StoreRoot::MachineRoot() {
    const std::string root = Environment("VELLUMARK_ROOT");
    return root.empty() ? std::filesystem::path("/") : Clean(root);
}

std::optional<std::filesystem::path> StoreRoot::ChosenMachineRoot() {
    if (Environment("VELLUMARK_ROOT").empty()) {
        return std::nullopt;
    }
    return MachineRoot();
}

std::filesystem::path StoreRoot::UserHome() {
    // HOME is ignored here, so a moved root never leads back to the real home.
    if (!Environment("VELLUMARK_ROOT").empty()) {
        return MachineRoot() / "Users" / LoginName();
    }
    std::string home = Environment("HOME");
    if (home.empty()) {
        const passwd* entry = PasswordEntry();
        home = (entry != nullptr && entry->pw_dir != nullptr) ? entry->pw_dir : "/";
    }
    return Clean(home);
}

std::string StoreRoot::LoginName() {
    std::optional<std::string>& login = CachedLogin();
    // Later changes to USER have no effect until ResetForTests clears the cached name.
    if (!login) {
        const passwd* entry = PasswordEntry();
        std::string name = (entry != nullptr && entry->pw_name != nullptr) ? entry->pw_name : "";
        if (!UsableFolderName(name)) {
            name = Environment("USER");
        }
        login = UsableFolderName(name) ? name : "user";
    }
    return *login;
}

void StoreRoot::ResetForTests() {
    CachedLogin().reset();
}

} // namespace framework
