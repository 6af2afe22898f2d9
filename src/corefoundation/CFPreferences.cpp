/*
 * Reads, writes, lists, removes and synchronizes preference values of the running application or
 * of a named domain. The functions without an application ID use the platform's
 * current-application constant; those with one convert it to a platform string and turn allUsers
 * into a user and host pair through Scope. These constants are read by name from the Carbon bundle
 * once and then kept in function statics. If a constant or a name cannot be had, the call ends
 * quietly with a null, false, 0 or empty result. Writing and synchronizing are separate calls, and
 * the caller decides when to synchronize.
 */
#include "corefoundation/CFPreferences.h"

#include "corefoundation/ArrayFunctions.h"
#include "corefoundation/CFMutableDictionary.h"
#include "corefoundation/CFString.h"
#include "corefoundation/Detail.h"
#include "corefoundation/PlatformStrings.h"
#include "corefoundation/StoreFunctions.h"
#include "corefoundation/SystemBundles.h"
#include "framework/FunctionRegistry.h"
#include "framework/RuntimeException.h"
#include "platform/cf/CFOwned.h"
#include "platform/prefstore/CFPreferences.h"

namespace CoreFoundation {

namespace {

// A scope constant: marked read before the read, so a read that fails is never repeated.
struct CachedConstant {
    bool read = false;
    CFTypeRef ref = nullptr;
};

CFTypeRef Cached(CachedConstant& constant, CFTypeRef (*reader)()) {
    if (!constant.read) {
        // If the reader throws, its caller sees the exception, and later calls get nullptr without
        // another attempt.
        constant.read = true;
        constant.ref = reader();
    }
    return constant.ref;
}

CFTypeRef ExportedReference(const char* name) {
    const auto bundle = Carbon::Bundle();
    const void* const address = bundle->DataPointerNotRetained(name);
    // The symbol is a variable that holds the reference, so its address has to be read through
    // once. The reference is not retained, as the constant stays the platform's.
    return address == nullptr ? nullptr : *static_cast<const CFTypeRef*>(address);
}

CFStringRef StringRef(CFTypeRef ref) {
    return detail::As<CFStringRef>(ref);
}

std::shared_ptr<CFPropertyList> WrapValue(CFPropertyListRef copied, Mutability mutability) {
    // A null copy means the key has no value; past this point the wrapper owns the copied
    // reference.
    if (copied == nullptr) {
        return nullptr;
    }
    // A value of a type without a property-list class reads as absent; its wrapper releases it.
    return std::dynamic_pointer_cast<CFPropertyList>(CFType::NewObject(copied, true, mutability));
}

// Whether a value of the type reads as a value (a wrapper class that is a property list), asked
// of the factory once per type.
class PropertyListTypes {
public:
    // Types seen before are answered from the list, so a dictionary with 500 strings and 20
    // numbers of one type each builds two probe wrappers, not 520.
    bool Includes(CFTypeRef value) {
        const CFTypeID type = CFGetTypeID(value);
        for (const auto& [known, included] : mTypes) {
            if (known == type) {
                return included;
            }
        }
        // The probe wrapper does not own the value, which still belongs to the dictionary being
        // walked; what counts is whether the wrapper's class is a property list.
        const bool included = std::dynamic_pointer_cast<CFPropertyList>(
                                  CFType::NewObject(value, false, kImmutable)) != nullptr;
        mTypes.emplace_back(type, included);
        return included;
    }

private:
    std::vector<std::pair<CFTypeID, bool>> mTypes;
};

// The tests run from left to right: each pointer is checked before its type is asked, since
// CFGetTypeID must not be given null. A key that is not a string fails, as a read by key name
// could not reach it.
bool ReadsAsValue(const void* key, const void* value, PropertyListTypes& types) {
    return key != nullptr && CFGetTypeID(key) == CFStringGetTypeID() && value != nullptr &&
           types.Includes(value);
}

// The entries that a key-by-key read would answer: the dictionary itself when that is all of them.
CFDictionaryRef CopyReadableEntries(CFDictionaryRef values) {
    struct Readable {
        PropertyListTypes types;
        bool all = true;
        CFMutableDictionaryRef kept = nullptr;
    } readable;
    CFDictionaryApplyFunction(
        values,
        [](const void* key, const void* value, void* context) {
            auto& each = *static_cast<Readable*>(context);
            // After the first unreadable entry the flag stays false and later entries are no
            // longer tested, though the platform still walks them.
            each.all = each.all && ReadsAsValue(key, value, each.types);
        },
        &readable);
    if (readable.all) {
        // Retained so that both ways out hand the caller a reference to release; ValuesForApp
        // wraps either one as owned.
        return detail::As<CFDictionaryRef>(CFRetain(values));
    }
    // With a number under "a" and a value without a property-list class under "b", the second pass
    // keeps just "a". This wrapper must outlive the walk, since readable.kept borrows its
    // reference.
    const CFMutableDictionary kept;
    readable.kept = detail::As<CFMutableDictionaryRef>(kept.Reference());
    CFDictionaryApplyFunction(
        values,
        [](const void* key, const void* value, void* context) {
            auto& each = *static_cast<Readable*>(context);
            if (ReadsAsValue(key, value, each.types)) {
                CFDictionarySetValue(each.kept, key, value);
            }
        },
        &readable);
    // The immutable copy outlives this function, while the wrapper releases the mutable dictionary
    // on return.
    return CFDictionaryCreateCopy(nullptr, detail::As<CFDictionaryRef>(kept.Reference()));
}

// A null value becomes a null reference, which the platform's set functions take as a request to
// remove the key.
CFTypeRef ReferenceOf(const std::shared_ptr<CFPropertyList>& value) {
    return value ? value->Reference() : nullptr;
}

// The domain's scope, or nothing when a constant of it is missing.
bool Scope(bool allUsers, CFTypeRef& user, CFTypeRef& host) {
    CFPreferences::getUserAndHost(allUsers, user, host);
    return user != nullptr && host != nullptr;
}

constexpr const char* kMapLibrary = "Carbon.framework";

CFDictionaryRef CallMapFunction(const char* name, CFTypeRef user, CFTypeRef host) {
    using MapFunction = CFDictionaryRef(CFStringRef, CFStringRef);
    // Looked up by name at run time, so an absent function becomes an exception that
    // ApplicationMap can catch and answer with another name.
    MapFunction* const function = framework::FunctionRegistry::Find<MapFunction>(name, kMapLibrary);
    if (function == nullptr) {
        throw framework::FunctionNotFoundException(std::string(name) + " in " + kMapLibrary);
    }
    return function(StringRef(user), StringRef(host));
}

} // namespace

CFTypeRef CFPreferences::GetAnyHost() {
    return ExportedReference("kCFPreferencesAnyHost");
}

CFTypeRef CFPreferences::GetCurrentApplication() {
    return ExportedReference("kCFPreferencesCurrentApplication");
}

CFTypeRef CFPreferences::GetCurrentUser() {
    return ExportedReference("kCFPreferencesCurrentUser");
}

CFTypeRef CFPreferences::GetCurrentHost() {
    return ExportedReference("kCFPreferencesCurrentHost");
}

CFTypeRef CFPreferences::GetAnyUser() {
    return ExportedReference("kCFPreferencesAnyUser");
}

// This accessor and the four after it each keep a cache of their own, so the bundle lookup of a
// constant waits until something first asks for it.
CFTypeRef CFPreferences::AnyHost() {
    static CachedConstant constant;
    return Cached(constant, &GetAnyHost);
}

CFTypeRef CFPreferences::CurrentApplication() {
    static CachedConstant constant;
    return Cached(constant, &GetCurrentApplication);
}

CFTypeRef CFPreferences::CurrentUser() {
    static CachedConstant constant;
    return Cached(constant, &GetCurrentUser);
}

CFTypeRef CFPreferences::CurrentHost() {
    static CachedConstant constant;
    return Cached(constant, &GetCurrentHost);
}

CFTypeRef CFPreferences::AnyUser() {
    static CachedConstant constant;
    return Cached(constant, &GetAnyUser);
}

// There are two fixed pairs: any user with the current host, or the current user with any host. A
// value written under one pair is not looked for under the other, so readers and writers of a
// domain must agree on allUsers. Either output can come back null; Scope tests for that.
void CFPreferences::getUserAndHost(bool allUsers, CFTypeRef& user, CFTypeRef& host) {
    if (allUsers) {
        user = AnyUser();
        host = CurrentHost();
    } else {
        user = CurrentUser();
        host = AnyHost();
    }
}

// Uses the platform's application lookup, which searches several domains in turn. It may therefore
// find a value under a key that Keys does not list and that ValueForApp would miss in its single
// scope.
std::shared_ptr<CFPropertyList> CFPreferences::Value(const std::string& key,
                                                     Mutability mutability) {
    const CFTypeRef application = CurrentApplication();
    const CFString name(key);
    if (application == nullptr || IsNil(name)) {
        return nullptr;
    }
    return WrapValue(CFPreferencesCopyAppValue(StringRef(name.Reference()), StringRef(application)),
                     mutability);
}

void CFPreferences::SetValue(const std::string& key, const std::shared_ptr<CFPropertyList>& value) {
    const CFTypeRef reference = ReferenceOf(value);
    const CFTypeRef application = CurrentApplication();
    const CFString name(key);
    if (application == nullptr || IsNil(name)) {
        return;
    }
    // A null reference removes the key. The change is just handed over here; Sync is the call that
    // synchronizes it.
    CFPreferencesSetAppValue(StringRef(name.Reference()), reference, StringRef(application));
}

std::vector<std::string> CFPreferences::Keys() {
    std::vector<std::string> keys;
    const CFTypeRef application = CurrentApplication();
    // The keys come from one scope, the current user on any host, which is the pair getUserAndHost
    // gives when allUsers is false.
    const CFTypeRef user = CurrentUser();
    const CFTypeRef host = AnyHost();
    if (application == nullptr || user == nullptr || host == nullptr) {
        return keys;
    }
    const auto list = std::make_shared<CFArray>(
        CFPreferencesCopyKeyList(StringRef(application), StringRef(user), StringRef(host)), true);
    for (std::int64_t i = 0; i < list->Count(); ++i) {
        keys.push_back(CFStringRefValue(list, i)->StringValue());
    }
    return keys;
}

bool CFPreferences::Sync() {
    const CFTypeRef application = CurrentApplication();
    // The null test comes first, so a missing constant reads as a failed synchronization and the
    // platform is not called.
    return application != nullptr && CFPreferencesAppSynchronize(StringRef(application)) != 0;
}

std::shared_ptr<CFPropertyList> CFPreferences::ValueForApp(const std::string& key,
                                                           const std::string& applicationID,
                                                           bool allUsers, Mutability mutability) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString name(key);
    const CFString domain(applicationID);
    // Scope runs first and fills user and host; the platform call below is reached when both of
    // them, the key and the domain are present.
    if (!Scope(allUsers, user, host) || IsNil(name) || IsNil(domain)) {
        return nullptr;
    }
    return WrapValue(CFPreferencesCopyValue(StringRef(name.Reference()),
                                            StringRef(domain.Reference()), StringRef(user),
                                            StringRef(host)),
                     mutability);
}

void CFPreferences::SetValueForApp(const std::string& key, const std::string& applicationID,
                                   bool allUsers, const std::shared_ptr<CFPropertyList>& value) {
    const CFTypeRef reference = ReferenceOf(value);
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString name(key);
    const CFString domain(applicationID);
    if (!Scope(allUsers, user, host) || IsNil(name) || IsNil(domain)) {
        return;
    }
    CFPreferencesSetValue(StringRef(name.Reference()), reference, StringRef(domain.Reference()),
                          StringRef(user), StringRef(host));
}

std::vector<std::string> CFPreferences::KeysForApp(const std::string& applicationID,
                                                   bool allUsers) {
    std::vector<std::string> keys;
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString domain(applicationID);
    if (!Scope(allUsers, user, host) || IsNil(domain)) {
        return keys;
    }
    const auto list = std::make_shared<CFArray>(
        CFPreferencesCopyKeyList(StringRef(domain.Reference()), StringRef(user), StringRef(host)),
        true);
    for (std::int64_t i = 0; i < list->Count(); ++i) {
        // A key that is not a string raises, and the keys gathered so far are lost with the
        // exception.
        const auto key = std::dynamic_pointer_cast<CFString>(CFValue(list, i, kImmutable));
        if (!key) {
            throw framework::IllegalCastException();
        }
        keys.push_back(key->StringValue());
    }
    return keys;
}

std::shared_ptr<CFDictionary> CFPreferences::ValuesForApp(const std::string& applicationID,
                                                          bool allUsers) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString domain(applicationID);
    if (!Scope(allUsers, user, host) || IsNil(domain)) {
        return nullptr;
    }
    // A null key list asks for the whole scope in one read, instead of one read per key.
    const CFDictionary all(CFPreferencesCopyMultiple(nullptr, StringRef(domain.Reference()),
                                                     StringRef(user), StringRef(host)),
                           true);
    // An empty domain gives nullptr. A domain whose entries are all unreadable passes this test
    // and gives an empty dictionary instead, so callers have to handle both.
    if (all.Count() == 0) {
        return nullptr;
    }
    return std::make_shared<CFDictionary>(
        CopyReadableEntries(detail::As<CFDictionaryRef>(all.Reference())), true);
}

bool CFPreferences::SyncForApp(const std::string& applicationID, bool allUsers) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString domain(applicationID);
    // False stands for a missing scope or name as well as for a synchronization that failed.
    return Scope(allUsers, user, host) && !IsNil(domain) &&
           CFPreferencesSynchronize(StringRef(domain.Reference()), StringRef(user),
                                    StringRef(host)) != 0;
}

std::int64_t CFPreferences::CatchUpForApp(const std::string& applicationID, bool allUsers) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString domain(applicationID);
    // The 0 here means that the store was not asked; otherwise its number is passed on unchanged.
    if (!Scope(allUsers, user, host) || IsNil(domain)) {
        return 0;
    }
    return _CFPreferencesCatchUp(StringRef(domain.Reference()), StringRef(user), StringRef(host));
}

std::string CFPreferences::SyncFailure(const std::string& applicationID, bool allUsers) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString domain(applicationID);
    if (!Scope(allUsers, user, host) || IsNil(domain)) {
        return {};
    }
    const CFString failure(_CFPreferencesCopySynchronizeFailure(StringRef(domain.Reference()),
                                                                StringRef(user), StringRef(host)),
                           true);
    // Empty text stands for no reported failure and also, above, for a scope or name that cannot
    // be had, so it does not prove that a synchronization worked.
    return IsNil(failure) ? std::string() : failure.StringValue();
}

void CFPreferences::RemoveAll(const std::string& applicationID, bool allUsers) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString domain(applicationID);
    if (!Scope(allUsers, user, host) || IsNil(domain)) {
        return;
    }
    // The keys now in the scope are listed first and handed back as the list to remove, with no
    // values to set. The wrapper owns the list and must live until that call returns.
    const CFArray keys(
        CFPreferencesCopyKeyList(StringRef(domain.Reference()), StringRef(user), StringRef(host)),
        true);
    CFPreferencesSetMultiple(nullptr, detail::As<CFArrayRef>(keys.Reference()),
                             StringRef(domain.Reference()), StringRef(user), StringRef(host));
}

void CFPreferences::RemoveMultiple(const std::string& applicationID, bool allUsers,
                                   const std::vector<std::string>& keys) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    const CFString domain(applicationID);
    if (keys.empty() || !Scope(allUsers, user, host) || IsNil(domain)) {
        return;
    }
    // The strings are owned by names and merely borrowed by references, so names has to stay alive
    // until the array exists. With three keys of which one cannot be converted, names ends with
    // three entries, one of them null, and references with two.
    std::vector<cf::Owned<CFStringRef>> names;
    names.reserve(keys.size());
    std::vector<const void*> references;
    references.reserve(keys.size());
    for (const std::string& key : keys) {
        // Read as keys are read, half of a surrogate pair included; a text no key can have names
        // none, and the others still go.
        if (const CFStringRef name =
                names.emplace_back(detail::CreatePlatformString(key, kCFStringEncodingUTF8))
                    .get()) {
            references.push_back(name);
        }
    }
    if (references.empty()) {
        return;
    }
    // The callbacks make the array retain its strings, and the owner releases the array once the
    // removal has been handed over.
    const cf::Owned<CFArrayRef> list(CFArrayCreate(nullptr, references.data(),
                                                   static_cast<CFIndex>(references.size()),
                                                   &kCFTypeArrayCallBacks));
    CFPreferencesSetMultiple(nullptr, list.get(), StringRef(domain.Reference()), StringRef(user),
                             StringRef(host));
}

namespace {

using DictionaryWrite = void (*)(CFDictionaryRef values, CFStringRef domain, CFStringRef user,
                                 CFStringRef host);

// Hands the dictionary to a write of the named domain in the scope; a nil dictionary raises
// NilObjectException, a scope or name that cannot be had writes nothing.
void WriteDictionary(const std::string& applicationID, bool allUsers,
                     const std::shared_ptr<const CFDictionary>& values, DictionaryWrite write) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    // The answer is kept rather than acted on at once, so a nil dictionary raises even where the
    // scope is missing, instead of being hidden by the quiet return.
    const bool scoped = Scope(allUsers, user, host);
    if (IsNil(values)) {
        throw framework::NilObjectException();
    }
    const CFString domain(applicationID);
    if (!scoped || IsNil(domain)) {
        return;
    }
    write(detail::As<CFDictionaryRef>(values->Reference()), StringRef(domain.Reference()),
          StringRef(user), StringRef(host));
}

} // namespace

void CFPreferences::SetMultiple(const std::string& applicationID, bool allUsers,
                                const std::shared_ptr<const CFDictionary>& values) {
    WriteDictionary(
        applicationID, allUsers, values,
        [](CFDictionaryRef set, CFStringRef domain, CFStringRef user, CFStringRef host) {
            // The null second argument names no keys to remove, so entries of the domain that the
            // dictionary lacks stay as they are.
            CFPreferencesSetMultiple(set, nullptr, domain, user, host);
        });
}

void CFPreferences::ReplaceAll(const std::string& applicationID, bool allUsers,
                               const std::shared_ptr<const CFDictionary>& values) {
    // The store function takes the same four arguments in the same order, so it serves as the
    // write itself.
    WriteDictionary(applicationID, allUsers, values, &_CFPreferencesReplaceAllValues);
}

std::shared_ptr<CFArray> CFPreferences::AllApplications(bool allUsers) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    if (!Scope(allUsers, user, host)) {
        return nullptr;
    }
    const CFArrayRef list = CFPreferencesCopyApplicationList(StringRef(user), StringRef(host));
    // A missing list gives a null pointer, not a wrapper holding nil; otherwise the copied
    // reference passes to the wrapper.
    return list == nullptr ? nullptr : std::make_shared<CFArray>(list, true);
}

std::shared_ptr<CFDictionary> CFPreferences::ApplicationMap(bool allUsers) {
    CFTypeRef user = nullptr;
    CFTypeRef host = nullptr;
    if (!Scope(allUsers, user, host)) {
        return nullptr;
    }
    // CallMapFunction finds its function through the registry, so the registration has to come
    // before it.
    detail::EnsureStoreFunctionsRegistered();
    CFDictionaryRef map = nullptr;
    // The underscored name is tried first, and the plain one when the first is not found. With
    // neither there is no map and the answer is nullptr; exceptions of unrelated types pass
    // through to the caller.
    try {
        map = CallMapFunction("_CFPreferencesCopyApplicationMap", user, host);
    } catch (const framework::FunctionNotFoundException&) {
        try {
            map = CallMapFunction("CFPreferencesCopyApplicationMap", user, host);
        } catch (const framework::FunctionNotFoundException&) {
            return nullptr;
        }
    }
    return map == nullptr ? nullptr : std::make_shared<CFDictionary>(map, true);
}

} // namespace CoreFoundation
