// How the value list starts and ends cell edits: its keys, Tab between editable cells, clicks in
// the key column, double clicks, and the focus of a cell's editor (a Boolean becomes a "YES"/"NO"
// text while it is edited, a data value opens the hex editor).
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/CFData.h"
#include "framework/TextExcerpt.h"
#include "framework/ui/KeyText.h"
#include "framework/ui/Services.h"

namespace {

using namespace framework::KeyCodes;

bool IsKey(const std::string& key, char code) {
    return key.size() == 1 && key[0] == code;
}

bool ShiftHeld() {
    return framework::Services::KeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

bool DefaultsListBox::Event_KeyDown(const std::string& key) {
    if (mOwner != nullptr && mOwner->KeyDown(key)) {
        return true;
    }
    const std::int64_t row = ListIndex();
    if (IsKey(key, kRight) || IsKey(key, kLeft)) {
        changeExpansion(IsKey(key, kRight));
        return true;
    }
    if (IsKey(key, kTab)) {
        if (row < 0) {
            return false;
        }
        // Forward the row's key cell is tried first, backward its value cell.
        const bool backward = ShiftHeld();
        std::int64_t foundRow = row;
        std::int64_t column = backward ? ColumnCount() : -1;
        if (findNextEditableCell(foundRow, column, !backward)) {
            editCellViaTimer(foundRow, column);
        }
        return true;
    }
    if (IsKey(key, kEnter) || IsKey(key, kReturn)) {
        InsertNewItem();
        return true;
    }
    if (IsKey(key, kDelete) || IsKey(key, kBackspace)) {
        DeleteSelected();
        return true;
    }
    if (IsKey(key, kSpace)) {
        if (row < 0) {
            return false;
        }
        if (CellType(row, 2) == TypeCheckbox) {
            SetCellCheck(row, 2, !CellCheck(row, 2));
            setValueFromCheckbox(row);
            return true;
        }
        if (CellType(row, 2) == TypeEditable) {
            editCellViaTimer(row, 2);
            return true;
        }
        return false;
    }
    if (key.size() == 1 && std::string_view("01ftFT").find(key[0]) != std::string_view::npos &&
        row >= 0 && CellType(row, 2) == TypeCheckbox) {
        const bool wanted = key == "1" || key == "t" || key == "T";
        if (CellCheck(row, 2) != wanted) {
            mIgnoreCellCheck = true;
            SetCellCheck(row, 2, wanted);
            mIgnoreCellCheck = false;
            setValueFromCheckbox(row);
        }
        return true;
    }
    return false;
}

bool DefaultsListBox::Event_CellKeyDown(std::int64_t row, std::int64_t column,
                                        const std::string& key) {
    if (!IsKey(key, kTab)) {
        return false;
    }
    if (!findNextEditableCell(row, column, !ShiftHeld())) {
        return false;
    }
    editCellViaTimer(row, column);
    return true;
}

void DefaultsListBox::changeExpansion(bool expand) {
    // From the last row up, so that the rows an expansion adds or a collapse removes lie behind.
    for (std::int64_t row = ListCount() - 1; row >= 0; --row) {
        if (Selected(row)) {
            SetExpanded(row, expand);
        }
    }
}

bool DefaultsListBox::isEditableCell(std::int64_t row, std::int64_t column) const {
    const int type = CellType(row, column);
    return type == TypeEditable || type == TypeCheckbox;
}

bool DefaultsListBox::findNextEditableCell(std::int64_t& row, std::int64_t& column,
                                           bool forward) const {
    if (ListCount() == 0) {
        return false;
    }
    // The search ends at the list's first cell, after testing it.
    while (true) {
        if (forward) {
            if (++column >= ColumnCount()) {
                column = 0;
                if (++row >= ListCount()) {
                    row = 0;
                }
            }
        } else if (--column < 0) {
            column = ColumnCount() - 1;
            if (--row < 0) {
                row = ListCount() - 1;
            }
        }
        if (isEditableCell(row, column)) {
            return true;
        }
        if (row == 0 && column == 0) {
            return false;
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

void DefaultsListBox::Event_DoubleClick() {
    if (SelCount() != 1 || mLastRow < 0 || mLastRow >= ListCount() || mLastCol < 0 ||
        mLastCol >= ColumnCount()) {
        return;
    }
    if (isEditableCell(mLastRow, mLastCol)) {
        editCellViaTimer(mLastRow, mLastCol);
    } else {
        SetExpanded(mLastRow, !Expanded(mLastRow));
    }
}

void DefaultsListBox::editCellViaTimer(std::int64_t row, std::int64_t column) {
    mEditCellRowCol = {row, column};
    const bool exists = row >= 0 && row < ListCount();
    mEditCellIdentity = exists ? Event_RowID(row) : RowIdentity();
    mEditCellType = exists ? Cell(row, 1) : std::string();
    startTimer(mEditCellTimer, [this] { editCellFromTimer(); });
}

void DefaultsListBox::editCellFromTimer() {
    mEditCellTimer->SetMode(framework::Timer::Mode::Off);
    auto [row, column] = mEditCellRowCol;
    // The rows may have been rebuilt since the request (an activation's reload, another
    // program's new key): the cell is found again by its entry, never by its old place, so an
    // editor never opens on another entry; a cell whose entry is gone, or is now of another type
    // (text typed for a string must not become a Boolean's answer), is not edited.
    if (!mEditCellIdentity.empty() &&
        (row < 0 || row >= ListCount() || Event_RowID(row) != mEditCellIdentity)) {
        row = -1;
        for (std::int64_t candidate = 0; candidate < ListCount(); ++candidate) {
            if (Event_RowID(candidate) == mEditCellIdentity) {
                row = candidate;
                break;
            }
        }
    }
    if (row >= 0 && row < ListCount() && column >= 0 && column < ColumnCount() &&
        isEditableCell(row, column) &&
        (mEditCellIdentity.empty() || Cell(row, 1) == mEditCellType)) {
        EditCell(row, column);
    }
}

void DefaultsListBox::Event_CellGotFocus(std::int64_t row, std::int64_t column) {
    mEditCellHasBeenModified = false;
    mCellGetFocusRowCol = {row, column};
    // A text editor on a key, string, number or date, or on a Boolean's "YES"/"NO", may be
    // committed from now on, also before the deferred handling below runs. A data value's text
    // never is: its bytes come from the hex editor.
    const bool dataValue = column == 2 && Cell(row, 1) == "Data";
    if (CellType(row, column) == TypeEditable && !dataValue) {
        mEditCellInProgress = true;
    }
    startTimer(mGotFocusTimer, [this] { cellGotFocusFromTimer(); });
    if (mOwner != nullptr) {
        mOwner->CellGotFocus(row, column);
    }
}

void DefaultsListBox::cellGotFocusFromTimer() {
    mGotFocusTimer->SetMode(framework::Timer::Mode::Off);
    const auto [row, column] = mCellGetFocusRowCol;
    if (row < 0 || row >= ListCount() || column != 2) {
        return;
    }
    const std::string type = Cell(row, 1);
    if (type == "Boolean" && CellType(row, 2) == TypeCheckbox) {
        // The check box has the focus: the value is edited as the text "YES" or "NO" instead.
        mIgnoreCellCheck = true;
        ClearFocus();
        SetCellType(row, 2, TypeEditable);
        SetCell(row, 2, CellCheck(row, 2) ? "YES" : "NO");
        EditCell(row, 2);
        mIgnoreCellCheck = false;
    } else if (type == "Data") {
        editDataValue(row);
    }
}

void DefaultsListBox::editDataValue(std::int64_t row) {
    // First off, then the focus goes: the text editor closes without its text being taken.
    mEditCellInProgress = false;
    ClearFocus();
    const auto data = CellTag(row, 2).ObjectAs<CoreFoundation::CFData>();
    if (!data || !mDataEditor) {
        return;
    }
    // The editor ran an event loop of its own, in which the rows may have been built again: the
    // bytes go to the entry it was opened on, found again by its key path, and only while that
    // holds data.
    const RowIdentity identity = RowID(row);
    const bool element = !IsEntryOfDictionary(Row(row));
    const std::string key = Cell(row, 0);
    framework::MemoryBlock bytes = data->Data();
    if (!mDataEditor(bytes, key)) {
        return;
    }
    // The step is taken while the domain still holds the old bytes.
    backup("Change");
    const std::int64_t edited = Event_FindRow(identity);
    if (edited < 0) {
        changeRefused(identity, RowEntry::Gone);
        return;
    }
    if (Cell(edited, 1) != "Data") {
        mUndoer->Pop();
        framework::Services::Refuse(QString::fromStdString(
            "Nothing was written: " + framework::QuotedExcerpt(key) + " is no longer data"));
        return;
    }
    // An element made again is the one the user chose only while it holds the bytes edited.
    if (element && !data->Equals(CellTag(edited, 2).ObjectAs<CoreFoundation::CFData>())) {
        changeRefused(identity, RowEntry::Moved);
        return;
    }
    setValue(edited, bytes);
    SetListIndex(edited);
    raiseSave(false);
}

void DefaultsListBox::Event_CellLostFocus(std::int64_t row, std::int64_t column) {
    mEditCellInProgress = false;
    if (column == 2 && row >= 0 && row < ListCount() && Cell(row, 1) == "Boolean" &&
        CellType(row, 2) != TypeCheckbox) {
        SetCellType(row, 2, TypeCheckbox);
    }
    if (mOwner != nullptr) {
        mOwner->CellLostFocus(row, column);
    }
}

void DefaultsListBox::Event_CellTextChange(std::int64_t row, std::int64_t column) {
    mEditCellHasBeenModified = true;
    if (mOwner != nullptr) {
        mOwner->CellTextChange(row, column);
    }
}
