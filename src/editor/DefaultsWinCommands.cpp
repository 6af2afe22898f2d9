// What the domain window does with the events of its list and filter field, its buttons, its
// timers and its menu commands.
#include "editor/DefaultsWin.h"

#include "bridge/NSSearchField.h"
#include "domains/PrefsID.h"
#include "framework/ui/KeyText.h"
#include "framework/ui/OperationStep.h"
#include "valuelist/DefaultsListBox.h"

#include <QAbstractButton>
#include <QApplication>

namespace {

// Starts a request that may come again: a pending run is replaced, so quick repeats end in one.
void Restart(framework::Timer& timer, int period) {
    timer.SetMode(framework::Timer::Mode::Off);
    timer.Reset();
    timer.SetPeriod(period);
    timer.SetMode(framework::Timer::Mode::Single);
}

} // namespace

void DefaultsWin::updateButtonState() {
    mRemoveBut->setEnabled(mLb->ListIndex() >= 0);
}

void DefaultsWin::rebuildList() {
    ++mRebuilds;
    mLb->Rebuild(mFilterText);
}

void DefaultsWin::filterChanged() {
    const framework::StoppableOperation operation;
    filterChangedTimer.SetMode(framework::Timer::Mode::Off);
    mFilterText = mFilterEdit->StringValue();
    rebuildList();
}

void DefaultsWin::rebuildListDeferred(int period) {
    Restart(rebuildListTimer, period);
}

void DefaultsWin::doAdd() {
    mLb->InsertNewItem();
}

void DefaultsWin::doRemove() {
    mLb->DeleteSelected();
}

void DefaultsWin::lb_Change() {
    updateButtonState();
}

void DefaultsWin::lb_RowsChanged() {
    updateButtonState();
}

void DefaultsWin::lb_Save(bool /*rebuild*/) {
    // Every change synchronises and rebuilds, whatever the list says.
    Save(true);
    mLb->setFocus();
}

void DefaultsWin::lb_SuppressReloads(bool suppress) {
    mSuppressActivateEvent = suppress;
}

void DefaultsWin::lb_CellLostFocus(std::int64_t /*row*/, std::int64_t /*column*/) {
    focusOnListboxTimer.SetMode(framework::Timer::Mode::Single);
}

void DefaultsWin::lb_CellGotFocus(std::int64_t /*row*/, std::int64_t /*column*/) {
    focusOnListboxTimer.SetMode(framework::Timer::Mode::Off);
}

bool DefaultsWin::lb_KeyDown(const std::string& key) {
    if (key == std::string(1, framework::KeyCodes::kUp) && mLb->ListIndex() < 0) {
        mLb->SetListIndex(mLb->ListCount() - 1);
        return true;
    }
    return false;
}

bool DefaultsWin::lb_CellClick(std::int64_t /*row*/, std::int64_t /*column*/, std::int64_t /*x*/,
                               std::int64_t /*y*/) {
    // The click that brings the window forward lands on rows that may just have been rebuilt.
    return mActivatitionState < 3;
}

std::string DefaultsWin::lb_GetDomain() {
    return mID->BundleID();
}

void DefaultsWin::filterEdit_Open() {
    mFilterEdit->SetRecentsAutosaveName("keysFilter");
    mFilterEdit->SetMaxRecentSearches(10);
    mFilterEdit->SetPlaceholderText("Filter");
}

void DefaultsWin::filterEdit_TextChanged() {
    Restart(filterChangedTimer, kFilterPauseMilliseconds);
}

void DefaultsWin::filterEdit_Action() {
    filterChanged();
}

void DefaultsWin::filterEdit_MoveFocus(bool /*forward*/) {
    mLb->setFocus();
}

void DefaultsWin::focusOnListboxTimer_Action() {
    mLb->setFocus();
}

void DefaultsWin::focusOnFilterTimer_Action() {
    focusOnFilterTimer.SetMode(framework::Timer::Mode::Off);
    mFilterEdit->SetFocus();
}

void DefaultsWin::activatitionTimer_Action() {
    activatitionTimer.SetMode(framework::Timer::Mode::Off);
    if (mActivatitionState == 2) {
        mActivatitionState = 3;
    }
}

void DefaultsWin::filterChangedTimer_Action() {
    filterChanged();
}

void DefaultsWin::rebuildListTimer_Action() {
    const framework::StoppableOperation operation;
    rebuildListTimer.SetMode(framework::Timer::Mode::Off);
    // After a change only the rows of the entries it changed are made again.
    ++mRebuilds;
    mLb->Refresh(mFilterText);
}

bool DefaultsWin::_FileClose_Action() {
    close();
    return true;
}

bool DefaultsWin::_FileSync_Action() {
    Save(true);
    return true;
}

bool DefaultsWin::_EditFilter_Action() {
    // Losing the focus ends a cell edit in progress, which commits it.
    if (mLb->CellEditorOpen()) {
        mLb->ClearFocus();
    }
    if (QWidget* const focus = QApplication::focusWidget();
        focus != nullptr && focus->window() == this) {
        focus->clearFocus();
    }
    focusOnFilterTimer.SetMode(framework::Timer::Mode::Single);
    return true;
}

bool DefaultsWin::_EditClearFilter_Action() {
    if (!mFilterEdit->StringValue().empty()) {
        mFilterEdit->SetStringValue("");
        filterChanged();
    }
    return true;
}

bool DefaultsWin::_EditUndo_Action() {
    return mLb->HandleUndo();
}

bool DefaultsWin::_EditRedo_Action() {
    return mLb->HandleRedo();
}
