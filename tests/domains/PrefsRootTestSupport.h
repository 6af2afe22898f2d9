#pragma once
// Shared by the loaded domain's and the row key paths' tests: short makers of values, a store
// that records the calls a loaded domain makes before passing them on to the real store, and an
// application object that counts FlushPrefs.

#include "CFLiveObjects.h"
#include "DomainsTestSupport.h"
#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"
#include "domains/DomainStore.h"
#include "domains/PrefsOwner.h"
#include "domains/PrefsRoot.h"
#include "domains/SmartPreferences.h"
#include "framework/ui/Application.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using CFTypePtr = std::shared_ptr<CoreFoundation::CFType>;

inline CFTypePtr Str(const std::string& text) {
    return CoreFoundation::MakeCFString(text);
}
inline CFTypePtr Num(std::int64_t value) {
    return CoreFoundation::MakeCFNumber(value);
}
inline std::shared_ptr<CoreFoundation::CFMutableArray>
Arr(std::initializer_list<CFTypePtr> values) {
    auto array = std::make_shared<CoreFoundation::CFMutableArray>();
    for (const CFTypePtr& value : values) {
        array->Append(value);
    }
    return array;
}
inline std::shared_ptr<CoreFoundation::CFMutableDictionary>
Dict(std::initializer_list<std::pair<std::string, CFTypePtr>> entries) {
    auto dictionary = std::make_shared<CoreFoundation::CFMutableDictionary>();
    for (const auto& [key, value] : entries) {
        dictionary->SetCFValue(Str(key), value);
    }
    return dictionary;
}

// Passes every call on to the real store and writes one line per call: "read all", "keys",
// "read K", "set K", "remove K", "removeAll", "setMultiple", "replaceAll", "sync"; hostFlags holds
// each call's scope. With readsKeyByKey the whole domain is read as a store without a read of its
// own does it.
class RecordingStore : public DomainStore {
public:
    std::vector<std::string> calls;
    std::vector<bool> hostFlags;
    bool readsKeyByKey = false;

    // The calls that change the store or synchronise it, in order.
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const std::string& call : calls) {
            if (call != "keys" && !call.starts_with("read ")) {
                writes.push_back(call);
            }
        }
        return writes;
    }
    void Clear() {
        calls.clear();
        hostFlags.clear();
    }

    std::shared_ptr<const CoreFoundation::CFDictionary> ValuesForApp(const std::string& domain,
                                                                     bool allUsers) override {
        if (readsKeyByKey) {
            return DomainStore::ValuesForApp(domain, allUsers);
        }
        Record("read all", allUsers);
        return mStore->ValuesForApp(domain, allUsers);
    }
    std::vector<std::string> KeysForApp(const std::string& domain, bool allUsers) override {
        Record("keys", allUsers);
        return mStore->KeysForApp(domain, allUsers);
    }
    std::shared_ptr<CoreFoundation::CFPropertyList>
    ValueForApp(const std::string& key, const std::string& domain, bool allUsers,
                CoreFoundation::Mutability mutability) override {
        Record("read " + key, allUsers);
        return mStore->ValueForApp(key, domain, allUsers, mutability);
    }
    void
    SetValueForApp(const std::string& key, const std::string& domain, bool allUsers,
                   const std::shared_ptr<const CoreFoundation::CFPropertyList>& value) override {
        Record((value ? "set " : "remove ") + key, allUsers);
        mStore->SetValueForApp(key, domain, allUsers, value);
    }
    void RemoveAll(const std::string& domain, bool allUsers) override {
        Record("removeAll", allUsers);
        mStore->RemoveAll(domain, allUsers);
    }
    void SetMultiple(const std::string& domain, bool allUsers,
                     const std::shared_ptr<const CoreFoundation::CFDictionary>& values) override {
        Record("setMultiple", allUsers);
        mStore->SetMultiple(domain, allUsers, values);
    }
    void ReplaceAll(const std::string& domain, bool allUsers,
                    const std::shared_ptr<const CoreFoundation::CFDictionary>& values) override {
        Record("replaceAll", allUsers);
        mStore->ReplaceAll(domain, allUsers, values);
    }
    bool SyncForApp(const std::string& domain, bool allUsers) override {
        Record("sync", allUsers);
        return mStore->SyncForApp(domain, allUsers);
    }
    // Not recorded: it writes nothing and is no read of values.
    std::int64_t CatchUpForApp(const std::string& domain, bool allUsers) override {
        return mStore->CatchUpForApp(domain, allUsers);
    }

private:
    void Record(std::string call, bool allUsers) {
        calls.push_back(std::move(call));
        hostFlags.push_back(allUsers);
    }
    std::shared_ptr<DomainStore> mStore = DomainStore::System();
};

// The application object as far as the domain model needs it.
class CountingOwner : public framework::Application, public PrefsOwner {
public:
    SmartPreferences& Prefs() override { return prefs; }
    void FlushPrefs() override { ++flushes; }

    SmartPreferences prefs;
    int flushes = 0;
};

// An empty root, a counting application object and a domain seeded through the real store.
class PrefsRootTest : public CFLiveObjectsTest {
protected:
    void TearDown() override {
        // The store's domains hold values until it forgets them.
        _CFPreferencesResetForTests();
        CFLiveObjectsTest::TearDown();
    }

    // Writes the values to the domain's file, as another program would.
    static void Seed(const PrefsID& id,
                     std::initializer_list<std::pair<std::string, CFTypePtr>> values) {
        const auto store = DomainStore::System();
        for (const auto& [key, value] : values) {
            store->SetValueForApp(key, id.FullID(), id.IsHost(),
                                  std::dynamic_pointer_cast<CoreFoundation::CFPropertyList>(value));
        }
        ASSERT_TRUE(store->SyncForApp(id.FullID(), id.IsHost()));
        _CFPreferencesResetForTests();
    }

    // The value as the store holds it now.
    static CFTypePtr Stored(const PrefsID& id, const std::string& key) {
        return std::dynamic_pointer_cast<CoreFoundation::CFType>(DomainStore::System()->ValueForApp(
            key, id.FullID(), id.IsHost(), CoreFoundation::kImmutable));
    }

    std::shared_ptr<PrefsRoot> Load(const PrefsID& id) {
        auto root = std::make_shared<PrefsRoot>(id, store);
        store->Clear();
        return root;
    }

    DomainsRoot folders;
    CountingOwner owner;
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
};
