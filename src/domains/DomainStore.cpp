/*
 * Puts the preferences store behind the DomainStore interface. SystemStore hands each call to
 * CoreFoundation::CFPreferences with the domain and scope unchanged and keeps no state of its own.
 * The base class builds its bulk read and bulk removal from the single-key operations, so a store
 * with only those still answers both. System() gives callers one shared SystemStore.
 */
#include "domains/DomainStore.h"

#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFPreferences.h"
#include "corefoundation/CFString.h"

namespace {

// The preferences store itself.
class SystemStore final : public DomainStore {
public:
    std::vector<std::string> KeysForApp(const std::string& domain, bool allUsers) override {
        return CoreFoundation::CFPreferences::KeysForApp(domain, allUsers);
    }
    std::shared_ptr<const CoreFoundation::CFDictionary> ValuesForApp(const std::string& domain,
                                                                     bool allUsers) override {
        // Replaces the key-by-key default with the store's own bulk read.
        return CoreFoundation::CFPreferences::ValuesForApp(domain, allUsers);
    }
    std::shared_ptr<CoreFoundation::CFPropertyList>
    ValueForApp(const std::string& key, const std::string& domain, bool allUsers,
                CoreFoundation::Mutability mutability) override {
        // Key comes before domain, and both are strings: swapped arguments would still compile.
        return CoreFoundation::CFPreferences::ValueForApp(key, domain, allUsers, mutability);
    }
    void
    SetValueForApp(const std::string& key, const std::string& domain, bool allUsers,
                   const std::shared_ptr<const CoreFoundation::CFPropertyList>& value) override {
        // The store only reads the value.
        CoreFoundation::CFPreferences::SetValueForApp(
            key, domain, allUsers, std::const_pointer_cast<CoreFoundation::CFPropertyList>(value));
    }
    void RemoveAll(const std::string& domain, bool allUsers) override {
        CoreFoundation::CFPreferences::RemoveAll(domain, allUsers);
    }
    void RemoveMultiple(const std::string& domain, bool allUsers,
                        const std::vector<std::string>& keys) override {
        CoreFoundation::CFPreferences::RemoveMultiple(domain, allUsers, keys);
    }
    void SetMultiple(const std::string& domain, bool allUsers,
                     const std::shared_ptr<const CoreFoundation::CFDictionary>& values) override {
        CoreFoundation::CFPreferences::SetMultiple(domain, allUsers, values);
    }
    void ReplaceAll(const std::string& domain, bool allUsers,
                    const std::shared_ptr<const CoreFoundation::CFDictionary>& values) override {
        CoreFoundation::CFPreferences::ReplaceAll(domain, allUsers, values);
    }
    bool SyncForApp(const std::string& domain, bool allUsers) override {
        return CoreFoundation::CFPreferences::SyncForApp(domain, allUsers);
    }
    std::int64_t CatchUpForApp(const std::string& domain, bool allUsers) override {
        return CoreFoundation::CFPreferences::CatchUpForApp(domain, allUsers);
    }
};

} // namespace

// Lists the keys first and then reads them one at a time, so the result is no single snapshot: a
// key removed in between reads as nil and is left out. A domain without keys gives an empty
// dictionary, not nil.
std::shared_ptr<const CoreFoundation::CFDictionary>
DomainStore::ValuesForApp(const std::string& domain, bool allUsers) {
    auto values = std::make_shared<CoreFoundation::CFMutableDictionary>();
    for (const std::string& key : KeysForApp(domain, allUsers)) {
        const auto value = std::dynamic_pointer_cast<const CoreFoundation::CFType>(
            ValueForApp(key, domain, allUsers, CoreFoundation::kImmutable));
        if (!CoreFoundation::IsNil(value)) {
            values->SetCFValue(CoreFoundation::MakeCFString(key), value);
        }
    }
    return values;
}

// Goes through the virtual SetValueForApp, where nil means removal, so a derived store sees one
// call for each listed key, in list order. A key listed twice is removed twice, and an empty list
// makes no call.
void DomainStore::RemoveMultiple(const std::string& domain, bool allUsers,
                                 const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        SetValueForApp(key, domain, allUsers, nullptr);
    }
}

std::int64_t DomainStore::CatchUpForApp(const std::string& /*domain*/, bool /*allUsers*/) {
    // A constant count tells a caller comparing it with an earlier one that nothing came from
    // outside.
    return 0;
}

std::shared_ptr<DomainStore> DomainStore::System() {
    // Made on the first call, which the language guards against concurrent callers, and then
    // shared until the program ends.
    static const std::shared_ptr<DomainStore> store = std::make_shared<SystemStore>();
    return store;
}
