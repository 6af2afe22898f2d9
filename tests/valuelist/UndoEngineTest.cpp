/*
 * Exercises UndoEngine on an object whose state is one number, so a history reads as a short list
 * such as {0, 1}. Change records the number and then alters it, so an entry holds the state before
 * its step until an undo swaps in the state after it. PositionP is the index of the entry the next
 * undo takes, -1 when there is none, and the entries beyond it form the redo tail. Counted beeps
 * tell a failed undo from one with nothing to do.
 */
#include "valuelist/UndoEngine.h"

#include "framework/ui/Services.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An object whose whole state is one number; it can be told to fail either call once.
class Counter : public Undoable {
public:
    framework::Variant UndoBackup(framework::Variant& hint, bool restoring) override {
        backups.push_back(restoring);
        if (failBackup) {
            failBackup = false;
            throw std::runtime_error("no snapshot");
        }
        // The hint comes in by reference, so the change reaches the caller: "hint" becomes
        // "hint+". A hint of another kind is left alone.
        if (hint.GetKind() == framework::Variant::Kind::String) {
            hint = hint.StringValue() + "+";
        }
        return value;
    }
    void UndoRestore(const framework::Variant& snapshot) override {
        // Failures count down, so with failRestore at 1 the first restore throws and a second one,
        // which puts the object back, succeeds.
        if (failRestore > 0) {
            --failRestore;
            value = -1; // a restore that fails half-way
            throw std::runtime_error("cannot restore");
        }
        value = snapshot.Int64Value();
        // Called after the value is set, so the callback can change the restored state and call
        // the engine while its undo is still running.
        if (duringRestore) {
            duringRestore();
        }
    }

    std::int64_t value = 0;
    bool failBackup = false;
    int failRestore = 0;
    std::vector<bool> backups;
    std::function<void()> duringRestore;
};

class UndoEngineTest : public testing::Test {
protected:
    UndoEngineTest() {
        fake->beep = [this] { ++beeps; };
    }

    // Records a step, then makes the change.
    void Change(UndoEngine& engine, std::int64_t to, const std::string& label = "Change") {
        engine.Backup(label, counter);
        counter->value = to;
    }
    std::vector<std::int64_t> Snapshots(const UndoEngine& engine) const {
        std::vector<std::int64_t> values;
        for (std::int64_t i = 0; i < engine.Count(); ++i) {
            values.push_back(engine.Snapshot(i).Int64Value());
        }
        return values;
    }

    framework::ScopedServices fake;
    int beeps = 0;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
};

using Values = std::vector<std::int64_t>;

// After two changes the number is 2 and the entries hold 0 and 1. The first undo snapshots the
// current 2, restores 1 and leaves the 2 in the entry, where the redo later finds it.
TEST_F(UndoEngineTest, UndoAndRedoSwapTheStoredStateWithTheCurrentOne) {
    UndoEngine engine;
    Change(engine, 1, "Add");
    Change(engine, 2, "Delete");
    EXPECT_EQ(Snapshots(engine), (Values{0, 1}));
    EXPECT_EQ(engine.PositionP(), 1);
    EXPECT_EQ(engine.UndoLabel(), "Delete");

    engine.Undo();
    EXPECT_EQ(counter->value, 1);
    EXPECT_EQ(Snapshots(engine), (Values{0, 2})) << "the undone entry now holds the state after";
    EXPECT_EQ(engine.UndoLabel(), "Add");
    EXPECT_EQ(engine.RedoLabel(), "Delete");
    engine.Undo();
    EXPECT_EQ(counter->value, 0);
    EXPECT_FALSE(engine.CanUndo());
    EXPECT_EQ(engine.UndoLabel(), "");
    engine.Undo();
    EXPECT_EQ(counter->value, 0) << "nothing to undo does nothing";

    engine.Redo();
    engine.Redo();
    EXPECT_EQ(counter->value, 2);
    EXPECT_FALSE(engine.CanRedo());
    EXPECT_EQ(engine.RedoLabel(), "");
    engine.Redo();
    EXPECT_EQ(beeps, 0);
    // Two recordings pass false; both undos and both redos pass true. The extra Undo and Redo at
    // the ends asked for no snapshot.
    EXPECT_EQ(counter->backups, (std::vector<bool>{false, false, true, true, true, true}));
}

TEST_F(UndoEngineTest, TheLimitDropsTheOldestAndANewStepCutsTheRedoTail) {
    UndoEngine limited(3);
    for (int i = 1; i <= 4; ++i) {
        Change(limited, i);
    }
    // Four steps record 0, 1, 2 and 3, and the limit of 3 drops the 0.
    EXPECT_EQ(Snapshots(limited), (Values{1, 2, 3}));
    EXPECT_EQ(limited.PositionP(), 2);

    UndoEngine unlimited(0);
    for (int i = 1; i <= 50; ++i) {
        Change(unlimited, i);
    }
    EXPECT_EQ(unlimited.Count(), 50);
    unlimited.Undo();
    unlimited.Undo();
    // Two undos leave the position at 47, so 48 entries stay, the two behind them are cut and the
    // new one makes 49.
    Change(unlimited, 99, "Paste");
    EXPECT_FALSE(unlimited.CanRedo());
    EXPECT_EQ(unlimited.Count(), 49);
    EXPECT_EQ(unlimited.UndoLabel(), "Paste");
}

TEST_F(UndoEngineTest, ARestoreThatCannotRunBeepsAndKeepsPositionAndEntry) {
    struct Case {
        const char* what;
        std::function<void()> breakIt;
    };
    // Both failures strike before UndoRestore runs, so position and entries must stay as they
    // were. The first case needs an engine that does not keep its object alive.
    const Case cases[] = {
        {"object gone", [this] { counter.reset(); }},
        {"snapshot raises", [this] { counter->failBackup = true; }},
    };
    for (const Case& c : cases) {
        counter = std::make_shared<Counter>();
        UndoEngine engine;
        Change(engine, 1);
        Change(engine, 2);
        engine.Undo();
        c.breakIt();
        beeps = 0;
        engine.Undo();
        EXPECT_EQ(beeps, 1) << c.what;
        EXPECT_EQ(engine.PositionP(), 0) << c.what;
        EXPECT_EQ(Snapshots(engine), (Values{0, 2})) << c.what;
        // failBackup cleared itself during the undo and has to be set again; resetting the empty
        // pointer once more does nothing.
        c.breakIt();
        engine.Redo();
        EXPECT_EQ(beeps, 2) << c.what;
        EXPECT_EQ(engine.PositionP(), 0) << c.what;
        EXPECT_FALSE(engine.Busy()) << c.what;
    }
}

TEST_F(UndoEngineTest, AFailedRestoreKeepsTheOldSnapshotAndPutsTheObjectBack) {
    UndoEngine engine;
    Change(engine, 1);
    Change(engine, 2);
    counter->failRestore = 1;
    // The restore of 1 throws after setting -1, and the engine then restores the 2 it took
    // beforehand. That second call passes because failRestore is back at 0.
    engine.Undo();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(engine.PositionP(), 1);
    EXPECT_EQ(counter->value, 2) << "the state from just before the attempt";
    EXPECT_EQ(Snapshots(engine), (Values{0, 1})) << "the change can still be undone";
    engine.Undo();
    EXPECT_EQ(counter->value, 1);

    // A redo that fails goes back to where it was as well.
    counter->failRestore = 1;
    engine.Redo();
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(engine.PositionP(), 0);
    EXPECT_EQ(counter->value, 1);
    engine.Redo();
    EXPECT_EQ(counter->value, 2);
}

TEST_F(UndoEngineTest, ASnapshotThatRaisesWhileRecordingLeavesTheEngineAsItWas) {
    UndoEngine engine;
    Change(engine, 1);
    counter->failBackup = true;
    // While recording, the exception reaches the caller, whereas a failure during undo or redo
    // ends in a beep.
    EXPECT_THROW(engine.Backup("Change", counter), std::runtime_error);
    EXPECT_EQ(engine.Count(), 1);
    EXPECT_EQ(engine.PositionP(), 0);
    EXPECT_FALSE(engine.Busy());
    EXPECT_THROW(engine.Backup("Change", nullptr), framework::NilObjectException);
    Change(engine, 2);
    EXPECT_EQ(engine.Count(), 2) << "the engine records again";
}

TEST_F(UndoEngineTest, ARecordingMadeWhileRestoringBecomesTheRestoredEntrysSnapshot) {
    UndoEngine engine;
    Change(engine, 1);
    counter->duringRestore = [&] {
        counter->duringRestore = nullptr;
        counter->value = 7;
        engine.Backup("Inner", counter);
    };
    // The undo snapshots 1 and restores 0; the callback's recording of 7 then replaces that 1 in
    // the entry, whose label stays "Change".
    engine.Undo();
    EXPECT_EQ(engine.Count(), 1) << "no entry recorded while busy";
    EXPECT_EQ(Snapshots(engine), (Values{7}));
    EXPECT_EQ(engine.RedoLabel(), "Change");
}

TEST_F(UndoEngineTest, RemovalsPopAndUndoWithoutKeepingShiftThePosition) {
    UndoEngine engine;
    const auto other = std::make_shared<Counter>();
    engine.Backup("a", other);
    engine.Backup("b", counter, "mine");
    engine.Backup("c", other);
    engine.Backup("d", counter, "mine");
    // Takes out b and d, leaving a and c. The position drops from 3 to 1 with them.
    engine.Remove(counter);
    EXPECT_EQ(engine.Count(), 2);
    EXPECT_EQ(engine.PositionP(), 1);
    EXPECT_EQ(engine.Label(1), "c");

    engine.Backup("e", counter, "hint");
    engine.Backup("f", other);
    engine.RemoveByHint("hint");
    EXPECT_EQ(engine.Count(), 4) << "entries keep the hint as the snapshot call left it";
    engine.RemoveByHint("HINT+");
    EXPECT_EQ(engine.Count(), 3) << "hints compare as the framework compares values";

    engine.Undo();
    engine.Undo();
    // Undoes a without keeping it for redo: c and f move down to 0 and 1, and the position becomes
    // -1.
    engine.Undo(false);
    EXPECT_EQ(engine.Count(), 2) << "the undone entry is gone, the tail moved down";
    EXPECT_EQ(engine.PositionP(), -1);
    EXPECT_EQ(engine.Label(0), "c");

    engine.Redo();
    // With the position on c, Pop removes c and also f behind it in the redo tail.
    engine.Pop();
    EXPECT_EQ(engine.Count(), 0);
    EXPECT_EQ(engine.PositionP(), -1);
    engine.Pop();
    EXPECT_EQ(engine.PositionP(), -1);
}

TEST_F(UndoEngineTest, RollbackForgetsEntriesAfterTheMarkAndNeverGrowsTheHistory) {
    UndoEngine engine;
    Change(engine, 1);
    auto mark = engine.Mark();
    EXPECT_EQ(mark->Left().Int64Value(), 0);
    EXPECT_EQ(mark->Right().Int64Value(), 0);
    Change(engine, 2);
    Change(engine, 3);
    engine.Rollback(mark);
    EXPECT_EQ(engine.Count(), 1);
    EXPECT_EQ(engine.PositionP(), 0);
    EXPECT_EQ(counter->value, 3) << "no object is restored";

    // With a redo tail at mark time the rollback keeps as many new entries as the tail had.
    Change(engine, 4);
    Change(engine, 5);
    engine.Undo();
    engine.Undo();
    mark = engine.Mark();
    Change(engine, 6);
    Change(engine, 7);
    // Steps 6 and 7 replaced the two undone entries, so there are three again. The rollback moves
    // the position back to 0 and leaves those two as the redo tail.
    engine.Rollback(mark);
    EXPECT_EQ(engine.Count(), 3);
    EXPECT_EQ(engine.PositionP(), 0);

    // A mark from before entries were removed lies beyond the end.
    const auto old = engine.Mark();
    engine.Reset();
    // The mark holds position 0, which the reset took away. The rollback has to end at -1, where
    // undo and redo find nothing and stay silent.
    engine.Rollback(old);
    EXPECT_EQ(engine.Count(), 0);
    EXPECT_EQ(engine.PositionP(), -1);
    engine.Undo();
    engine.Redo();
    EXPECT_EQ(beeps, 0);
    engine.Rollback(nullptr);
}

TEST_F(UndoEngineTest, AnUndoUserRemovesNothingAndErasingNoUserEmptiesTheHistory) {
    const auto engine = std::make_shared<UndoEngine>();
    {
        const UndoUser user(engine);
        Change(*engine, 1);
    }
    EXPECT_EQ(engine->Count(), 1);
    engine->Erase(nullptr);
    EXPECT_EQ(engine->Count(), 0);
    EXPECT_EQ(engine->PositionP(), -1);
}

} // namespace
