#pragma once
// One linear history of snapshots with a cursor. The engine never looks inside a snapshot: an
// Undoable hands it one before each change (Backup) and takes one back on undo and redo. Undo and
// redo are the same swap: the engine asks the object for a fresh snapshot of its current state,
// hands it the stored one to restore, and keeps the fresh one in the entry's place. So an entry
// at or below the position holds the state from before its change, an entry above it the state
// from after its change, and the object never computes an inverse.
//
// Entries hold their objects weakly: the history never keeps an object alive, and an entry whose
// object is gone cannot be restored (Undo and Redo beep).

#include "framework/Pair.h"
#include "framework/RuntimeException.h"
#include "framework/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Undoable {
public:
    virtual ~Undoable() = default;

    // The snapshot of the current state. restoring is false when the engine records a new entry
    // and true when the snapshot will replace an entry during undo or redo. The object may change
    // the hint; the engine keeps what the call leaves.
    virtual framework::Variant UndoBackup(framework::Variant& hint, bool restoring) = 0;
    // Puts the object back into the state of a snapshot it returned earlier; a failure raises.
    virtual void UndoRestore(const framework::Variant& snapshot) = 0;

protected:
    Undoable() = default;
    Undoable(const Undoable&) = default;
    Undoable& operator=(const Undoable&) = default;
};

// A restore that the object refuses and says why (raised by UndoBackup or UndoRestore): the
// engine shows the reason with its refusal.
class UndoRefusal : public framework::RuntimeException {
    using RuntimeException::RuntimeException;
};

class UndoUser;

class UndoEngine {
public:
    // limit 1 or more keeps at most that many entries; 0 or less keeps every entry.
    explicit UndoEngine(std::int64_t limit = 0);

    // Records the object's current state as a new entry labelled with the change about to be
    // made, discarding the redo tail. While the engine is busy restoring, the snapshot replaces
    // the one being stored instead and no entry is recorded. A nil object raises
    // NilObjectException; an exception of the object's snapshot reaches the caller and leaves the
    // engine as it was.
    void Backup(const std::string& label, const std::shared_ptr<Undoable>& object,
                framework::Variant hint = {});
    // Restores the entry at the position and steps back. A failed restore beeps and keeps the
    // position; keep false removes the entry afterwards (it can then not be redone).
    void Undo(bool keep = true);
    // Restores the entry after the position and steps forward; a failure beeps and keeps the
    // position.
    void Redo();

    bool CanUndo() const { return mPositionP >= 0; }
    bool CanRedo() const { return mPositionP < LastIndex(); }
    // The label of the entry the next Undo (Redo) restores; "" when there is none.
    std::string UndoLabel() const;
    std::string RedoLabel() const;

    // Forgets every entry.
    void Reset();
    // Forgets the entry at the position and the redo tail, restoring nothing.
    void Pop();
    // Forget every entry whose hint equals the given one (the framework's comparison), whose
    // object is the given one (an entry whose object is gone matches none), or whose user is the
    // given one (entries that Backup recorded have none, which nullptr matches).
    void RemoveByHint(const framework::Variant& hint);
    void Remove(const std::shared_ptr<Undoable>& object);
    void Erase(const UndoUser* user);
    // The position (Left) and the index of the last entry (Right), as Int64.
    std::shared_ptr<framework::Pair> Mark() const;
    // Forgets the entries recorded after the mark and puts the position back, restoring nothing.
    // A nil mark does nothing; the history never grows.
    void Rollback(const std::shared_ptr<framework::Pair>& mark);

    // The position: the index of the entry the next Undo restores, -1 when none.
    std::int64_t PositionP() const { return mPositionP; }
    void SetPositionP(std::int64_t position) { mPositionP = position; }
    std::int64_t Count() const { return static_cast<std::int64_t>(mEntries.size()); }
    std::int64_t Limit() const { return mMaxUndoP; }
    bool Busy() const { return mBusy; }
    // The snapshot stored in an entry (tests and diagnostics).
    const framework::Variant& Snapshot(std::int64_t index) const;
    const std::string& Label(std::int64_t index) const;

private:
    struct Entry {
        framework::Variant snapshot;
        std::string label;
        std::weak_ptr<Undoable> object;
        framework::Variant hint;
        const UndoUser* user = nullptr;
    };

    std::int64_t LastIndex() const { return Count() - 1; }
    // Restores entry index; false when it could not (the object is gone or a call raised).
    bool backupAndRestore(std::int64_t index);
    // The refusal of a failed undo or redo: its label, and the object's reason when it gave one.
    void Refuse(const std::string& command, const std::string& label);
    template <class Matches> void RemoveWhere(Matches matches);

    std::vector<Entry> mEntries;
    std::int64_t mMaxUndoP = 0;
    std::int64_t mPositionP = -1;
    bool mBusy = false;
    // The snapshot taken just before an entry is restored, which then becomes that entry's.
    framework::Variant mNewBackup;
    bool mUndoing = false;
    // Why the object refused the restore under way (UndoRefusal); empty when it gave no reason.
    std::string mRefusal;
};

// An owner of entries that takes its entries out of the history when it goes away. Backup records
// no user, so nothing in the program has entries of an UndoUser.
class UndoUser {
public:
    explicit UndoUser(std::shared_ptr<UndoEngine> engine);
    ~UndoUser();
    UndoUser(const UndoUser&) = delete;
    UndoUser& operator=(const UndoUser&) = delete;

private:
    std::shared_ptr<UndoEngine> mEngine;
};
