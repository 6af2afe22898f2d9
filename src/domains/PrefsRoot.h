#pragma once
// The loaded contents of one preference domain: a mutable dictionary of deep mutable copies of
// the domain's top-level values, which writes every change through to the store before it
// returns (inside WritingEachEntryOnce: before that returns). Only Sync synchronises.
//
// Leaves (strings, data, numbers, dates, Booleans) are held immutable, so a copy of the domain may
// share them: nothing changes a loaded value in place, a change puts a new value in its place.
// Containers are mutable and change in place through the operations below.
//
// Changes go through the operations below, never through the dictionary's own setters:
// - top level: Remove and SetCFValue (or the container operations with the PrefsRoot itself, or
//   any wrapper of the same object, as the dictionary) write the key through;
// - below the top level: the container operations change the nested container and then write the
//   whole top-level value under rootKey again (the store sees it removed, then written).
//
// Create it with std::make_shared: rows (RowInfo) keep a weak reference to it.

#include "corefoundation/CFMutableArray.h"
#include "corefoundation/CFMutableDictionary.h"
#include "domains/DomainStore.h"
#include "domains/KeyChain.h"
#include "domains/KeyJournal.h"
#include "domains/PrefsID.h"
#include "platform/cf/CFOwned.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

class PrefsRoot : public CoreFoundation::CFMutableDictionary {
public:
    // The setting that makes every Sync replace the whole domain by the loaded keys.
    static constexpr const char* kReplaceAllKeysSetting = "Replace all keys when changing value";

    // Takes the domain name and scope of the identity and loads the domain.
    explicit PrefsRoot(const PrefsID& id,
                       std::shared_ptr<DomainStore> store = DomainStore::System());

    // Top level. The key must be a string; a nil value (or a wrapper holding nil) removes.
    void Remove(const std::shared_ptr<const CoreFoundation::CFType>& key);
    void SetCFValue(const std::shared_ptr<const CoreFoundation::CFType>& key,
                    const std::shared_ptr<const CoreFoundation::CFType>& value);

    // Synchronises the domain; true on success. With the setting kReplaceAllKeysSetting on, a
    // domain written since its last successful synchronise is first replaced in the store by the
    // loaded keys; one not written to is only read back, so changes made outside survive. After
    // a successful synchronisation of written changes the application's FlushPrefs records it; a
    // failure logs "Prefs Sync failed for " and the domain name and keeps the changes marked as
    // unsynchronised.
    bool Sync();
    // Empties the dictionary and reads the whole domain again in one read of the store; writes
    // nothing.
    void Reload();
    // Reload, unless the store holds exactly the loaded keys and values (in the same one read);
    // answers whether it reloaded. Cheaper than Reload when nothing changed: nothing is copied.
    bool ReloadIfChanged();
    // Before a change: when another program changed the domain since it was loaded,
    // ReloadIfChanged, so that the change goes to the entries as the store holds them now, never
    // over them with the loaded copy. The store reads its file again only when the file changed;
    // otherwise this costs one look at the file. Answers whether it reloaded.
    bool CatchUp();
    // Empties the dictionary; the store keeps everything.
    void Close();
    // Makes the domain hold exactly the dictionary's entries by difference, in one
    // write: keys whose value differs are written, keys it lacks removed, the others untouched
    // (the domain never passes through empty); then reloads. The next Sync writes exactly these
    // entries, also over keys that other processes wrote meanwhile.
    void ReplaceAllValues(const std::shared_ptr<const CoreFoundation::CFDictionary>& values);
    // A place to put back (undo and redo) and the value it gets there, lent; nullptr removes it.
    // A top-level place may come with its key's string, lent, which the domain then holds.
    struct PlacedValue {
        KeyChain place;
        CFTypeRef value;
        CFStringRef key = nullptr;
    };
    // Puts these values back at their places (top-level keys, and places below them whose
    // containers the domain holds), each top-level entry written once. Every other entry and
    // place stays as it is, in the loaded domain and in the store, whoever wrote it. A place
    // whose container is not there, or of another kind, raises framework::NilObjectException
    // before anything is written.
    void PutBack(const std::vector<PlacedValue>& values);
    // The same for top-level entries as the dictionary holds them: each key that it holds gets
    // its value, each one it lacks is removed; it holds no other keys.
    void PutBack(const std::vector<std::string>& keys,
                 const std::shared_ptr<const CoreFoundation::CFDictionary>& values);

    // What changed in the loaded domain since the journal was last taken: the top-level keys that
    // a change wrote (set, removed or rewritten), or everything after a reload or close; and the
    // places the changes wrote, in the order written: the entry a change set, removed or renamed
    // (under each of its keys), or the array whose elements it inserted or removed, since their
    // indexes move. A reload or close writes no place.
    struct Changes {
        bool all = false;
        // Each key once, in the order first written.
        std::vector<std::string> keys;
        std::vector<KeyChain> places;
        bool Empty() const { return !all && keys.empty(); }
    };
    Changes TakeChanges() { return mChanges.Take(); }
    // The same, kept apart for the rows that show the domain: what changed since they were last
    // brought up to date.
    Changes TakeShownChanges() { return mShownChanges.Take(); }

    // Container operations. A nil container raises framework::NilObjectException and an index
    // outside the array framework::OutOfBoundsException, both before anything changes.
    void RemoveDictItem(const std::shared_ptr<CoreFoundation::CFMutableDictionary>& dictionary,
                        const std::string& key, const std::string& rootKey);
    void RemoveArrayItem(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                         std::int64_t index, const std::string& rootKey);
    // Moves the value to newKey; the caller makes sure newKey is free. Renaming a key to itself
    // changes nothing.
    void Rename(const std::shared_ptr<CoreFoundation::CFMutableDictionary>& dictionary,
                const std::string& oldKey, const std::string& newKey, const std::string& rootKey);
    void SetValue(const std::shared_ptr<CoreFoundation::CFMutableDictionary>& dictionary,
                  const std::string& key, const std::shared_ptr<CoreFoundation::CFType>& value,
                  const std::string& rootKey);
    // The same with the key's string at hand beside its text (name holds key).
    void SetValue(const std::shared_ptr<CoreFoundation::CFMutableDictionary>& dictionary,
                  const std::shared_ptr<const CoreFoundation::CFType>& name, const std::string& key,
                  const std::shared_ptr<CoreFoundation::CFType>& value, const std::string& rootKey);
    void SetValue(const std::shared_ptr<CoreFoundation::CFMutableArray>& array, std::int64_t index,
                  const std::shared_ptr<CoreFoundation::CFType>& value, const std::string& rootKey);
    // index from 0 to the count (the count appends).
    void InsertElement(const std::shared_ptr<CoreFoundation::CFMutableArray>& array,
                       std::int64_t index, const std::shared_ptr<CoreFoundation::CFType>& value,
                       const std::string& rootKey);
    // Before count values are set in dictionary one after another (SetValue): room for them all
    // in it, in the journals and, at the top level inside WritingEachEntryOnce, in the record of
    // values to write.
    void MakeRoomForSets(const CoreFoundation::CFMutableDictionary& dictionary, std::size_t count);
    // Starts fetching what SetValue of key to value in dictionary reads first (the fetch of
    // framework::ForEachFetchingAhead); changes nothing.
    void PrefetchSet(const CoreFoundation::CFMutableDictionary& dictionary, CFTypeRef key,
                     CFTypeRef value, bool entry) const;
    // Runs changes, which may make many container operations inside the same top-level entries
    // (a paste of many entries into one dictionary): each such entry is written to the store
    // once, after them (also when they throw), instead of once per operation. Top-level values
    // set meanwhile (a paste of many entries at the top level) go to the store in one write,
    // before those entries; a removal is written at once.
    void WritingEachEntryOnce(const std::function<void()>& changes);

    // The domain name handed to the store (PrefsID::FullID) and its scope.
    const std::string& BundleID() const { return mBundleID; }
    bool IsHost() const { return mIsHost; }
    // True while written changes wait for a successful Sync.
    bool Dirty() const { return mDirty; }

private:
    // SetCFValue of a value that is there, the key's text at hand.
    void SetTopLevel(const std::shared_ptr<const CoreFoundation::CFType>& key,
                     const std::string& name,
                     const std::shared_ptr<const CoreFoundation::CFType>& value);
    // Both journals take a changed top-level key, or note that everything may have changed; the
    // first also the place written.
    void Changed(const std::string& key);
    void ChangedAt(const std::string& rootKey, KeyChain place);
    void ChangedAll();
    // The place of key in a container of the domain inside the entry rootKey (the container's
    // own without a key); the entry's own place when the container is not found there.
    KeyChain PlaceIn(const CoreFoundation::CFType& container, const std::string& rootKey,
                     std::optional<PathKey> key);
    // Notes that the top-level value under rootKey changed and writes it (WriteEntry), or keeps
    // it for the end of WritingEachEntryOnce.
    void RootUpdate(const std::string& rootKey);
    // Writes the whole top-level value under rootKey again.
    void WriteEntry(const std::string& rootKey);
    bool IsThisDictionary(const CoreFoundation::CFType& dictionary) const;
    // Empties the dictionary and fills it with copies of the values read (nil: none).
    void Refill(const std::shared_ptr<const CoreFoundation::CFDictionary>& values);
    // ReloadIfChanged, the store having caught up to this count of outside changes.
    bool ReloadIfChanged(std::int64_t outsideChanges);

    // A journal of changes as they are written: the keys may repeat until taken.
    struct Journal {
        bool all = false;
        KeyJournal keys;
        std::vector<KeyChain> places;
        Changes Take();
    };

    std::string mBundleID;
    bool mDirty = false;
    bool mIsHost = false;
    std::shared_ptr<DomainStore> mStore;
    Journal mChanges;
    Journal mShownChanges;
    // The store's count of outside changes when the domain was last read.
    std::int64_t mOutsideChanges = -1;
    // The container whose chain was found last, held so that its address names no other one:
    // a paste writes into the same container many times.
    cf::Owned<CFTypeRef> mLastContainer;
    KeyChain mLastContainerChain;
    // Inside WritingEachEntryOnce: the top-level entries that wait for their write.
    int mEntryWritesHeld = 0;
    std::set<std::string> mEntriesToWrite;
    // Inside WritingEachEntryOnce: the top-level values set, by key, that wait for their write.
    cf::Owned<CFMutableDictionaryRef> mTopLevelToWrite;
};
