/*
 * Lets menu commands act on whichever Qt text field they are given. StateOf recognises the widget
 * by trying the three classes in turn and reduces it to one TextState, from which
 * EnableTextWidgetItems sets the menu items. RunTextWidgetCommand first asks TextWidgetHandles
 * whether widget and command both fit, then casts again and passes the concrete type to RunOn,
 * where overloads cover the class differences.
 */
#include "framework/ui/TextEditCommands.h"

#include "framework/ui/LineEditLength.h"
#include "framework/ui/MenuBar.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <array>

namespace framework {

namespace {

// Has to list the same names as RunOn: TextWidgetHandles claims a command by this table, so a name
// found only here would be claimed and then not run.
constexpr std::array<std::string_view, 7> kEditItems = {
    "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

// What a text widget can report and do, whichever of the three classes it is.
struct TextState {
    bool selection = false;
    bool writable = false;
    // Separate from selection because a password field can have selected text that must not reach
    // the clipboard.
    bool canCopy = false;
    bool undo = false;
    bool redo = false;
};

template <class Edit> TextState StateOfDocumentEdit(const Edit* edit) {
    TextState s;
    s.selection = edit->textCursor().hasSelection();
    s.writable = !edit->isReadOnly();
    s.canCopy = s.selection;
    // The document keeps its undo history even while the field is read-only, so writable is
    // checked as well.
    s.undo = s.writable && edit->document()->isUndoAvailable();
    s.redo = s.writable && edit->document()->isRedoAvailable();
    return s;
}

bool StateOf(const QWidget* widget, TextState& state) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        state.selection = line->hasSelectedText();
        state.writable = !line->isReadOnly();
        state.canCopy = state.selection && line->echoMode() == QLineEdit::Normal;
        state.undo = line->isUndoAvailable();
        state.redo = line->isRedoAvailable();
        return true;
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        state = StateOfDocumentEdit(text);
        return true;
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        state = StateOfDocumentEdit(plain);
        return true;
    }
    return false;
}

void ClearSelection(QLineEdit* line) {
    // Removes the selected text without putting it on the clipboard, which is what sets it apart
    // from cut().
    line->del();
}

template <class Edit> void ClearSelection(Edit* edit) {
    edit->textCursor().removeSelectedText();
}

// A paste that would pass a line edit's maximum length is refused instead of cut.
void Paste(QLineEdit* line) {
    if (LineEditTakes(*line, QApplication::clipboard()->text().size())) {
        line->paste();
    }
}

// For a QLineEdit the plain overload above wins over this template, so only the two document
// editors paste without a length check.
template <class Edit> void Paste(Edit* edit) {
    edit->paste();
}

// The three classes share the names of these slots; only Clear and Paste differ.
template <class Edit> bool RunOn(Edit* edit, std::string_view name) {
    if (name == "EditUndo") {
        edit->undo();
    } else if (name == "EditRedo") {
        edit->redo();
    } else if (name == "EditCut") {
        edit->cut();
    } else if (name == "EditCopy") {
        edit->copy();
    } else if (name == "EditPaste") {
        Paste(edit);
    } else if (name == "EditClear") {
        ClearSelection(edit);
    } else if (name == "EditSelectAll") {
        edit->selectAll();
    } else {
        return false;
    }
    // Means that the command was recognised, not that the text changed: a refused paste also ends
    // here.
    return true;
}

void SetItem(MenuBar& bar, std::string_view name, bool enabled) {
    if (MenuItem* item = bar.Find(name)) {
        item->SetEnabled(enabled);
    }
}

} // namespace

bool TextWidgetHandles(const QWidget* widget, std::string_view itemName) {
    // Only the answer of StateOf matters here; the state itself is not used, so a command counts
    // as handled even while its menu item is disabled.
    TextState ignored;
    if (!StateOf(widget, ignored)) {
        return false;
    }
    for (const std::string_view name : kEditItems) {
        if (name == itemName) {
            return true;
        }
    }
    return false;
}

bool RunTextWidgetCommand(QWidget* widget, std::string_view itemName) {
    if (!TextWidgetHandles(widget, itemName)) {
        return false;
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return RunOn(line, itemName);
    }
    if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        return RunOn(text, itemName);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        return RunOn(plain, itemName);
    }
    return false;
}

void EnableTextWidgetItems(QWidget* widget, MenuBar& bar) {
    TextState s;
    if (!StateOf(widget, s)) {
        // Items keep their present state when the widget is no text field.
        return;
    }
    SetItem(bar, "EditUndo", s.undo);
    SetItem(bar, "EditRedo", s.redo);
    // A read-only field with a selection gets Copy but neither Cut nor Clear; a writable password
    // field with a selection gets Clear but neither Cut nor Copy.
    SetItem(bar, "EditCut", s.canCopy && s.writable);
    SetItem(bar, "EditCopy", s.canCopy);
    SetItem(bar, "EditPaste", s.writable);
    SetItem(bar, "EditClear", s.selection && s.writable);
    SetItem(bar, "EditSelectAll", true);
}

} // namespace framework
