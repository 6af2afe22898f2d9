#pragma once
// The domains that have a file in a scope's folders, found by listing the folders: for the
// current user, the user's preferences folder and the preferences folder of every sandbox
// container; for the host, the host-wide preferences folder. The global domain and hidden files
// are not domains of their own.

#include "platform/prefstore/StoreLayout.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace prefstore {

class ApplicationList {
public:
    // Domain name to the folders that hold its file (the user's folder before the containers,
    // containers in name order); names in byte order.
    using Map = std::map<std::string, std::vector<std::filesystem::path>>;
    static Map Scan(Scope scope);
};

} // namespace prefstore
