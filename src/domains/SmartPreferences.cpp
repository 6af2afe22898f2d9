/*
 * Keeps settings by turning framework values into Core Foundation values and back, and tracks
 * whether a synchronisation is owed. SetValue converts through StoredForm, compares the result
 * with what is stored and passes only a real change to SetCFValue; Value reads through CFValue and
 * tries StoredColor before the general conversion. SetValue and Remove raise mDirty, and only a
 * successful Sync lowers it. SetCFValue leaves the flag alone, so code that calls it directly must
 * arrange its own synchronisation.
 */
#include "domains/SmartPreferences.h"

#include "corefoundation/CFBoolean.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFPreferences.h"
#include "corefoundation/CFString.h"
#include "framework/System.h"

namespace {

using CoreFoundation::CFType;
using framework::Variant;

constexpr const char* kSyncFailedLine = "App's prefs sync failed";
constexpr const char* kColorKeys[] = {"r", "g", "b"};

// Keys and values are filled in step, so index i of both belongs together: a colour of 255, 128, 0
// becomes r=255, g=128, b=0.
std::shared_ptr<const CFType> ColorDictionary(const framework::Color& color) {
    const std::int64_t components[] = {color.Red(), color.Green(), color.Blue()};
    std::vector<std::shared_ptr<CFType>> keys;
    std::vector<std::shared_ptr<CFType>> values;
    for (std::size_t i = 0; i < 3; ++i) {
        keys.push_back(CoreFoundation::MakeCFString(kColorKeys[i]));
        values.push_back(std::make_shared<CoreFoundation::CFNumber>(Variant(components[i])));
    }
    return std::make_shared<CoreFoundation::CFDictionary>(keys, values);
}

// The stored form of a framework value (see the header's table).
std::shared_ptr<const CFType> StoredForm(const Variant& value) {
    // Both integer widths share one stored form, so an Int32 5 and an Int64 5 compare equal in
    // SetValue and the second is not written.
    switch (value.GetKind()) {
    case Variant::Kind::Boolean:
        return CoreFoundation::MakeCFBoolean(value.BooleanValue());
    case Variant::Kind::Int32:
    case Variant::Kind::Int64:
        return CoreFoundation::MakeCFNumber(value.Int64Value());
    case Variant::Kind::Single:
    case Variant::Kind::Double:
        return CoreFoundation::MakeCFNumber(value.DoubleValue());
    case Variant::Kind::String: {
        auto text = CoreFoundation::MakeCFString(value.StringValue());
        if (CoreFoundation::IsNil(text)) {
            // Storing the nil wrapper would remove the setting instead.
            throw framework::RuntimeException("a setting's text must be UTF-8");
        }
        return text;
    }
    case Variant::Kind::Color:
        return ColorDictionary(value.ColorValue());
    case Variant::Kind::Object:
        return framework::Cast<CFType>(value.ObjectValue());
    default:
        throw framework::RuntimeException();
    }
}

// The colour a stored dictionary of exactly "r", "g" and "b" stands for.
std::optional<framework::Color> StoredColor(const std::shared_ptr<CFType>& stored) {
    const auto dictionary = std::dynamic_pointer_cast<CoreFoundation::CFDictionary>(stored);
    // The count is checked as well as the keys, so a dictionary holding "r", "g", "b" and a fourth
    // entry stays an ordinary dictionary.
    if (!dictionary || dictionary->Count() != 3) {
        return std::nullopt;
    }
    // A RuntimeException while reading a component or building the colour only means that this is
    // no colour; Value then converts the dictionary in the general way.
    try {
        std::int64_t components[3] = {};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto entry = dictionary->CFValue(CoreFoundation::MakeCFString(kColorKeys[i]),
                                                   CoreFoundation::kImmutable);
            if (CoreFoundation::IsNil(entry)) {
                return std::nullopt;
            }
            components[i] = entry->VariantValue().Int64Value();
        }
        return framework::Color::RGB(components[0], components[1], components[2], 0);
    } catch (const framework::RuntimeException&) {
        return std::nullopt;
    }
}

} // namespace

SmartPreferences::~SmartPreferences() {
    // A virtual call from a destructor reaches this class's own Sync, not an override. Sync logs
    // an ordinary failure itself; the handler below is for exceptions.
    if (!mDirty) {
        return;
    }
    try {
        Sync(false);
    } catch (...) {
        // Shutting down goes on; the settings stay in the store's memory only.
        framework::System::DebugLog(kSyncFailedLine);
    }
}

Variant SmartPreferences::Value(const std::string& key, const Variant& defaultValue,
                                bool writeBack) {
    const auto stored = CFValue(key);
    if (CoreFoundation::IsNil(stored)) {
        // The default goes through SetValue, so one without a stored form raises only when
        // writeBack is set. The caller gets the default as given, not read back: a colour keeps
        // its alpha this time only.
        if (writeBack) {
            SetValue(key, defaultValue);
        }
        return defaultValue;
    }
    if (const auto color = StoredColor(stored)) {
        return *color;
    }
    return stored->VariantValue();
}

bool SmartPreferences::BooleanValue(const std::string& key, bool defaultValue) {
    // The cast gives null for an absent key and for any other type, so both end at the default.
    const auto stored = std::dynamic_pointer_cast<CoreFoundation::CFBoolean>(CFValue(key));
    return stored && !CoreFoundation::IsNil(stored) ? stored->BooleanValue() : defaultValue;
}

void SmartPreferences::SetValue(const std::string& key, const Variant& value) {
    // The comparison is between stored forms, so a colour that differs from the stored one only in
    // alpha counts as unchanged.
    const auto old = CFValue(key);
    const auto stored = StoredForm(value);
    if (!CoreFoundation::IsNil(old) && stored->Equals(old)) {
        return;
    }
    SetCFValue(key, stored);
    mDirty = true;
}

void SmartPreferences::Sync(bool force) {
    if (!force && !mDirty) {
        return;
    }
    if (!CoreFoundation::CFPreferences::Sync()) {
        framework::System::DebugLog(kSyncFailedLine);
        return;
    }
    mDirty = false;
}

void SmartPreferences::Remove(const std::string& key) {
    SetCFValue(key, nullptr);
    mDirty = true;
}

void SmartPreferences::RemoveAll() {
    // Forced, so that the list of keys is taken after a synchronisation even when nothing waits
    // here. Keys returns a vector of its own, which the removals in the loop do not disturb.
    Sync(true);
    for (const std::string& key : Keys()) {
        Remove(key);
    }
    Sync(false);
}

bool SmartPreferences::HasKey(const std::string& key) {
    return !CoreFoundation::IsNil(CFValue(key));
}

std::shared_ptr<CFType> SmartPreferences::CFValue(const std::string& key) {
    return std::dynamic_pointer_cast<CFType>(
        CoreFoundation::CFPreferences::Value(key, CoreFoundation::kImmutable));
}

void SmartPreferences::SetCFValue(const std::string& key,
                                  const std::shared_ptr<const CFType>& value) {
    // The store only reads the value.
    CoreFoundation::CFPreferences::SetValue(
        key, std::const_pointer_cast<CoreFoundation::CFPropertyList>(
                 framework::Cast<const CoreFoundation::CFPropertyList>(value)));
}

std::vector<std::string> SmartPreferences::Keys() {
    return CoreFoundation::CFPreferences::Keys();
}
