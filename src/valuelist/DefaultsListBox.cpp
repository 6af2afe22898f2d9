#include "valuelist/DefaultsListBox.h"

#include "framework/RuntimeException.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/OperationStep.h"
#include "framework/ui/Services.h"
#include "hexedit/HexWin.h"
#include "valuelist/NewValueWin.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <cstddef>

namespace {

// Raises a counter for the length of a scope, also when the scope ends in an exception.
class Raised {
public:
    explicit Raised(std::int64_t& counter) : mCounter(counter) { ++mCounter; }
    ~Raised() { --mCounter; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    std::int64_t& mCounter;
};

// Lowers a counter when a scope ends.
class Lowered {
public:
    explicit Lowered(std::int64_t& counter) : mCounter(counter) {}
    ~Lowered() { --mCounter; }
    Lowered(const Lowered&) = delete;
    Lowered& operator=(const Lowered&) = delete;

private:
    std::int64_t& mCounter;
};

// The list as its undo history sees it. The history holds it weakly, so once the list is gone its
// steps cannot be restored.
class ListUndoable : public Undoable {
public:
    explicit ListUndoable(DefaultsListBox& list) : mList(list) {}
    framework::Variant UndoBackup(framework::Variant& hint, bool restoring) override {
        return mList.UndoBackup(hint, restoring);
    }
    void UndoRestore(const framework::Variant& snapshot) override { mList.UndoRestore(snapshot); }

private:
    DefaultsListBox& mList;
};

} // namespace

DefaultsListBox::DefaultsListBox(QWidget* parent)
    : PersistentListBox(parent), mUndoable(std::make_shared<ListUndoable>(*this)) {
    SetColumnCount(3);
    SetHeading(0, "Key");
    SetHeading(1, "Type");
    SetHeading(2, "Value");
    SetColumnWidths("250,100,*");
    SetHierarchical(true);
    // A row's item is its entry's key, retained; the release needs nothing of the list, which
    // may be gone when its last rows go.
    SetSource(this, [](const void* item) { CFRelease(item); });
    mDataEditor = [](framework::MemoryBlock& bytes, const std::string& name) {
        return hexedit::HexWin::Edit(bytes, name);
    };
    mAddSheet = [](QWidget* parent, bool noKey,
                   const std::shared_ptr<CoreFoundation::CFType>& container, std::string& key,
                   std::string& type) {
        NewValueWin sheet;
        const bool added = sheet.Enter(parent, noKey, container, key, type);
        sheet.close();
        return added;
    };
    auto& menus = framework::MenuLayer::Instance();
    menus.BindControl(this, "EditUndo", [this] { return EditUndo_Action(); });
    menus.BindControl(this, "EditRedo", [this] { return EditRedo_Action(); });
    menus.BindControl(this, "EditSelectAll", [this] { return EditSelectAll_Action(); });
    menus.BindControl(this, "EditDeselectAll", [this] { return EditDeselectAll_Action(); });
    menus.BindControl(this, "EditCopy", [this] { return EditCopy_Action(); });
    menus.BindControl(this, "EditCut", [this] { return EditCut_Action(); });
    menus.BindControl(this, "EditPaste", [this] { return EditPaste_Action(); });
    menus.BindControl(this, "EditCopyAsCommand", [this] { return EditCopyAsCommand_Action(); });
    menus.BindControl(this, "EditCopyValue", [this] { return EditCopyValue_Action(); });
    menus.BindControl(this, "EditCopyKey", [this] { return EditCopyKey_Action(); });
}

DefaultsListBox::~DefaultsListBox() {
    // The rows outlive this part of the list: from here on they are told nothing.
    SetSource(nullptr, [](const void* item) { CFRelease(item); });
}

void DefaultsListBox::SetDataEditor(DataEditor editor) {
    mDataEditor = std::move(editor);
}

void DefaultsListBox::SetAddSheet(AddSheet sheet) {
    mAddSheet = std::move(sheet);
}

void DefaultsListBox::Event_Open() {
    rememberMenuCaptions();
    if (mOwner != nullptr) {
        mOwner->Open();
    }
}

void DefaultsListBox::SetOwner(DefaultsListBoxOwner* owner) {
    mOwner = owner;
    Listbox::SetOwner(owner);
}

void DefaultsListBox::SetBundleID(const PrefsID& id, std::shared_ptr<DomainStore> store) {
    mRootDict = std::make_shared<PrefsRoot>(id, std::move(store));
    mPrefsID = std::make_shared<const PrefsID>(id);
    // Steps of another domain would write its keys into this one.
    mUndoer->Reset();
    mSnapshots.Forget();
    mShownDespiteFilter.clear();
    mTopLevel.Clear();
}

void DefaultsListBox::Rebuild(const std::string& filter) {
    if (!mRootDict) {
        throw framework::NilObjectException("no domain loaded");
    }
    if (filter != mFilter.Text()) {
        mShownDespiteFilter.clear();
    }
    // The rebuild opens the path to every match.
    mCollapsedUnderFilter.clear();
    mFilter = ValueFilter(filter);
    const ValueTextBatch batch;
    framework::OperationStep();
    // Each folder the rebuild opens asks whether Option is held.
    const framework::SteadyModifiers modifiers;
    SaveState();
    // Rows that go need no counting: the widest is counted again as the rows are added.
    mWidestValueKnown = false;
    DeleteAllRows();
    // The rows made now show every change made so far.
    if (!mRootDict->TakeShownChanges().Empty()) {
        mTopLevel.Clear();
    }
    valueTextWidths();
    mWidestValue = 0;
    mWidestValueRows = 0;
    mWidestValueKnown = true;
    // What the build knows of the top level's order holds until the sort that follows has used it.
    const struct Forget {
        bool& known;
        ~Forget() { known = false; }
    } forgetOrder{mRootRowsInKeyOrder};
    {
        const Raised building(mBuildingFromDomain);
        {
            const Raised counting(mCountingRebuild);
            // Each row open before opens as it is made: its children then follow it at once,
            // where a look for the rows to open afterwards would walk every row and insert
            // children among them.
            const struct Opening {
                RowIdentityTable& open;
                ~Opening() { open = RowIdentityTable(); }
            } opening{mOpenBeforeRebuild = RowIdentityTable(SavedExpansion())};
            addTopLevelRows(false);
        }
        framework::OperationStep();
        // This restoration is not the one the list acts on: the one after the sort is.
        const Raised ignore(mIgnoreStateRestoredEvent);
        RestoreStateOfRowsMadeExpanded(true);
    }
    framework::OperationStep();
    SortBuiltRows();
    if (mOwner != nullptr) {
        mOwner->RowsChanged();
    }
    updateTotalWidthViaTimer();
}

std::int64_t DefaultsListBox::RowIndent(std::int64_t row) const {
    return row >= 0 && row < static_cast<std::int64_t>(mRowIndent.size())
               ? mRowIndent[static_cast<std::size_t>(row)]
               : 0;
}

void DefaultsListBox::SelectAfterStateRestoration(RowIdentity identity, bool editValue) {
    mSelectAfterStateRestoration = std::move(identity);
    mEditValueAfterStateRestoration = editValue;
}

void DefaultsListBox::ShowDespiteFilter(RowIdentity identity) {
    mShownDespiteFilter.insert(std::move(identity));
}

void DefaultsListBox::renameShownDespiteFilter(const RowIdentity& before,
                                               const RowIdentity& after) {
    RowIdentitySet renamed;
    for (const RowIdentity& identity : mShownDespiteFilter) {
        if (identity.size() >= before.size() &&
            std::equal(before.begin(), before.end(), identity.begin())) {
            RowIdentity moved = after;
            moved.insert(moved.end(), identity.begin() + static_cast<std::ptrdiff_t>(before.size()),
                         identity.end());
            renamed.insert(std::move(moved));
        } else {
            renamed.insert(identity);
        }
    }
    mShownDespiteFilter = std::move(renamed);
}

void DefaultsListBox::RestoreAfterNextSort(std::shared_ptr<ListBoxState> state) {
    if (!mStateToRestore) {
        ++mIgnoreStateRestoredEvent;
    }
    mStateToRestore = std::move(state);
}

void DefaultsListBox::Event_StateRestored() {
    if (mIgnoreStateRestoredEvent > 0) {
        return;
    }
    if (!mSelectAfterStateRestoration.empty()) {
        if (const std::int64_t row = Event_FindRow(mSelectAfterStateRestoration); row >= 0) {
            SetListIndex(row);
            if (mEditValueAfterStateRestoration && CellType(row, 2) == TypeEditable) {
                editCellViaTimer(row, 2);
            }
        }
    }
    mSelectAfterStateRestoration.clear();
    mEditValueAfterStateRestoration = false;
}

void DefaultsListBox::Event_SortFinished() {
    if (!mStateToRestore) {
        return;
    }
    const std::shared_ptr<ListBoxState> state = std::move(mStateToRestore);
    mStateToRestore.reset();
    // The suppression that RestoreAfterNextSort set up ends here, also when applying fails.
    const Lowered end(mIgnoreStateRestoredEvent);
    state->RestoreState(false);
}

void DefaultsListBox::startTimer(std::unique_ptr<framework::Timer>& timer,
                                 std::function<void()> handler) {
    if (!timer) {
        timer = std::make_unique<framework::Timer>(std::move(handler));
        timer->SetPeriod(0);
    }
    timer->Reset();
    timer->SetMode(framework::Timer::Mode::Single);
}

void DefaultsListBox::Event_Close() {
    for (auto* timer : {&mCollapseTimer, &mEditCellTimer, &mGotFocusTimer}) {
        if (*timer) {
            (*timer)->SetMode(framework::Timer::Mode::Off);
            timer->reset();
        }
    }
    if (mOwner != nullptr) {
        mOwner->Close();
    }
}
