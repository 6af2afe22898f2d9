#pragma once
// The store operations that a loaded domain uses, for one named domain in the scope that the
// all-users flag picks (true: all users of this host; false: the current user on any host).
// System() answers the preferences store itself (CoreFoundation::CFPreferences); a test puts a
// recorder in front of it to see which calls a change makes, in order.

#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFPropertyList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DomainStore {
public:
    virtual ~DomainStore() = default;

    // The domain's keys; empty when it has none.
    virtual std::vector<std::string> KeysForApp(const std::string& domain, bool allUsers) = 0;
    // Every key of the domain with its value (string keys, property-list values) in one read, as a
    // dictionary that nobody changes afterwards; nil or empty when the domain has no keys. The
    // default reads key by key, for stores that keep a few keys.
    virtual std::shared_ptr<const CoreFoundation::CFDictionary>
    ValuesForApp(const std::string& domain, bool allUsers);
    // nil when the key is absent or its value is no property list.
    virtual std::shared_ptr<CoreFoundation::CFPropertyList>
    ValueForApp(const std::string& key, const std::string& domain, bool allUsers,
                CoreFoundation::Mutability mutability) = 0;
    // nil removes the key.
    virtual void
    SetValueForApp(const std::string& key, const std::string& domain, bool allUsers,
                   const std::shared_ptr<const CoreFoundation::CFPropertyList>& value) = 0;
    virtual void RemoveAll(const std::string& domain, bool allUsers) = 0;
    // Removes these keys. The default removes them one by one.
    virtual void RemoveMultiple(const std::string& domain, bool allUsers,
                                const std::vector<std::string>& keys);
    // Writes every entry of the dictionary; removes nothing.
    virtual void SetMultiple(const std::string& domain, bool allUsers,
                             const std::shared_ptr<const CoreFoundation::CFDictionary>& values) = 0;
    // Makes the domain hold exactly these entries by difference, never passing through empty;
    // the next synchronise writes exactly them (see CFPreferences::ReplaceAll).
    virtual void ReplaceAll(const std::string& domain, bool allUsers,
                            const std::shared_ptr<const CoreFoundation::CFDictionary>& values) = 0;
    // False when the synchronisation failed.
    virtual bool SyncForApp(const std::string& domain, bool allUsers) = 0;
    // Takes in what other programs wrote to the domain since the store last read it, when they did
    // (cheap when they did not), and answers how many such outside changes the store has taken in:
    // while the count stays the same, the store holds nothing new from outside. A store that never
    // sees outside changes answers 0.
    virtual std::int64_t CatchUpForApp(const std::string& domain, bool allUsers);

    static std::shared_ptr<DomainStore> System();

protected:
    DomainStore() = default;
    DomainStore(const DomainStore&) = default;
    DomainStore& operator=(const DomainStore&) = default;
};
