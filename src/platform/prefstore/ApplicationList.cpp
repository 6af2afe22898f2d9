/*
 * Lists one folder after another and appends each folder to the entries of the domains found in
 * it, so the order of the calls in Scan is the order of folders under a name.
 */
#include "platform/prefstore/ApplicationList.h"

#include <algorithm>
#include <system_error>

namespace prefstore {

namespace {

using std::filesystem::path;

void AddDomainsOf(const path& folder, ApplicationList::Map& map) {
    const std::string extension(StoreLayout::kFileExtension);
    std::error_code error;
    // A folder that is missing or cannot be listed adds nothing: the error ends the loop without a
    // throw.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= extension.size() || !name.ends_with(extension) || name.front() == '.' ||
            !it->is_regular_file(error)) {
            continue;
        }
        map[name.substr(0, name.size() - extension.size())].push_back(folder);
    }
}

} // namespace

ApplicationList::Map ApplicationList::Scan(Scope scope) {
    Map map;
    AddDomainsOf(StoreLayout::PreferencesFolder(scope), map);
    if (scope == Scope::User) {
        for (const path& container : StoreLayout::Containers()) {
            AddDomainsOf(StoreLayout::ContainerPreferencesFolder(container), map);
        }
    }
    return map;
}

} // namespace prefstore
