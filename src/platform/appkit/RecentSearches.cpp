/*
 * Keeps lists of search texts in the program's preferences and words the menu that shows them.
 * Loading and saving convert between C++ strings and a CFArray through StringsOf and StringArray.
 * WithRecentSearch and LimitedRecentSearches work on plain lists and store nothing, so a caller
 * loads, changes and saves in separate steps. Nothing is cached here: each load asks the
 * preferences again.
 */
#include "platform/appkit/RecentSearches.h"

#include "framework/System.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFString.h"
#include "platform/objc/FoundationInternal.h"
#include "platform/prefstore/CFPreferences.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace appkit {

namespace {

// The created string arrives with a retain, which the owner takes over and gives up when it goes.
cf::Owned<CFStringRef> MakeString(const std::string& text) {
    return cf::Owned<CFStringRef>(objc::internal::CreateString(text));
}

} // namespace

std::string RecentSearchesKey(const std::string& autosaveName) {
    return "Recent Searches " + autosaveName;
}

std::vector<std::string> LoadRecentSearches(const std::string& autosaveName) {
    const auto key = MakeString(RecentSearchesKey(autosaveName));
    const cf::Owned<CFPropertyListRef> stored(
        CFPreferencesCopyAppValue(key.get(), kCFPreferencesCurrentApplication));
    // The null test comes first because CFGetTypeID needs an object. A value of another type under
    // this key counts as no searches and stays stored.
    if (!stored || CFGetTypeID(stored.get()) != CFArrayGetTypeID()) {
        return {};
    }
    return StringsOf(static_cast<CFArrayRef>(stored.get()));
}

void SaveRecentSearches(const std::string& autosaveName, const std::vector<std::string>& searches) {
    const auto key = MakeString(RecentSearchesKey(autosaveName));
    CFPreferencesSetAppValue(key.get(), StringArray(searches).get(),
                             kCFPreferencesCurrentApplication);
    // The log line is the sole sign of failure; the caller gets no result to test.
    if (!CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication)) {
        framework::System::DebugLog("Recent searches not saved for " + autosaveName);
    }
}

cf::Owned<CFArrayRef> StringArray(const std::vector<std::string>& strings) {
    // Holds the strings until CFArrayCreate has retained them through its callbacks. A text that
    // yields no string is left out, so the array can be shorter than the list.
    std::vector<cf::Owned<CFStringRef>> kept;
    std::vector<CFTypeRef> values;
    for (const std::string& text : strings) {
        kept.push_back(MakeString(text));
        if (kept.back()) {
            values.push_back(kept.back().get());
        }
    }
    return cf::Owned<CFArrayRef>(CFArrayCreate(kCFAllocatorDefault, values.data(),
                                               static_cast<CFIndex>(values.size()),
                                               &kCFTypeArrayCallBacks));
}

std::vector<std::string> StringsOf(CFArrayRef array) {
    std::vector<std::string> strings;
    const CFIndex count = array ? CFArrayGetCount(array) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        // The element is borrowed from the array, so it is read but not released.
        const CFTypeRef element = CFArrayGetValueAtIndex(array, i);
        if (element != nullptr && CFGetTypeID(element) == CFStringGetTypeID()) {
            strings.push_back(objc::internal::ReadString(static_cast<CFStringRef>(element)));
        }
    }
    return strings;
}

std::vector<std::string> WithRecentSearch(std::vector<std::string> searches,
                                          const std::string& search, std::int64_t limit) {
    if (search.empty() || limit <= 0) {
        return searches;
    }
    // Matching is exact, so "Cat" and "cat" are two searches. With a, b, c in the list, search c
    // and limit 2, the list becomes a, b, then c, a, b, and is cut to c, a.
    std::erase(searches, search);
    searches.insert(searches.begin(), search);
    if (static_cast<std::int64_t>(searches.size()) > limit) {
        searches.resize(static_cast<std::size_t>(limit));
    }
    return searches;
}

std::vector<std::string> LimitedRecentSearches(const std::vector<std::string>& searches,
                                               std::int64_t limit) {
    std::vector<std::string> kept;
    for (const std::string& search : searches) {
        // Tested before each addition, so a limit of 0 or less gives an empty list, unlike in
        // WithRecentSearch. Duplicates use up no room: a, b, a, c with limit 3 gives a, b, c.
        if (static_cast<std::int64_t>(kept.size()) >= limit) {
            break;
        }
        if (std::find(kept.begin(), kept.end(), search) == kept.end()) {
            kept.push_back(search);
        }
    }
    return kept;
}

std::string LocalizedRecentsMenuText(RecentsMenuText text, const std::string& language) {
    struct Entry {
        const char* key;
        const char* english;
    };
    static constexpr Entry kEntries[] = {
        {"NSSearchField.RecentSearchesLocalizedText", "Recent Searches"},
        {"NSSearchField.NoRecentSearchesLocalizedText", "No Recent Searches"},
        {"NSSearchField.ClearSearchesLocalizedText", "Clear"},
    };
    // The enum value is the index, so the entries must stay in the order of RecentsMenuText.
    const Entry& entry = kEntries[static_cast<int>(text)];
    const QString interfaceLanguage = QLocale().uiLanguages().value(0).section(u'-', 0, 0);
    // Both sides are reduced to the bare language before they are compared: "de-DE" and "de_AT"
    // both become "de".
    const QString asked = QString::fromStdString(language).section(u'-', 0, 0).section(u'_', 0, 0);
    if (!asked.isEmpty() && asked.compare(interfaceLanguage, Qt::CaseInsensitive) != 0) {
        return entry.english;
    }
    const QString translated = QCoreApplication::translate("NSSearchField", entry.key);
    // QCoreApplication::translate answers the source text when it finds no translation, so getting
    // the key back means the English text is used.
    if (translated == QLatin1String(entry.key)) {
        return entry.english;
    }
    return translated.toStdString();
}

} // namespace appkit
