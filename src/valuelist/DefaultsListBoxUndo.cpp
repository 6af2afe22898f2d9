// The value list's side of the Edit menu and of undo: which items are enabled for the selection,
// the titles of Undo and Redo, the commands the list handles, and its undo snapshots (pictures
// of the domain with the keys each step wrote, and the list's visible state).
#include "valuelist/DefaultsListBox.h"

#include "framework/Pair.h"
#include "framework/ui/MenuItem.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/OperationStep.h"
#include "framework/ui/Services.h"

#include <array>

namespace {

constexpr const char* kUndoCaption = "&Undo";
constexpr const char* kRedoCaption = "Redo";
// The labels of the list's steps, which a list may have added to the captions.
constexpr std::array<const char*, 5> kStepLabels = {"Add", "Change", "Delete", "Paste", "Rename"};

// The item's caption without a step label; fallback when the menu bar has no such item.
std::string PlainCaption(const char* itemName, const char* fallback) {
    const framework::MenuItem* const item = framework::FindMenuItem(itemName);
    if (item == nullptr) {
        return fallback;
    }
    std::string caption = item->Text();
    for (const char* label : kStepLabels) {
        const std::string suffix = std::string(" ") + label;
        if (caption.size() > suffix.size() && caption.ends_with(suffix)) {
            caption.resize(caption.size() - suffix.size());
            break;
        }
    }
    return caption;
}

void Enable(const char* itemName) {
    if (framework::MenuItem* const item = framework::FindMenuItem(itemName)) {
        item->Enable();
    }
}

// Titles the item with its caption and the step's label, enabled, or with the caption alone.
void Title(const char* itemName, const std::string& caption, bool can, const std::string& label) {
    framework::MenuItem* const item = framework::FindMenuItem(itemName);
    if (item == nullptr) {
        return;
    }
    if (can) {
        item->SetText(caption + " " + label);
        item->Enable();
    } else {
        item->SetText(caption);
    }
}

} // namespace

void DefaultsListBox::rememberMenuCaptions() {
    mUndoText = PlainCaption("EditUndo", kUndoCaption);
    mRedoText = PlainCaption("EditRedo", kRedoCaption);
}

void DefaultsListBox::backup(const std::string& label) {
    mUndoer->Backup(label, mUndoable);
}

void DefaultsListBox::Event_EnableMenuItems() {
    if (ListIndex() >= 0) {
        Enable("EditCopy");
        Enable("EditCut");
    }
    if (SelCount() == 1 && !mEditCellInProgress) {
        Enable("EditCopyValue");
        // An array element's tag is its index: it has no key to copy.
        const framework::Variant tag = CellTag(ListIndex(), 0);
        const auto kind = tag.GetKind();
        if (kind != framework::Variant::Kind::Int32 && kind != framework::Variant::Kind::Int64) {
            Enable("EditCopyAsCommand");
            Enable("EditCopyKey");
        }
    }
    if (mEditCellInProgress && mEditCellHasBeenModified) {
        return;
    }
    if (mUndoText.empty() || mRedoText.empty()) {
        rememberMenuCaptions();
    }
    Title("EditUndo", mUndoText, mUndoer->CanUndo(), mUndoer->UndoLabel());
    Title("EditRedo", mRedoText, mUndoer->CanRedo(), mUndoer->RedoLabel());
}

bool DefaultsListBox::EditSelectAll_Action() {
    const SelectionBatch batch(*this);
    SetListIndex(-1);
    for (std::int64_t row = 0; row < ListCount(); ++row) {
        if (IsRoot(*Row(row).parent)) {
            SetSelected(row, true);
        }
    }
    return true;
}

bool DefaultsListBox::EditDeselectAll_Action() {
    SetListIndex(-1);
    return true;
}

bool DefaultsListBox::HandleUndo() {
    const framework::StoppableOperation operation;
    const bool changedEditOpen = mEditCellInProgress && mEditCellHasBeenModified;
    mEditCellDidNotChange = false;
    // Ends an open edit, which commits it: a change records its own step, which is then undone.
    ClearFocus();
    if (changedEditOpen && mEditCellDidNotChange) {
        return true;
    }
    mUndoer->Undo(true);
    return true;
}

bool DefaultsListBox::HandleRedo() {
    const framework::StoppableOperation operation;
    ClearFocus();
    mUndoer->Redo();
    return true;
}

framework::Variant DefaultsListBox::UndoBackup(framework::Variant& hint, bool restoring) {
    if (!mRootDict) {
        throw framework::NilObjectException("no domain loaded");
    }
    // A step starts from, and undo and redo put back into, the domain as the store holds it now,
    // with what other programs wrote since it was loaded.
    mRootDict->CatchUp();
    const std::shared_ptr<DomainSnapshot> picture = mSnapshots.Take(*mRootDict);
    framework::OperationStep();
    std::shared_ptr<StepKeys> step;
    if (restoring) {
        // The step being undone or redone: its snapshot on this side knows its places too.
        step = hint.ObjectAs<StepKeys>();
        if (!step) {
            throw framework::IllegalCastException("no step of this list");
        }
        // Refused before anything is written, so the step stays as it is.
        if (std::string refusal = mSnapshots.Refusal(*mRootDict, *step); !refusal.empty()) {
            throw UndoRefusal(refusal + ", another program changed it. Nothing was written.");
        }
    } else {
        step = mSnapshots.Begin();
        hint = framework::Variant(step);
    }
    auto state = std::make_shared<ListBoxState>(StateList(), false);
    state->SaveState(true);
    return framework::MakePair(std::make_shared<StepSnapshot>(picture, step), state);
}

void DefaultsListBox::UndoRestore(const framework::Variant& snapshot) {
    const auto pair = snapshot.ObjectAs<framework::Pair>();
    const auto side = pair ? pair->Left().ObjectAs<StepSnapshot>() : nullptr;
    const auto state = pair ? pair->Right().ObjectAs<ListBoxState>() : nullptr;
    if (!side || !side->Picture() || !side->Step() || !state || !mRootDict) {
        throw framework::IllegalCastException("no snapshot of this list");
    }
    // Only the entries that the step wrote go back; what others wrote meanwhile stays.
    mSnapshots.Restore(*mRootDict, *side->Picture(), *side->Step());
    // The rebuild that the Save below asks for finds no selection of its own; the snapshot's
    // state is applied after that rebuild's sort.
    SetListIndex(-1);
    RestoreAfterNextSort(state);
    raiseSave(true);
}
