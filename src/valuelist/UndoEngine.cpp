#include "valuelist/UndoEngine.h"

#include "framework/RuntimeException.h"
#include "framework/ui/Services.h"

#include <algorithm>
#include <utility>

namespace {

// Sets the engine's busy flag for a scope and clears it also when the object's call raises, so a
// failing snapshot never leaves the engine busy for good.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : mBusy(busy) { mBusy = true; }
    ~BusyScope() { mBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& mBusy;
};

} // namespace

UndoEngine::UndoEngine(std::int64_t limit) : mMaxUndoP(limit) {}

void UndoEngine::Backup(const std::string& label, const std::shared_ptr<Undoable>& object,
                        framework::Variant hint) {
    if (!object) {
        throw framework::NilObjectException("no object to record");
    }
    if (mBusy) {
        // The object records a change while it is being restored: that state is what the entry
        // being restored keeps.
        mNewBackup = object->UndoBackup(hint, false);
        return;
    }
    const BusyScope busy(mBusy);
    // While the object takes its snapshot the position reads the index the entry will get.
    ++mPositionP;
    framework::Variant snapshot;
    try {
        snapshot = object->UndoBackup(hint, false);
    } catch (...) {
        --mPositionP;
        throw;
    }
    --mPositionP;
    mEntries.resize(static_cast<std::size_t>(mPositionP + 1));
    mEntries.push_back({std::move(snapshot), label, object, std::move(hint), nullptr});
    ++mPositionP;
    if (mMaxUndoP >= 1 && mPositionP >= mMaxUndoP) {
        mEntries.erase(mEntries.begin());
        --mPositionP;
    }
}

bool UndoEngine::backupAndRestore(std::int64_t index) {
    const BusyScope busy(mBusy);
    Entry& entry = mEntries[static_cast<std::size_t>(index)];
    const std::shared_ptr<Undoable> object = entry.object.lock();
    if (!object) {
        return false;
    }
    framework::Variant hint = entry.hint;
    try {
        mNewBackup = object->UndoBackup(hint, true);
    } catch (const UndoRefusal& refusal) {
        mNewBackup = {};
        mRefusal = refusal.Message();
        return false;
    } catch (...) {
        mNewBackup = {};
        return false;
    }
    entry.hint = hint;
    const framework::Variant snapshot = entry.snapshot;
    try {
        object->UndoRestore(snapshot);
    } catch (...) {
        // The entry keeps its snapshot, so the change can still be undone later, and the object
        // goes back to the state it had just before the attempt.
        const framework::Variant before = std::exchange(mNewBackup, {});
        try {
            object->UndoRestore(before);
        } catch (...) {
        }
        return false;
    }
    // A Backup that the object made while restoring left its state here instead.
    mEntries[static_cast<std::size_t>(index)].snapshot = std::exchange(mNewBackup, {});
    return true;
}

void UndoEngine::Undo(bool keep) {
    if (mPositionP < 0) {
        return;
    }
    const std::int64_t index = mPositionP;
    --mPositionP;
    mUndoing = true;
    if (!backupAndRestore(index)) {
        mPositionP = index;
        keep = true;
        Refuse("Undo", mEntries[static_cast<std::size_t>(index)].label);
    }
    mUndoing = false;
    if (!keep) {
        mEntries.erase(mEntries.begin() + index);
    }
}

void UndoEngine::Redo() {
    if (mPositionP >= LastIndex()) {
        return;
    }
    ++mPositionP;
    if (!backupAndRestore(mPositionP)) {
        Refuse("Redo", mEntries[static_cast<std::size_t>(mPositionP)].label);
        --mPositionP;
    }
}

void UndoEngine::Refuse(const std::string& command, const std::string& label) {
    const std::string reason = std::exchange(mRefusal, {});
    framework::Services::Refuse(QString::fromStdString(command + " " + label + " failed" +
                                                       (reason.empty() ? "" : ": " + reason)));
}

std::string UndoEngine::UndoLabel() const {
    return mPositionP >= 0 ? mEntries[static_cast<std::size_t>(mPositionP)].label : std::string();
}

std::string UndoEngine::RedoLabel() const {
    return CanRedo() ? mEntries[static_cast<std::size_t>(mPositionP + 1)].label : std::string();
}

void UndoEngine::Reset() {
    mEntries.clear();
    mPositionP = -1;
}

void UndoEngine::Pop() {
    if (mPositionP < 0) {
        return;
    }
    --mPositionP;
    mEntries.resize(static_cast<std::size_t>(mPositionP + 1));
}

template <class Matches> void UndoEngine::RemoveWhere(Matches matches) {
    // From the last entry down, so the indexes still to visit stay valid.
    for (std::int64_t i = LastIndex(); i >= 0; --i) {
        if (matches(mEntries[static_cast<std::size_t>(i)])) {
            mEntries.erase(mEntries.begin() + i);
            if (i <= mPositionP) {
                --mPositionP;
            }
        }
    }
}

void UndoEngine::RemoveByHint(const framework::Variant& hint) {
    RemoveWhere([&](const Entry& entry) { return entry.hint == hint; });
}

void UndoEngine::Remove(const std::shared_ptr<Undoable>& object) {
    RemoveWhere([&](const Entry& entry) {
        const std::shared_ptr<Undoable> own = entry.object.lock();
        return own != nullptr && own == object;
    });
}

void UndoEngine::Erase(const UndoUser* user) {
    RemoveWhere([&](const Entry& entry) { return entry.user == user; });
}

std::shared_ptr<framework::Pair> UndoEngine::Mark() const {
    return framework::MakePair(mPositionP, LastIndex());
}

void UndoEngine::Rollback(const std::shared_ptr<framework::Pair>& mark) {
    if (!mark) {
        return;
    }
    // A mark from before entries were removed may lie beyond the end: the history only shrinks.
    const std::int64_t keep = std::clamp<std::int64_t>(mark->Right().Int64Value() + 1, 0, Count());
    mEntries.resize(static_cast<std::size_t>(keep));
    mPositionP = std::clamp<std::int64_t>(mark->Left().Int64Value(), -1, LastIndex());
}

const framework::Variant& UndoEngine::Snapshot(std::int64_t index) const {
    if (index < 0 || index >= Count()) {
        throw framework::OutOfBoundsException();
    }
    return mEntries[static_cast<std::size_t>(index)].snapshot;
}

const std::string& UndoEngine::Label(std::int64_t index) const {
    if (index < 0 || index >= Count()) {
        throw framework::OutOfBoundsException();
    }
    return mEntries[static_cast<std::size_t>(index)].label;
}

UndoUser::UndoUser(std::shared_ptr<UndoEngine> engine) : mEngine(std::move(engine)) {}

UndoUser::~UndoUser() {
    if (mEngine) {
        mEngine->Erase(this);
    }
}
