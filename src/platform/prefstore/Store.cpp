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

void Store::Reset() {
    mDomains.clear();
}

} // namespace prefstore
