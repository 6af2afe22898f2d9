// The preferences functions: argument checks, the scope of a (user, host) pair and the domain of
// a name, then the store's domains do the work under the store's lock.
#include "platform/prefstore/CFPreferences.h"

#include "platform/prefstore/ApplicationList.h"
#include "platform/prefstore/DomainFile.h"
#include "platform/prefstore/Store.h"
#include "platform/prefstore/StoreLayout.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"

#include "framework/FetchAhead.h"
#include "framework/FunctionRegistry.h"
#include "framework/System.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using prefstore::Domain;
using prefstore::Scope;
using prefstore::Store;
using prefstore::StoreLayout;

// The NULL test comes first, so CFGetTypeID is not called on a null reference. The public
// functions run this before they touch a domain, and a failure leaves them as an exception that
// names the function and the argument.
void CheckType(CFTypeRef value, CFTypeID type, const char* function, const char* what) {
    if (value == nullptr || CFGetTypeID(value) != type) {
        throw std::invalid_argument(std::string(function) + ": " + what + " is NULL or of the " +
                                    "wrong type");
    }
}

void CheckString(CFTypeRef value, const char* function, const char* what) {
    CheckType(value, CFStringGetTypeID(), function, what);
}

// The UTF-8 bytes of the string; nothing when it holds an unpaired surrogate.
std::optional<std::string> StrictUTF8(CFStringRef str) {
    const CFRange all = CFRangeMake(0, CFStringGetLength(str));
    CFIndex used = 0;
    // This first pass has no buffer and only measures: the result counts UTF-16 units converted,
    // while used receives the bytes needed. With a loss byte of 0 the conversion stops at a unit
    // it cannot convert, so "a", a lone surrogate, "b" gives 1 against a length of 3 and is
    // refused. A lone "é" gives 1 of 1 with used at 2, and an empty string gives 0 of 0 and
    // passes.
    if (CFStringGetBytes(str, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &used) !=
        all.length) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(used), '\0');
    CFStringGetBytes(str, all, kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

// The elements of a list of keys that may be NULL (no keys); their types are not checked.
std::vector<const void*> KeyList(CFArrayRef list, const char* function, const char* what) {
    std::vector<const void*> keys;
    if (list != nullptr) {
        CheckType(list, CFArrayGetTypeID(), function, what);
        // The vector must have its full size before CFArrayGetValues writes into it. The pointers
        // are borrowed from the list and not retained, so the list has to outlive them.
        keys.resize(static_cast<size_t>(CFArrayGetCount(list)));
        CFArrayGetValues(list, CFRangeMake(0, CFArrayGetCount(list)), keys.data());
    }
    return keys;
}

// Turns the pair of names into a scope, and throws if either is NULL or no string. A pair that is
// well typed but not kept, such as (current user, current host) or a literal user name, gives
// nullopt instead, which callers treat as a refusal and not as an error.
std::optional<Scope> ScopeOf(CFStringRef user, CFStringRef host, const char* function) {
    CheckString(user, function, "the user name");
    CheckString(host, function, "the host name");
    const bool anyUser = CFEqual(user, kCFPreferencesAnyUser);
    const bool currentUser = CFEqual(user, kCFPreferencesCurrentUser);
    const bool anyHost = CFEqual(host, kCFPreferencesAnyHost);
    const bool currentHost = CFEqual(host, kCFPreferencesCurrentHost);
    if (currentUser && anyHost) {
        return Scope::User;
    }
    // Both host constants lead to the same host-wide scope, so a value set for (any user, current
    // host) is read back through (any user, any host).
    if (anyUser && (currentHost || anyHost)) {
        return Scope::Host;
    }
    return std::nullopt;
}

// What a name resolves to: the name, the scope, and where the root and the home are (read from
// the environment at every call, as StoreRoot does).
std::string ResolutionRequest(CFStringRef application, Scope scope) {
    std::string request(1, scope == Scope::User ? 'u' : 'h');
    for (const char* variable : {"VELLUMARK_ROOT", "HOME"}) {
        const char* value = std::getenv(variable);
        request += value == nullptr ? "" : value;
        // The NUL ends each variable's text, which cannot hold one itself, so a root "/a" with
        // home "/b/c" and a root "/a/b" with home "/c" make different requests. An unset variable
        // and an empty one make the same request.
        request += '\0';
    }
    // The name goes in as raw UTF-16 units, so a name with an unpaired surrogate, which has no
    // strict UTF-8 form, still gets a request of its own and its refusal can be remembered. For
    // the user scope, no root, home "/home/a" and the name "ab", the request is 1 + 1 + 8 + 4 = 14
    // bytes.
    std::vector<UniChar> units(static_cast<size_t>(CFStringGetLength(application)));
    CFStringGetCharacters(application, CFRangeMake(0, static_cast<CFIndex>(units.size())),
                          units.data());
    request.append(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(UniChar));
    return request;
}

// The domain, or nullptr for a refused name or scope. The caller holds the store's lock.
Domain* DomainFor(CFStringRef application, CFStringRef user, CFStringRef host,
                  const char* function) {
    CheckString(application, function, "the application ID");
    const std::optional<Scope> scope = ScopeOf(user, host, function);
    if (!scope) {
        return nullptr;
    }
    Store& store = Store::Shared();
    std::string request = ResolutionRequest(application, *scope);
    // The optional says whether the request was met before, and the pointer in it may itself be
    // nullptr for a name refused earlier. Testing the pointer instead of the optional would
    // resolve refused names again at each call.
    if (const std::optional<Domain*> known = store.Resolved(request)) {
        return *known;
    }
    // Stays nullptr if the name has no strict UTF-8 form or the layout finds no place for it. Both
    // outcomes are remembered below just like a found domain.
    Domain* domain = nullptr;
    if (const std::optional<std::string> name = StrictUTF8(application)) {
        if (const auto location = StoreLayout::Locate(*name, *scope)) {
            domain = &store.DomainAt(*location);
        }
    }
    // The request is moved away here, so it must not be read after this line. Since it contains
    // the root and the home, a change of either variable leads to a new request and not to the
    // domain of the old place.
    store.RememberResolved(std::move(request), domain);
    return domain;
}

// Whether the value can be stored under a key of a domain's file, one level below the file's
// dictionary, so that every value the store accepts can be written. Whatever the file's format:
// a file in XML whose values XML cannot carry is written in the binary format.
bool FitsInDomainFile(CFPropertyListRef value) {
    const CFTypeID type = CFGetTypeID(value);
    // Containers are tested inside a one-element array, which stands in for the file's dictionary
    // and adds the one level they will be nested by. An array that just reaches the depth limit by
    // itself is therefore refused here, before a write could fail on it.
    if (type != CFArrayGetTypeID() && type != CFDictionaryGetTypeID()) {
        // A leaf is as deep as the level it stands on.
        return CFPropertyListIsValid(value, kCFPropertyListBinaryFormat_v1_0);
    }
    const void* entry = value;
    const cf::Owned<CFArrayRef> holder(CFArrayCreate(nullptr, &entry, 1, &kCFTypeArrayCallBacks));
    return CFPropertyListIsValid(holder.get(), kCFPropertyListBinaryFormat_v1_0);
}

// Sets one key to an immutable deep copy of value (NULL removes it); a value that is no property
// list, or one nested deeper than a file holds, is refused.
void SetChecked(Domain& domain, CFStringRef key, CFPropertyListRef value) {
    // Removal needs no validation and has to branch off before FitsInDomainFile, which asks for
    // the type of the value.
    if (value == nullptr) {
        domain.Set(key, nullptr);
        return;
    }
    // The check runs before the copy, and either one can yield NULL: both ways end in the refusal
    // below. The copy is released when this function returns, and the domain's dictionary keeps
    // its own reference to it.
    const cf::Owned<CFPropertyListRef> copy(
        FitsInDomainFile(value)
            ? CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable)
            : nullptr);
    if (!copy) {
        // A key with an unpaired surrogate has no UTF-8 form and appears as "?" in the message.
        const std::string refusal =
            "the value of the key \"" + StrictUTF8(key).value_or("?") +
            "\" is no property list that a file can hold and was not stored";
        framework::System::DebugLog("CFPreferences: " + refusal);
        // Refuse takes back the key's unsynchronised change as well as declining the new value. If
        // the last synchronised value was 1 and the program then set 2, a refused third value
        // makes the key read 1 again. The domain holds one refusal text, so a later refusal before
        // the next synchronise replaces this one.
        domain.Refuse(key, refusal);
        return;
    }
    domain.Set(key, copy.get());
}

// The result is empty when the bytes are not valid UTF-8, so callers that pass names found on disk
// test it before use.
cf::Owned<CFStringRef> MakeString(const std::string& utf8) {
    return cf::Owned<CFStringRef>(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false));
}

// The text as a new string, NULL when it is empty.
CFStringRef CopyUnlessEmpty(const std::string& text) {
    return text.empty() ? nullptr : MakeString(text).release();
}

// The array retains its elements through the type callbacks, so the vector may release its own
// references afterwards. An empty vector gives an empty array, not NULL.
cf::Owned<CFArrayRef> MakeArray(const std::vector<cf::Owned<CFTypeRef>>& values) {
    std::vector<const void*> refs;
    refs.reserve(values.size());
    for (const auto& value : values) {
        refs.push_back(value.get());
    }
    return cf::Owned<CFArrayRef>(CFArrayCreate(
        nullptr, refs.data(), static_cast<CFIndex>(refs.size()), &kCFTypeArrayCallBacks));
}

// The path goes in as file system bytes and not as a CFString, so a folder name need not be valid
// UTF-8. The last argument marks the URL as a directory.
cf::Owned<CFTypeRef> FolderURL(const std::filesystem::path& folder) {
    const std::string path = folder.string();
    return cf::Owned<CFTypeRef>(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
        true));
}

} // namespace

// Looks in one domain and one scope. A key missing there gives NULL, with no further search in the
// host-wide scope or the global domain.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef application_id) {
    return CFPreferencesCopyValue(key, application_id, kCFPreferencesCurrentUser,
                                  kCFPreferencesAnyHost);
}

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef application_id,
                                         CFStringRef user_name, CFStringRef host_name) {
    CheckString(key, "CFPreferencesCopyValue", "the key");
    // The lock is held until the return, because the Domain pointer and the dictionary behind it
    // may be used only under it. If DomainFor throws for a bad argument, the guard releases the
    // lock.
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, "CFPreferencesCopyValue");
    // CopyValue retains what it returns, so the caller owns a reference that stays valid after the
    // lock is gone, even if the key is changed later.
    return domain ? domain->CopyValue(key) : nullptr;
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value,
                              CFStringRef application_id) {
    CFPreferencesSetValue(key, value, application_id, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
}

// Changes the domain in memory; the file is written by a later synchronise. A refused domain drops
// the change without an error here.
void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef application_id,
                           CFStringRef user_name, CFStringRef host_name) {
    CheckString(key, "CFPreferencesSetValue", "the key");
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, "CFPreferencesSetValue");
    if (domain != nullptr) {
        SetChecked(*domain, key, value);
    }
}

void CFPreferencesSetMultiple(CFDictionaryRef keys_to_set, CFArrayRef keys_to_remove,
                              CFStringRef application_id, CFStringRef user_name,
                              CFStringRef host_name) {
    constexpr const char* kFunction = "CFPreferencesSetMultiple";
    std::vector<const void*> keys;
    std::vector<const void*> values;
    if (keys_to_set != nullptr) {
        CheckType(keys_to_set, CFDictionaryGetTypeID(), kFunction, "the keys to set");
        keys.resize(static_cast<size_t>(CFDictionaryGetCount(keys_to_set)));
        // keys[i] and values[i] belong together, so both vectors need the same size before they
        // are filled. Their pointers are borrowed from keys_to_set.
        values.resize(keys.size());
        CFDictionaryGetKeysAndValues(keys_to_set, keys.data(), values.data());
    }
    std::vector<const void*> removals = KeyList(keys_to_remove, kFunction, "the keys to remove");
    // Nothing changes unless every key is a string.
    for (const auto* list : {&keys, &removals}) {
        for (const void* key : *list) {
            CheckString(key, kFunction, "a key");
        }
    }
    // One lock covers the whole batch, so another thread using these functions sees the domain
    // before the batch or after it, not in between.
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, kFunction);
    if (domain == nullptr) {
        return;
    }
    // Makes room once for the batch; a single change is left to grow the tables by itself. With 3
    // sets and 2 removals, the values get room for 3 more entries and the record of original
    // values for 5, since a removal is recorded there too.
    if (keys.size() + removals.size() > 1) {
        domain->ReserveChanges(static_cast<CFIndex>(keys.size()),
                               static_cast<CFIndex>(removals.size()));
    }
    // Each key is hashed and each value's kind read before it goes in.
    framework::ForEachFetchingAhead(
        keys.size(),
        [&](size_t i) {
            framework::FetchObject(keys[i]);
            framework::FetchObject(values[i]);
        },
        [&](size_t i, bool entry) {
            // Touches the two tables that Set will use, the values and the record of originals,
            // and changes neither.
            domain->PrefetchSet(static_cast<CFStringRef>(keys[i]), entry);
        },
        [&](size_t i) { SetChecked(*domain, static_cast<CFStringRef>(keys[i]), values[i]); });
    // Removals run after the sets, so a key in both lists ends up removed. The record of originals
    // keeps the value from before the first change: a key that was 1, set to 2 and then removed is
    // still recorded as 1.
    framework::ForEachFetchingAhead(
        removals.size(),
        [&](size_t i, bool entry) {
            domain->PrefetchSet(static_cast<CFStringRef>(removals[i]), entry);
        },
        [&](size_t i) { domain->Set(static_cast<CFStringRef>(removals[i]), nullptr); });
}

void _CFPreferencesReplaceAllValues(CFDictionaryRef values, CFStringRef application_id,
                                    CFStringRef user_name, CFStringRef host_name) {
    constexpr const char* kFunction = "_CFPreferencesReplaceAllValues";
    CheckType(values, CFDictionaryGetTypeID(), kFunction, "the values");
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(values)));
    CFDictionaryGetKeysAndValues(values, keys.data(), nullptr);
    // Nothing changes unless every key is a string.
    for (const void* key : keys) {
        CheckString(key, kFunction, "a key");
    }
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, kFunction);
    if (domain == nullptr) {
        return;
    }
    std::vector<CFStringRef> differing;
    std::vector<CFStringRef> missing;
    // Compares against the domain's current values, unsynchronised changes included. With {a: 1,
    // b: 2, d: 5} in the domain and {a: 1, b: 3, c: 4} wanted, differing gets b and c, missing
    // gets d, and a is left alone. The differing keys are borrowed from values, the missing ones
    // from the domain itself.
    domain->Differences(values, differing, missing);
    // The keys stay alive while the domain drops them.
    std::vector<cf::Owned<CFStringRef>> gone;
    for (const CFStringRef key : missing) {
        gone.push_back(cf::Owned<CFStringRef>::retain(key));
    }
    // Sets come before removals: if no key is shared between old and new, removing first would
    // leave the domain empty for a moment.
    for (const CFStringRef key : differing) {
        SetChecked(*domain, key, CFDictionaryGetValue(values, key));
    }
    for (const auto& key : gone) {
        domain->Set(key.get(), nullptr);
    }
    // Needed even when nothing differed, because the file may by now hold keys of other processes
    // that are to go as well.
    domain->WriteExactlyAtNextSynchronize();
}

CFDictionaryRef CFPreferencesCopyMultiple(CFArrayRef keys_to_fetch, CFStringRef application_id,
                                          CFStringRef user_name, CFStringRef host_name) {
    constexpr const char* kFunction = "CFPreferencesCopyMultiple";
    const std::vector<const void*> keys = KeyList(keys_to_fetch, kFunction, "the keys to fetch");
    for (const void* key : keys) {
        CheckString(key, kFunction, "a key");
    }
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, kFunction);
    if (domain == nullptr) {
        return nullptr;
    }
    // NULL and an empty array mean different things: NULL asks for the whole domain, an empty
    // array gives an empty dictionary.
    if (keys_to_fetch == nullptr) {
        return domain->CopyValues();
    }
    const cf::Owned<CFMutableDictionaryRef> found(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const void* key : keys) {
        // A caller's mutable key could change under the answer.
        const cf::Owned<CFStringRef> name(
            CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key)));
        // CopyValue hands over a reference that the owner releases after the dictionary has taken
        // its own. A key without a value is left out, and a key listed twice ends up as one entry.
        if (const cf::Owned<CFPropertyListRef> value{domain->CopyValue(name.get())}) {
            CFDictionarySetValue(found.get(), name.get(), value.get());
        }
    }
    return CFDictionaryCreateCopy(nullptr, found.get());
}

CFArrayRef CFPreferencesCopyKeyList(CFStringRef application_id, CFStringRef user_name,
                                    CFStringRef host_name) {
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, "CFPreferencesCopyKeyList");
    // NULL stands for a refused domain as well as for one without keys, so a caller cannot tell
    // them apart from this answer.
    return domain ? domain->CopyKeyList() : nullptr;
}

// The store's lock is held through the reading and writing of the file, so other preference calls
// in this process wait until it is done.
Boolean CFPreferencesSynchronize(CFStringRef application_id, CFStringRef user_name,
                                 CFStringRef host_name) {
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, "CFPreferencesSynchronize");
    return domain != nullptr && domain->Synchronize();
}

CFIndex _CFPreferencesCatchUp(CFStringRef application_id, CFStringRef user_name,
                              CFStringRef host_name) {
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain = DomainFor(application_id, user_name, host_name, "_CFPreferencesCatchUp");
    // The domain's first successful read raises the count too, even when it finds no file. Callers
    // should compare the answer with an earlier one, not with zero.
    return domain != nullptr ? static_cast<CFIndex>(domain->CatchUp()) : 0;
}

CFStringRef _CFPreferencesCopySynchronizeFailure(CFStringRef application_id, CFStringRef user_name,
                                                 CFStringRef host_name) {
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain =
        DomainFor(application_id, user_name, host_name, "_CFPreferencesCopySynchronizeFailure");
    // A refused name has no Domain that could record a failure, so the reason is given here. NULL
    // would tell the caller that the synchronise had succeeded.
    if (domain == nullptr) {
        return MakeString("the store keeps no domain of that name in that scope").release();
    }
    return CopyUnlessEmpty(domain->Failure());
}

CFStringRef _CFPreferencesCopyReadFailure(CFStringRef application_id, CFStringRef user_name,
                                          CFStringRef host_name) {
    const std::lock_guard lock(Store::Shared().Mutex());
    Domain* domain =
        DomainFor(application_id, user_name, host_name, "_CFPreferencesCopyReadFailure");
    if (domain == nullptr) {
        return nullptr;
    }
    // The text is copied into a new string while the lock is held, since ReadProblem returns a
    // reference to the domain's own member, which the next read overwrites.
    return CopyUnlessEmpty(domain->ReadProblem());
}

Boolean CFPreferencesAppSynchronize(CFStringRef application_id) {
    return CFPreferencesSynchronize(application_id, kCFPreferencesCurrentUser,
                                    kCFPreferencesAnyHost);
}

// Goes by the files in the scope's folders and consults no Domain, so the store's lock is not
// taken. A domain with values set but not yet synchronised is not listed for them, and one whose
// last key was removed leaves the list once the synchronise deletes its file.
CFArrayRef CFPreferencesCopyApplicationList(CFStringRef user_name, CFStringRef host_name) {
    const std::optional<Scope> scope =
        ScopeOf(user_name, host_name, "CFPreferencesCopyApplicationList");
    if (!scope) {
        return nullptr;
    }
    std::vector<cf::Owned<CFTypeRef>> names;
    for (const auto& [name, folders] : prefstore::ApplicationList::Scan(*scope)) {
        // A file name that is not valid UTF-8 makes no string and is skipped, so one odd file does
        // not spoil the list.
        if (cf::Owned<CFStringRef> string = MakeString(name)) {
            // release passes the reference from the string owner to the general one in the vector
            // without a further retain.
            names.emplace_back(string.release());
        }
    }
    return names.empty() ? nullptr : MakeArray(names).release();
}

CFDictionaryRef _CFPreferencesCopyApplicationMap(CFStringRef user_name, CFStringRef host_name) {
    const std::optional<Scope> scope =
        ScopeOf(user_name, host_name, "_CFPreferencesCopyApplicationMap");
    if (!scope) {
        return nullptr;
    }
    const cf::Owned<CFMutableDictionaryRef> map(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [name, folders] : prefstore::ApplicationList::Scan(*scope)) {
        const cf::Owned<CFStringRef> key = MakeString(name);
        std::vector<cf::Owned<CFTypeRef>> urls;
        for (const auto& folder : folders) {
            urls.push_back(FolderURL(folder));
        }
        if (key) {
            // The temporary array lives until the end of this statement, by which time the
            // dictionary has retained it.
            CFDictionarySetValue(map.get(), key.get(), MakeArray(urls).get());
        }
    }
    // An empty map becomes NULL, which also covers the case where no name found could be made into
    // a string.
    if (CFDictionaryGetCount(map.get()) == 0) {
        return nullptr;
    }
    return CFDictionaryCreateCopy(nullptr, map.get());
}

// The strings are what a lookup at run time has to match, so renaming a C++ function here must not
// change the text registered for it.
void _CFPreferencesRegisterRunTimeFunctions() {
    framework::FunctionRegistry::Register("Carbon.framework", "_CFPreferencesCopyApplicationMap",
                                          &_CFPreferencesCopyApplicationMap);
    framework::FunctionRegistry::Register("Carbon.framework",
                                          "CFBundleLoadExecutableAndReturnError",
                                          &CFBundleLoadExecutableAndReturnError);
}

void _CFPreferencesSetSynchronizeFailure(_CFPreferencesSynchronizeFailure failure) {
    using prefstore::WriteFailure;
    // Values other than the two named failures, _kCFPreferencesNoFailure among them, select None.
    // The setting belongs to DomainFile as a whole and not to one domain.
    prefstore::DomainFile::SetInjectedFailure(
        failure == _kCFPreferencesFailBeforeWriting        ? WriteFailure::BeforeWriting
        : failure == _kCFPreferencesFailAfterTemporaryFile ? WriteFailure::AfterTemporaryFileWritten
                                                           : WriteFailure::None);
}

void _CFPreferencesResetForTests() {
    // Waits for calls in progress, which may still hold a Domain pointer. The guard refers to the
    // store's own mutex and unlocks it after Reset, so Reset must leave that mutex in place.
    const std::lock_guard lock(Store::Shared().Mutex());
    Store::Shared().Reset();
    prefstore::DomainFile::SetInjectedFailure(prefstore::WriteFailure::None);
}
