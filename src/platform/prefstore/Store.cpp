/*
 * Keeps the process's domains in one map that owns them and a second that only points at them by
 * request text.
 */
#include "platform/prefstore/Store.h"

namespace prefstore {

Store& Store::Shared() {
    static Store store;
    return store;
}

Domain& Store::DomainAt(const DomainLocation& location) {
    std::unique_ptr<Domain>& domain = mDomains[location.Key()];
    if (!domain) {
        domain = std::make_unique<Domain>(location);
    }
    return *domain;
}

// The outer optional sets an unknown request apart from one remembered as nullptr.
std::optional<Domain*> Store::Resolved(const std::string& request) const {
    const auto found = mResolved.find(request);
    return found == mResolved.end() ? std::nullopt : std::optional<Domain*>(found->second);
}

void Store::RememberResolved(std::string request, Domain* domain) {
    mResolved.insert_or_assign(std::move(request), domain);
}

// Remembered requests point into the domains, so both maps must be emptied together; references
// from DomainAt dangle afterwards.
void Store::Reset() {
    mResolved.clear();
    mDomains.clear();
}

} // namespace prefstore
