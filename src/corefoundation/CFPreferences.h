#pragma once
// The only gateway to the preferences store. The current-application family serves the program's
// own settings (current user, any host); the named-domain family takes a domain name and an
// all-users flag: false is (current user, any host), true is (any user, current host).
//
// Reads answer a wrapper the caller owns, or nil when the key is absent or its value is no property
// list; writes take a property list or nil (which removes the key). Changes are visible to this
// process at once; Sync and SyncForApp write them and read what others stored, and are the only
// calls that report failure.
//
// The five scope constants are read by name from the Carbon bundle, each at most once per process
// and only when first needed; a constant that cannot be read stays nil, and then the calls that
// need it do nothing and answer nil, an empty list or false.

#include "corefoundation/CFArray.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CoreFoundation {

class CFPreferences {
public:
    CFPreferences() = delete;

    // The program's own domain.
    static std::shared_ptr<CFPropertyList> Value(const std::string& key, Mutability mutability);
    static void SetValue(const std::string& key, const std::shared_ptr<CFPropertyList>& value);
    static std::vector<std::string> Keys();
    static bool Sync();

    // A named domain.
    static std::shared_ptr<CFPropertyList> ValueForApp(const std::string& key,
                                                       const std::string& applicationID,
                                                       bool allUsers, Mutability mutability);
    static void SetValueForApp(const std::string& key, const std::string& applicationID,
                               bool allUsers, const std::shared_ptr<CFPropertyList>& value);
    static std::vector<std::string> KeysForApp(const std::string& applicationID, bool allUsers);
    // Every key of the domain with its value, in one read: what KeysForApp and ValueForApp answer
    // key by key (string keys, property-list values), as an immutable dictionary that shares the
    // store's immutable values; nil when the domain has no keys.
    static std::shared_ptr<CFDictionary> ValuesForApp(const std::string& applicationID,
                                                      bool allUsers);
    static bool SyncForApp(const std::string& applicationID, bool allUsers);
    // Takes in what other programs wrote to the domain's file since this process last read or
    // wrote it, when the file changed (one look at the file when it did not). Answers how many such
    // outside changes the domain has taken in: while the count stays the same, none came in.
    static std::int64_t CatchUpForApp(const std::string& applicationID, bool allUsers);
    // Why the domain's last SyncForApp failed, in one line; "" when it succeeded or never ran.
    static std::string SyncFailure(const std::string& applicationID, bool allUsers);
    // Removes every key of the domain in the scope.
    static void RemoveAll(const std::string& applicationID, bool allUsers);
    // Removes these keys of the domain in the scope, in one write.
    static void RemoveMultiple(const std::string& applicationID, bool allUsers,
                               const std::vector<std::string>& keys);
    // Writes every entry of the dictionary; removes nothing. A nil dictionary raises
    // NilObjectException.
    static void SetMultiple(const std::string& applicationID, bool allUsers,
                            const std::shared_ptr<const CFDictionary>& values);

    // Makes the domain hold exactly the dictionary's entries by difference (keys whose value
    // differs are written, keys it lacks removed, the rest untouched); the next synchronise writes
    // exactly these, also over keys that other processes wrote meanwhile. A nil dictionary raises
    // NilObjectException.
    static void ReplaceAll(const std::string& applicationID, bool allUsers,
                           const std::shared_ptr<const CFDictionary>& values);

    // The domain names of the scope; nil when there are none.
    static std::shared_ptr<CFArray> AllApplications(bool allUsers);
    // Domain name to an array of the folder URLs that hold its file; nil when the platform offers
    // no application map (under either of its two names) or it answers none.
    static std::shared_ptr<CFDictionary> ApplicationMap(bool allUsers);

    // The scope constants, cached.
    static CFTypeRef AnyHost();
    static CFTypeRef CurrentApplication();
    static CFTypeRef CurrentUser();
    static CFTypeRef CurrentHost();
    static CFTypeRef AnyUser();
    // The same, read anew at every call.
    static CFTypeRef GetAnyHost();
    static CFTypeRef GetCurrentApplication();
    static CFTypeRef GetCurrentUser();
    static CFTypeRef GetCurrentHost();
    static CFTypeRef GetAnyUser();
    // true: (AnyUser, CurrentHost); false: (CurrentUser, AnyHost).
    static void getUserAndHost(bool allUsers, CFTypeRef& user, CFTypeRef& host);
};

} // namespace CoreFoundation
