#pragma once
// The program's own settings, in its own domain of the preferences store (current application,
// current user, any host). Every read asks the store and every write goes to the store at once;
// only the synchronisation waits (Sync, and the destructor while changes are unsynchronised).
//
// Stored forms of the values given to SetValue:
//   Boolean                -> boolean
//   Int32, Int64           -> 64-bit integer number
//   Single, Double         -> 64-bit float number
//   String (UTF-8)         -> string
//   Color                  -> dictionary {"r", "g", "b"} of integers 0..255 (alpha not kept)
//   object                 -> the Core Foundation value itself; it must be a property list
//   anything else, nil too -> framework::RuntimeException, nothing written
// Reading answers the stored value as a framework value (CFType::VariantValue), except that a
// dictionary of exactly the three entries "r", "g", "b" reads as a Color.
//
// Reach the one instance through the application object: App::Instance().Prefs().

#include "corefoundation/CFType.h"
#include "framework/Variant.h"

#include <memory>
#include <string>
#include <vector>

class SmartPreferences {
public:
    SmartPreferences() = default;
    // Synchronises when changes wait; never throws (a failure goes to the system log).
    virtual ~SmartPreferences();
    SmartPreferences(const SmartPreferences&) = delete;
    SmartPreferences& operator=(const SmartPreferences&) = delete;

    // The stored value, or defaultValue when the key is absent (written first when writeBack).
    virtual framework::Variant Value(const std::string& key, const framework::Variant& defaultValue,
                                     bool writeBack = false);
    // The stored Boolean, or defaultValue when the key is absent or holds anything else (the text
    // "no", a number, a dictionary): every on/off setting of the program is read this one way.
    // Nothing is written back.
    bool BooleanValue(const std::string& key, bool defaultValue);
    // Writes the value in its stored form, only when it differs from the stored one.
    virtual void SetValue(const std::string& key, const framework::Variant& value);
    // Synchronises when forced or when changes wait. A failure logs "App's prefs sync failed"
    // and keeps the changes waiting, so the next Sync tries again.
    virtual void Sync(bool force);
    // Removes the key (absent or not) and marks the settings changed.
    virtual void Remove(const std::string& key);
    // Removes every key, synchronising before and after.
    virtual void RemoveAll();
    virtual bool HasKey(const std::string& key);
    // The stored value as an immutable wrapper; nil when absent.
    virtual std::shared_ptr<CoreFoundation::CFType> CFValue(const std::string& key);
    // Stores a property-list value (framework::IllegalCastException for any other wrapper); nil
    // removes. Does not mark the settings changed.
    virtual void SetCFValue(const std::string& key,
                            const std::shared_ptr<const CoreFoundation::CFType>& value);
    virtual std::vector<std::string> Keys();

    // True while written changes wait for a synchronisation.
    bool Dirty() const { return mDirty; }

private:
    bool mDirty = false;
};
