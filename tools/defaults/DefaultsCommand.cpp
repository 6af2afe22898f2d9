/*
 * Runs one command line against the preferences store and turns the outcome into text and an exit
 * status. Run checks the store root, Dispatch picks a verb by its name and word count, and the
 * verb's function works through a Domain, which holds the name its store calls use. Changes are
 * set first and then synchronized. A lookup that finds nothing asks CheckReadable about a damaged
 * file before it reports something missing. Problems travel as Failure exceptions up to Run, which
 * prints them to err.
 */
#include "DefaultsCommand.h"

#include "EchoedText.h"
#include "OldStyleWriter.h"
#include "ValueArguments.h"

#include "framework/StoreRoot.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDate.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFString.h"
#include "platform/prefstore/CFPreferences.h"
#include "platform/prefstore/StoreLayout.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace defaults {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr char kUsageText[] =
    "usage: defaults domains\n"
    "       defaults read DOMAIN [KEY]\n"
    "       defaults write DOMAIN KEY VALUE\n"
    "       defaults delete DOMAIN [KEY]\n"
    "DOMAIN: a domain name, -g for the global domain, or the absolute path of a domain\n"
    "        file inside the store root\n"
    "VALUE:  -string S | -int N | -float F | -bool YES/NO | -date D | -data HEX |\n"
    "        -array ELEMENT... | -array-add ELEMENT... | -dict KEY ELEMENT... |\n"
    "        -dict-add KEY ELEMENT... | property-list text | a plain string\n";

// Carries a message that is complete for the user: Run prints it as it is, while other exceptions
// get a "defaults: " prefix.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text as one word of a POSIX shell, quoted so that nothing in it is special.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
        // quote and opens the word again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Throws instead of returning null, so callers can pass the result straight to the store without a
// check of their own.
cf::Owned<CFStringRef> MakeString(const std::string& text) {
    cf::Owned<CFStringRef> str(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
    if (!str) {
        throw Failure("Not UTF-8: " + Echoed(text));
    }
    return str;
}

// One domain of the current user, addressed by the name the user typed.
class Domain {
public:
    explicit Domain(const std::string& word) : mShown(Echoed(word)) {
        std::string name = word;
        // The three spellings end up as one store name and one shown name, so messages read the
        // same whichever was typed.
        if (word == "-g" || word == "-globalDomain" || word == "NSGlobalDomain") {
            name = prefstore::StoreLayout::kAnyApplicationName;
            mShown = "NSGlobalDomain";
        } else if (name.starts_with('/') &&
                   name.ends_with(prefstore::StoreLayout::kFileExtension)) {
            // Only an absolute path loses its extension; a plain name that ends the same way is
            // kept whole. This has to happen before Locate and MakeString, which both take the
            // shortened name.
            name.resize(name.size() - prefstore::StoreLayout::kFileExtension.size());
        }
        std::optional<prefstore::DomainLocation> location =
            prefstore::StoreLayout::Locate(name, prefstore::Scope::User);
        // Stops an unusable name in the constructor, so a Domain that exists has both its location
        // and its store name.
        if (!location) {
            throw Failure("Not a usable domain name: " + Echoed(word));
        }
        mLocation = std::move(*location);
        mName = MakeString(name);
    }

    // Throws when the domain's file exists but cannot be read, so that a damaged file is not
    // reported as a missing domain. removing: the command would have removed something, so the
    // message says how to remove the domain by hand. The store says what it found when it read
    // the file: it is not read again.
    void CheckReadable(bool removing = false) const {
        const cf::Owned<CFStringRef> problem(_CFPreferencesCopyReadFailure(
            mName.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
        // Returning normally means the store reported no read failure. Callers then go on to their
        // own message or, in Merged, to the new value alone.
        if (!problem) {
            return;
        }
        const std::filesystem::path file = mLocation.Resolve();
        std::string message = "The file of domain " + mShown + " cannot be read (" +
                              Utf8Text(problem.get()) + "): " + file.string();
        if (removing) {
            // The path is quoted for the shell because the user is expected to paste this command,
            // and a path may hold spaces or quotes.
            message += "\nNothing was changed. To remove the whole domain, delete its file by "
                       "hand:\n    rm " +
                       ShellQuoted(file.string());
        }
        throw Failure(message);
    }

    const std::string& Shown() const { return mShown; }

    // The result can be null; ExistingKeys turns that into a Failure.
    cf::Owned<CFArrayRef> Keys() const {
        return cf::Owned<CFArrayRef>(CFPreferencesCopyKeyList(
            mName.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    }
    // Every key with its value, in one read of the store.
    cf::Owned<CFDictionaryRef> Values() const {
        return cf::Owned<CFDictionaryRef>(CFPreferencesCopyMultiple(
            nullptr, mName.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    }
    cf::Owned<CFPropertyListRef> Value(CFStringRef key) const {
        return cf::Owned<CFPropertyListRef>(CFPreferencesCopyValue(
            key, mName.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    }
    // A null value removes the key, which is how Delete uses it. Callers follow this with
    // Synchronize, which is where a failed write is reported.
    void Set(CFStringRef key, CFPropertyListRef value) const {
        CFPreferencesSetValue(key, value, mName.get(), kCFPreferencesCurrentUser,
                              kCFPreferencesAnyHost);
    }
    void RemoveAll(CFArrayRef keys) const {
        // The first argument, the values to set, is null, so this call only removes the listed
        // keys.
        CFPreferencesSetMultiple(nullptr, keys, mName.get(), kCFPreferencesCurrentUser,
                                 kCFPreferencesAnyHost);
    }
    void Synchronize() const {
        if (CFPreferencesSynchronize(mName.get(), kCFPreferencesCurrentUser,
                                     kCFPreferencesAnyHost)) {
            return;
        }
        // The store's reason may be null, so the message has a fallback text.
        const cf::Owned<CFStringRef> why(_CFPreferencesCopySynchronizeFailure(
            mName.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
        throw Failure("Could not write the domain " + mShown + ": " +
                      (why ? Utf8Text(why.get()) : std::string("the store refused it")) +
                      ". Nothing was changed.");
    }

private:
    std::string mShown;
    prefstore::DomainLocation mLocation;
    cf::Owned<CFStringRef> mName;
};

// Returns a list that is not null or throws. The removing flag only reaches CheckReadable, where
// it adds the advice on deleting the file by hand.
cf::Owned<CFArrayRef> ExistingKeys(const Domain& domain, bool removing = false) {
    cf::Owned<CFArrayRef> keys = domain.Keys();
    if (!keys) {
        domain.CheckReadable(removing);
        throw Failure("Domain " + domain.Shown() + " does not exist");
    }
    return keys;
}

int Domains(std::ostream& out) {
    const cf::Owned<CFArrayRef> names(
        CFPreferencesCopyApplicationList(kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    // A null list counts as no domains: the loop is skipped, and the output is an empty line with
    // status 0.
    for (CFIndex i = 0; names && i < CFArrayGetCount(names.get()); ++i) {
        out << (i == 0 ? "" : ", ")
            << Utf8Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(names.get(), i)));
    }
    out << "\n";
    return 0;
}

int Read(const Domain& domain, const std::optional<std::string>& key, std::ostream& out) {
    if (!key) {
        const cf::Owned<CFDictionaryRef> all = domain.Values();
        // A domain without keys is reported like one that does not exist, once a read failure has
        // been ruled out.
        if (!all || CFDictionaryGetCount(all.get()) == 0) {
            domain.CheckReadable();
            throw Failure("Domain " + domain.Shown() + " does not exist");
        }
        out << WriteOldStyle(all.get()) << "\n";
        return 0;
    }
    // The temporary key string lives until the end of this statement, so the borrowed reference is
    // valid throughout the lookup.
    const cf::Owned<CFPropertyListRef> value = domain.Value(MakeString(*key).get());
    if (!value) {
        domain.CheckReadable();
        throw Failure("The domain/default pair of (" + domain.Shown() + ", " + Echoed(*key) +
                      ") does not exist");
    }
    // A string is printed without quotes or escapes so that scripts can use it directly; other
    // types go through WriteOldStyle.
    const bool isString = CFGetTypeID(value.get()) == CFStringGetTypeID();
    out << (isString ? Utf8Text(static_cast<CFStringRef>(value.get())) : WriteOldStyle(value.get()))
        << "\n";
    return 0;
}

// The article is part of the result because Merged puts it straight into "is ..., not ...".
const char* TypeName(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    return type == CFArrayGetTypeID()        ? "an array"
           : type == CFDictionaryGetTypeID() ? "a dictionary"
           : type == CFStringGetTypeID()     ? "a string"
           : type == CFDataGetTypeID()       ? "data"
           : type == CFDateGetTypeID()       ? "a date"
           : type == CFBooleanGetTypeID()    ? "a boolean"
           : type == CFNumberGetTypeID()     ? "a number"
                                             : "another type";
}

// The key's value with the new elements or entries added; the new ones alone when it has none.
cf::Owned<CFPropertyListRef> Merged(const Domain& domain, const std::string& key, CFStringRef name,
                                    const ValueResult& result) {
    const cf::Owned<CFPropertyListRef> old = domain.Value(name);
    if (!old) {
        // Without this check an unreadable file would look like a key with no value, and Write
        // would go on to set the new elements alone.
        domain.CheckReadable();
        return result.value;
    }
    // Write calls this only when the merge is not Replace; whatever is not ArrayAdd is handled as
    // dictionary entries.
    const bool toArray = result.merge == ValueMerge::ArrayAdd;
    const CFTypeID wanted = toArray ? CFArrayGetTypeID() : CFDictionaryGetTypeID();
    // The casts of the old value below rely on this check. It also keeps a value of another type
    // from being overwritten by an add.
    if (CFGetTypeID(old.get()) != wanted) {
        throw Failure("The value of " + Echoed(key) + " in domain " + domain.Shown() + " is " +
                      TypeName(old.get()) + ", not " + (toArray ? "an array" : "a dictionary") +
                      "; nothing was changed");
    }
    if (toArray) {
        cf::Owned<CFMutableArrayRef> merged(
            CFArrayCreateMutableCopy(nullptr, 0, static_cast<CFArrayRef>(old.get())));
        const auto added = static_cast<CFArrayRef>(result.value.get());
        // Elements are appended in order and duplicates stay: (a, b) with (b, c) added gives (a,
        // b, b, c).
        for (CFIndex i = 0; i < CFArrayGetCount(added); ++i) {
            CFArrayAppendValue(merged.get(), CFArrayGetValueAtIndex(added, i));
        }
        return cf::Owned<CFPropertyListRef>(merged.release());
    }
    cf::Owned<CFMutableDictionaryRef> merged(
        CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(old.get())));
    const auto added = static_cast<CFDictionaryRef>(result.value.get());
    // CFDictionaryGetKeysAndValues fills plain C arrays without knowing their size, so both
    // vectors must have the full count beforehand. The pointers are borrowed from the added
    // dictionary, which result keeps alive.
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(added)));
    std::vector<const void*> values(keys.size());
    CFDictionaryGetKeysAndValues(added, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        // An existing key takes the new value: {a = 1; b = 2;} with {b = 3;} added gives {a = 1; b
        // = 3;}. Only the top level is merged; a nested dictionary is replaced whole.
        CFDictionarySetValue(merged.get(), keys[i], values[i]);
    }
    return cf::Owned<CFPropertyListRef>(merged.release());
}

// Key conversion, value parsing and merging can each throw, so they all come before Set. Bad input
// therefore ends the command before the store is given a change.
int Write(const Domain& domain, const std::string& key, const std::vector<std::string>& words) {
    const cf::Owned<CFStringRef> name = MakeString(key);
    const ValueResult result = ParseValueArguments(words);
    if (!result.value) {
        throw Failure(result.error);
    }
    const cf::Owned<CFPropertyListRef> value = result.merge == ValueMerge::Replace
                                                   ? result.value
                                                   : Merged(domain, key, name.get(), result);
    domain.Set(name.get(), value.get());
    domain.Synchronize();
    return 0;
}

int Delete(const Domain& domain, const std::optional<std::string>& key) {
    if (!key) {
        // The list is owned by a temporary that lasts until RemoveAll returns.
        domain.RemoveAll(ExistingKeys(domain, true).get());
        domain.Synchronize();
        return 0;
    }
    const cf::Owned<CFStringRef> name = MakeString(*key);
    // The lookup comes first so that deleting a key that is not there is an error and not a silent
    // success.
    if (!domain.Value(name.get())) {
        domain.CheckReadable(true);
        throw Failure("The domain/default pair of (" + domain.Shown() + ", " + Echoed(*key) +
                      ") does not exist; nothing was changed");
    }
    domain.Set(name.get(), nullptr);
    domain.Synchronize();
    return 0;
}

// A store root that does not exist is a mistake in VELLUMARK_ROOT, not a store to make.
void CheckStoreRoot() {
    const std::filesystem::path root = framework::StoreRoot::MachineRoot();
    std::error_code error;
    // With the error_code overload a failed lookup gives false instead of throwing, so it ends in
    // the same message. A root that is a plain file is refused too.
    if (!std::filesystem::is_directory(root, error)) {
        throw Failure("The store root " + root.string() +
                      " does not exist; set VELLUMARK_ROOT to an existing folder");
    }
}

// Keeps a left-out KEY apart from an empty one: "read D" gives nothing for index 2, while an empty
// third word gives an empty string.
std::optional<std::string> OptionalWord(const std::vector<std::string>& words, size_t index) {
    return index < words.size() ? std::optional<std::string>(words[index]) : std::nullopt;
}

// The exit status, or nothing when the words are no valid command.
std::optional<int> Dispatch(const std::vector<std::string>& words, std::ostream& out) {
    const std::string verb = words.empty() ? "" : words.front();
    // The count includes the verb, so a write needs at least four words: verb, domain, key and one
    // word of value. A known verb with a wrong count falls through to the usage text.
    const size_t count = words.size();
    if (verb == "domains" && count == 1) {
        return Domains(out);
    }
    if (verb == "read" && (count == 2 || count == 3)) {
        return Read(Domain(words[1]), OptionalWord(words, 2), out);
    }
    if (verb == "write" && count >= 4) {
        // Everything from the fourth word on belongs to the value, since arrays and dictionaries
        // take several words.
        return Write(Domain(words[1]), words[2], {words.begin() + 3, words.end()});
    }
    if (verb == "delete" && (count == 2 || count == 3)) {
        return Delete(Domain(words[1]), OptionalWord(words, 2));
    }
    return std::nullopt;
}

} // namespace

int Run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // Help is answered before the store root is checked, so it works without a store.
    if (words.size() == 1 && (words[0] == "help" || words[0] == "-h" || words[0] == "--help")) {
        out << kUsageText;
        return 0;
    }
    try {
        CheckStoreRoot();
        // This tests whether there is a status, not its value, so a status of 0 is returned as
        // well and only an unknown command reaches the usage text.
        if (const std::optional<int> status = Dispatch(words, out)) {
            return *status;
        }
        err << kUsageText;
        return kUsage;
    } catch (const Failure& failure) {
        // Failure is itself a std::exception, so its handler has to stand before the general one.
        err << failure.what() << "\n";
        return kFailed;
    } catch (const std::exception& error) {
        err << "defaults: " << error.what() << "\n";
        return kFailed;
    }
}

} // namespace defaults
