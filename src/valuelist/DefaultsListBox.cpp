#include "valuelist/DefaultsListBox.h"

#include "framework/RuntimeException.h"
#include "framework/ui/KeyText.h"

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

} // namespace

DefaultsListBox::DefaultsListBox(QWidget* parent) : PersistentListBox(parent) {
    SetColumnCount(3);
    SetHeading(0, "Key");
    SetHeading(1, "Type");
    SetHeading(2, "Value");
    SetColumnWidths("250,100,*");
    SetHierarchical(true);
}

DefaultsListBox::~DefaultsListBox() = default;

void DefaultsListBox::SetOwner(DefaultsListBoxOwner* owner) {
    mOwner = owner;
    Listbox::SetOwner(owner);
}

void DefaultsListBox::SetBundleID(const PrefsID& id, std::shared_ptr<DomainStore> store) {
    mRootDict = std::make_shared<PrefsRoot>(id, std::move(store));
    mPrefsID = std::make_shared<const PrefsID>(id);
}

void DefaultsListBox::Rebuild(const std::string& filter) {
    if (!mRootDict) {
        throw framework::NilObjectException("no domain loaded");
    }
    mFilter = ValueFilter(filter);
    SaveState();
    DeleteAllRows();
    const RowInfo root(mRootDict);
    addItemsOfDictToList(mRootDict->Reference(), false, root, false);
    {
        // This restoration is not the one the list acts on: the one after the sort is.
        const Raised ignore(mIgnoreStateRestoredEvent);
        RestoreState(true);
    }
    Sort();
    if (mOwner != nullptr) {
        mOwner->RowsChanged();
    }
    updateTotalWidthViaTimer();
}

std::shared_ptr<RowInfo> DefaultsListBox::RowInfoAt(std::int64_t row) const {
    return RowTag(row).ObjectAs<RowInfo>();
}

std::int64_t DefaultsListBox::RowIndent(std::int64_t row) const {
    return row >= 0 && row < static_cast<std::int64_t>(mRowIndent.size())
               ? mRowIndent[static_cast<std::size_t>(row)]
               : 0;
}

const RowIdentity& DefaultsListBox::Event_RowID(std::int64_t row) {
    // The row's tag keeps its RowInfo, and with it the identity, while the row exists.
    if (const RowInfo* const info = RowTag(row).ObjectPointer<RowInfo>()) {
        return info->KeyTexts();
    }
    return PersistentListBox::Event_RowID(row);
}

void DefaultsListBox::SelectAfterStateRestoration(RowIdentity identity, bool editValue) {
    mSelectAfterStateRestoration = std::move(identity);
    mEditValueAfterStateRestoration = editValue;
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
        for (std::int64_t row = 0; row < ListCount(); ++row) {
            if (Event_RowID(row) == mSelectAfterStateRestoration) {
                SetListIndex(row);
                if (mEditValueAfterStateRestoration && CellType(row, 2) == TypeEditable) {
                    editCellViaTimer(row, 2);
                }
                break;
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

bool DefaultsListBox::Event_KeyDown(const std::string& key) {
    if (mOwner != nullptr && mOwner->KeyDown(key)) {
        return true;
    }
    if (key.size() == 1 && key[0] == framework::KeyCodes::kRight) {
        changeExpansion(true);
        return true;
    }
    if (key.size() == 1 && key[0] == framework::KeyCodes::kLeft) {
        changeExpansion(false);
        return true;
    }
    return false;
}

void DefaultsListBox::changeExpansion(bool expand) {
    // From the last row up, so that the rows an expansion adds or a collapse removes lie behind.
    for (std::int64_t row = ListCount() - 1; row >= 0; --row) {
        if (Selected(row)) {
            SetExpanded(row, expand);
        }
    }
}

bool DefaultsListBox::Event_CellClick(std::int64_t row, std::int64_t column, std::int64_t x,
                                      std::int64_t y) {
    mLastRow = row;
    mLastCol = column;
    if (mOwner != nullptr && mOwner->CellClick(row, column, x, y)) {
        return true;
    }
    if (column != 0 || !Selected(row)) {
        return false;
    }
    // Left of the key text is the disclosure triangle; a click far left of it does nothing.
    const std::int64_t indent = RowIndent(row);
    if (x >= indent) {
        return false;
    }
    if (indent - x <= 20) {
        SetExpanded(row, !Expanded(row));
    }
    return true;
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

void DefaultsListBox::editCellViaTimer(std::int64_t row, std::int64_t column) {
    mEditCellRowCol = {row, column};
    startTimer(mEditCellTimer, [this] { editCellFromTimer(); });
}

void DefaultsListBox::editCellFromTimer() {
    mEditCellTimer->SetMode(framework::Timer::Mode::Off);
    const auto [row, column] = mEditCellRowCol;
    // The rows may have changed since the request: a cell that is gone is not edited.
    if (row >= 0 && row < ListCount() && column >= 0 && column < ColumnCount()) {
        EditCell(row, column);
    }
}

void DefaultsListBox::Event_Close() {
    for (auto* timer : {&mCollapseTimer, &mEditCellTimer}) {
        if (*timer) {
            (*timer)->SetMode(framework::Timer::Mode::Off);
            timer->reset();
        }
    }
    if (mOwner != nullptr) {
        mOwner->Close();
    }
}
