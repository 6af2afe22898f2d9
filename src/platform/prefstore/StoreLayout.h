#pragma once
// Where each domain's property-list file lies under the machine root and the user's home
// (framework::StoreRoot decides both):
//
//   (current user, any host)   <home>/Library/Preferences/<domain>.plist
//   (any user, current host)   <root>/Library/Preferences/<domain>.plist
//   the global domain          .GlobalPreferences.plist in the scope's folder
//   sandbox containers         <home>/Library/Containers/<id>/Data/Library/Preferences/
//   an absolute path           that path + ".plist", only inside the root
//
// A domain of the current user that has no file in the user's folder but one in a container
// (a sandboxed application's) lives there: reading and writing go to the container's file, as the
// domain list shows it.
//
// Domain names come from outside (file names, typed identifiers, settings, bundles), so each is
// checked before it becomes part of a path.

#include "platform/prefstore/DomainLocation.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prefstore {

enum class Scope {
    User, // the current user, any host
    Host, // any user, this host
};

class StoreLayout {
public:
    static constexpr std::string_view kCurrentApplicationID = "com.vellumark.Vellumark";
    static constexpr std::string_view kAnyApplicationName = "kCFPreferencesAnyApplication";
    static constexpr std::string_view kCurrentApplicationName = "kCFPreferencesCurrentApplication";
    static constexpr std::string_view kGlobalDomainStem = ".GlobalPreferences";
    static constexpr std::string_view kFileExtension = ".plist";

    // Not empty, no NUL, not "." or "..", and no "/" unless the whole name is an absolute path.
    static bool IsValidDomainName(std::string_view name);

    static std::filesystem::path PreferencesFolder(Scope scope);
    static std::filesystem::path ContainersFolder();
    // The entries of the containers folder, in name order.
    static std::vector<std::filesystem::path> Containers();
    // The preferences folder inside one container.
    static std::filesystem::path ContainerPreferencesFolder(const std::filesystem::path& container);

    // The file of a domain; nothing for a refused name or an absolute path outside the root.
    // The two application constants stand for the program's own domain and the global domain.
    static std::optional<DomainLocation> Locate(std::string_view domain, Scope scope);

    // The container preferences folder that holds a user domain's file when the user's own
    // folder does not: the container of the domain's name first, then the others in name order.
    static std::optional<std::filesystem::path> ContainerFolderHolding(const std::string& fileName);

    // Whether the path lies inside the machine root, both as written and with its links followed.
    static bool IsInsideRoot(const std::filesystem::path& path);

    // Makes a folder of the store with its missing parents, but never the store root itself (or,
    // with the root at "/", the user's home): a root that does not exist is refused rather than
    // made. Nothing when the folder is there; else why not.
    static std::optional<std::string> MakeFolder(const std::filesystem::path& folder);
};

} // namespace prefstore
