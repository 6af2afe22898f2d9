// Bundles. The two system bundles are built in and immortal; they look their exported data
// symbols up in a table of this library's constants. The Carbon umbrella re-exports everything of
// Core Foundation, so both answer every name of the table. Functions come from a registry.
#include "platform/cf/CFBundle.h"

#include "platform/cf/CFBundleInternal.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFNumberFormatter.h"
#include "platform/cf/CFPreferencesConstants.h"
#include "platform/cf/CFStringEncodings.h"
#include "platform/cf/CFStringInternal.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace cf {
namespace {

// Answers lookups of bundles by identifier and of exported symbols by name. Two built-in bundles
// live in static storage; a FolderBundle is made at run time and holds retains on its parts. Data
// symbols come from a fixed table that only the built-in bundles answer from, while functions come
// from a registry keyed by bundle identifier and name. Both lookups respect one set of hidden
// names, kept in that registry under its mutex.
constinit __CFString core_foundation_id{u"com.apple.CoreFoundation"};
constinit __CFString carbon_id{u"com.apple.Carbon"};
constinit __CFBundle core_foundation_bundle{&core_foundation_id};
constinit __CFBundle carbon_bundle{&carbon_id};

// Gives the address of the constant itself, not its value. For kCFBooleanTrue that is a pointer to
// a CFBooleanRef, which the caller must read through once; for kCFTypeArrayCallBacks it points
// straight at the struct. The const is dropped only to fit the void* result, so the constants must
// still not be written.
template <class T> void* address(const T& constant) {
    return const_cast<void*>(static_cast<const void*>(&constant));
}

// Built on the first call, which the language makes safe across threads, and unchanged afterwards,
// so lookups need no lock.
const std::map<std::string, void*>& exportedData() {
    static const std::map<std::string, void*> table = {
        {"kCFBooleanTrue", address(kCFBooleanTrue)},
        {"kCFBooleanFalse", address(kCFBooleanFalse)},
        {"kCFNull", address(kCFNull)},
        {"kCFAbsoluteTimeIntervalSince1904", address(kCFAbsoluteTimeIntervalSince1904)},
        {"kCFAbsoluteTimeIntervalSince1970", address(kCFAbsoluteTimeIntervalSince1970)},
        {"kCFNumberNaN", address(kCFNumberNaN)},
        {"kCFNumberNegativeInfinity", address(kCFNumberNegativeInfinity)},
        {"kCFNumberPositiveInfinity", address(kCFNumberPositiveInfinity)},
        {"kCFTypeArrayCallBacks", address(kCFTypeArrayCallBacks)},
        {"kCFTypeDictionaryKeyCallBacks", address(kCFTypeDictionaryKeyCallBacks)},
        {"kCFCopyStringDictionaryKeyCallBacks", address(kCFCopyStringDictionaryKeyCallBacks)},
        {"kCFTypeDictionaryValueCallBacks", address(kCFTypeDictionaryValueCallBacks)},
        {"kCFNumberFormatterExponentSymbol", address(kCFNumberFormatterExponentSymbol)},
        {"kCFNumberFormatterMaxFractionDigits", address(kCFNumberFormatterMaxFractionDigits)},
        {"kCFNumberFormatterMinFractionDigits", address(kCFNumberFormatterMinFractionDigits)},
        {"kCFNumberFormatterDecimalSeparator", address(kCFNumberFormatterDecimalSeparator)},
        {"kCFNumberFormatterGroupingSeparator", address(kCFNumberFormatterGroupingSeparator)},
        {"kCFErrorDomainPOSIX", address(kCFErrorDomainPOSIX)},
        {"kCFErrorDomainOSStatus", address(kCFErrorDomainOSStatus)},
        {"kCFErrorDomainCocoa", address(kCFErrorDomainCocoa)},
        {"kCFErrorDescriptionKey", address(kCFErrorDescriptionKey)},
        {"kCFErrorDebugDescriptionKey", address(kCFErrorDebugDescriptionKey)},
        {"kCFPreferencesAnyApplication", address(kCFPreferencesAnyApplication)},
        {"kCFPreferencesCurrentApplication", address(kCFPreferencesCurrentApplication)},
        {"kCFPreferencesAnyHost", address(kCFPreferencesAnyHost)},
        {"kCFPreferencesCurrentHost", address(kCFPreferencesCurrentHost)},
        {"kCFPreferencesAnyUser", address(kCFPreferencesAnyUser)},
        {"kCFPreferencesCurrentUser", address(kCFPreferencesCurrentUser)},
    };
    return table;
}

struct Registry {
    // Guards both containers below; hold it for every read or change of them.
    std::mutex mutex;
    std::set<std::string> hidden;
    std::map<std::pair<std::string, std::string>, void*> functions; // (bundle id, name)
};

Registry& registry() {
    static Immortal<Registry> instance;
    return instance.get();
}

std::string describeBundle(CFTypeRef cf) {
    const CFStringRef id = static_cast<const __CFBundle*>(cf)->identifier;
    // A folder bundle may have no identifier, so NULL is handled before the text is read.
    return "{identifier = " + (id ? utf8Text(id) : std::string("(null)")) + "}";
}

const __CFBundle* checked(CFBundleRef bundle, const char* function) {
    return as<__CFBundle>(bundle, kBundleTypeID, function);
}

// Takes the registry lock itself, and std::mutex is not recursive, so code already holding the
// lock must search the hidden set directly, as CFBundleGetFunctionPointerForName does.
bool isHidden(const std::string& name) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    return r.hidden.count(name) != 0;
}

} // namespace

// Only bundles made from folders are ever finalized: the built-in ones are immortal.
constinit const ClassRecord kBundleClass = {"CFBundle", destroy<FolderBundle>, nullptr, nullptr,
                                            describeBundle};

FolderBundle::FolderBundle(CFURLRef folder_url, CFDictionaryRef info_dictionary, CFStringRef id)
    : __CFBundle(id, false), url(folder_url), info(info_dictionary) {
    // The base class only stores the identifier, so it is retained here with the other two. This
    // list and the one in the destructor must stay the same, or a reference leaks or is released
    // once too often.
    for (const CFTypeRef held : {CFTypeRef(url), CFTypeRef(info), CFTypeRef(identifier)}) {
        if (held != nullptr) {
            CFRetain(held);
        }
    }
}

FolderBundle::~FolderBundle() {
    for (const CFTypeRef held : {CFTypeRef(url), CFTypeRef(info), CFTypeRef(identifier)}) {
        if (held != nullptr) {
            CFRelease(held);
        }
    }
}

const FolderBundle* folderBundle(CFBundleRef bundle, const char* function) {
    const __CFBundle* b = as<__CFBundle>(bundle, kBundleTypeID, function);
    // The immortal flag is what tells the two kinds apart. It makes the downcast valid, as long as
    // every bundle that is not immortal is a FolderBundle.
    return b->immortal ? nullptr : static_cast<const FolderBundle*>(b);
}

} // namespace cf

using namespace cf;

CFTypeID CFBundleGetTypeID() {
    return kBundleTypeID;
}

// Only the two built-in bundles are searched, by exact text. Any other identifier, including that
// of a folder's bundle, gives nullptr.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundle_id) {
    const std::u16string_view id = stringChars(bundle_id, "CFBundleGetBundleWithIdentifier");
    for (__CFBundle* bundle : {&core_foundation_bundle, &carbon_bundle}) {
        if (bundle->identifier->text() == id) {
            return bundle;
        }
    }
    return nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    return checked(bundle, "CFBundleGetIdentifier")->identifier;
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbol_name) {
    // This test comes first, so for a folder's bundle the symbol name is not even looked at.
    if (folderBundle(bundle, "CFBundleGetDataPointerForName") != nullptr) {
        return nullptr; // a folder's bundle exports no constants here
    }
    const std::string name = toUTF8(stringChars(symbol_name, "CFBundleGetDataPointerForName"));
    const auto& table = exportedData();
    const auto found = table.find(name);
    // An unknown name and a hidden one both give nullptr. The lock is taken only for names found
    // in the table.
    return found == table.end() || isHidden(name) ? nullptr : found->second;
}

// Unlike the data lookup, this also serves folder bundles, provided they have an identifier.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef function_name) {
    const __CFBundle* b = checked(bundle, "CFBundleGetFunctionPointerForName");
    const std::string name =
        toUTF8(stringChars(function_name, "CFBundleGetFunctionPointerForName"));
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Without an identifier there is no key to search with.
    if (r.hidden.count(name) != 0 || b->identifier == nullptr) {
        return nullptr;
    }
    // The key is the pair, so a function registered for com.apple.Carbon is not found through
    // com.apple.CoreFoundation.
    const auto found = r.functions.find({utf8Text(b->identifier), name});
    return found == r.functions.end() ? nullptr : found->second;
}

// Hiding leaves a registered function in place, so showing the name again brings it back. Names
// form a set: after hiding one twice, showing it once is enough.
void _CFBundleSetSymbolHidden(const char* symbol_name, bool hidden) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (hidden) {
        r.hidden.insert(symbol_name);
    } else {
        r.hidden.erase(symbol_name);
    }
}

void _CFBundleRegisterFunction(const char* bundle_id, const char* function_name, void* function) {
    // Checked before the names become std::string keys, which cannot be built from NULL.
    if (bundle_id == nullptr || function_name == nullptr) {
        throwInvalid("_CFBundleRegisterFunction", "NULL name");
    }
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (function == nullptr) {
        r.functions.erase({bundle_id, function_name});
    } else {
        // Registering the same pair again replaces the earlier function.
        r.functions[{bundle_id, function_name}] = function;
    }
}
