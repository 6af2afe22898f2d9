#pragma once
// The domains this process has touched, one per file location, created on first use. Every call
// of the preferences functions holds the store's lock, so threads see one consistent store.

#include "platform/prefstore/Domain.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace prefstore {

class Store {
public:
    static Store& Shared();

    std::mutex& Mutex() { return mMutex; }
    // The caller holds the lock.
    Domain& DomainAt(const DomainLocation& location);
    // Forgets every domain, pending keys included (for tests).
    void Reset();

private:
    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<Domain>> mDomains;
};

} // namespace prefstore
