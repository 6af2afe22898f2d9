/*
 * Checks how a list box carries its selection over a sort. A header press or Sort() saves the
 * state at once and leaves the restore to a later pass of the event loop, so the tests change the
 * selection in between and then wait. CountingList records how often and in which order the
 * restore and the end of the sort are reported.
 */
#include "valuelist/PersistentListBox.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Rows named by their text; counts the events of the state keeping.
class CountingList : public PersistentListBox {
public:
    int restored = 0;
    int sortFinished = 0;
    int selectedAtFinish = -1;

protected:
    const RowIdentity& Event_RowID(std::int64_t row) override {
        // The caller gets a reference, so the identity must live on; map nodes stay in place when
        // others are added.
        return mIdentities.try_emplace(Cell(row, 0), RowIdentity{Cell(row, 0)}).first->second;
    }

private:
    std::map<std::string, RowIdentity> mIdentities;
    void Event_StateRestored() override { ++restored; }
    void Event_SortFinished() override {
        ++sortFinished;
        // Catches the selection at this moment, to show that the restore came first.
        selectedAtFinish = static_cast<int>(ListIndex());
    }
};

class PersistentListBoxTest : public ::testing::Test {
protected:
    PersistentListBoxTest() {
        for (const char* text : {"c", "a", "b"}) {
            list.AddRow(text);
        }
    }
    CountingList list;
};

TEST_F(PersistentListBoxTest, TwoQuickHeaderClicksGiveOneRestoreAndOneSortFinished) {
    list.SetListIndex(0); // "c"
    list.PressHeader(0);
    list.SetListIndex(0); // now "a": the second click saves this
    list.PressHeader(0);
    EXPECT_EQ(list.restored, 0) << "the restore waits for the next pass of the loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.sortFinished > 0; }, 2000));
    // Leaves time for a second, unwanted restore to show up.
    QTest::qWait(10);
    EXPECT_EQ(list.restored, 1);
    EXPECT_EQ(list.sortFinished, 1);
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), "a") << "the state of the second click";
    EXPECT_EQ(list.selectedAtFinish, list.ListIndex()) << "restored before SortFinished";
}

TEST_F(PersistentListBoxTest, SortWithoutAColumnStillSavesAndRestores) {
    list.SetListIndex(2);
    list.Sort();
    // Clears the selection after the save, so only a restore can bring row 2 back.
    list.SetListIndex(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.sortFinished == 1; }, 2000));
    EXPECT_EQ(list.ListIndex(), 2);
}

TEST_F(PersistentListBoxTest, ACloseWhileARestoreIsPendingRunsNothing) {
    list.PressHeader(0);
    EXPECT_TRUE(list.SortRestorePending());
    list.Close();
    QTest::qWait(20);
    EXPECT_EQ(list.restored, 0);
    EXPECT_EQ(list.sortFinished, 0);
}

TEST_F(PersistentListBoxTest, EveryRestoreTellsItsSubclassWhateverItFound) {
    list.SaveState();
    // With no rows left the restore finds nothing and returns false, but still reports itself.
    list.DeleteAllRows();
    EXPECT_FALSE(list.RestoreState(true));
    EXPECT_EQ(list.restored, 1);
}

} // namespace
