#pragma once
// The domains this process has touched, one per file location, created on first use. Every call
// of the preferences functions holds the store's lock, so threads see one consistent store.

#include "platform/prefstore/Domain.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace prefstore {

class Store {
public:
    static Store& Shared();

    std::mutex& Mutex() { return mMutex; }
    // The caller holds the lock.
    Domain& DomainAt(const DomainLocation& location);
    // What a request (a domain name in a scope, under a root and a home) resolved to before:
    // nothing when it never did, nullptr when the name was refused. The caller holds the lock.
    std::optional<Domain*> Resolved(const std::string& request) const;
    void RememberResolved(std::string request, Domain* domain);
    // Forgets every domain, pending keys included (for tests).
    void Reset();

private:
    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<Domain>> mDomains;
    // Resolving a name checks it and looks at the file system; most calls repeat a request.
    std::unordered_map<std::string, Domain*> mResolved;
};

} // namespace prefstore
