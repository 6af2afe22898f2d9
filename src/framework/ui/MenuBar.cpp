/*
 * Searches the menu tree depth first for a shortcut, and holds back change signals while batches
 * nest, until the outermost EndUpdate emits what NoteChange gathered.
 */
#include "framework/ui/MenuBar.h"

namespace framework {

namespace {

MenuItem* FindShortcutBelow(MenuItem& item, const QKeySequence& keys) {
    for (const auto& child : item.Children()) {
        // A hidden item takes its whole submenu out of the search.
        if (!child->Visible()) {
            continue;
        }
        if (!child->IsSeparator() && !child->KeySequence().isEmpty() &&
            child->KeySequence() == keys) {
            return child.get();
        }
        if (MenuItem* found = FindShortcutBelow(*child, keys)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

MenuBar::MenuBar() : MenuItem("MenuBar") {}

MenuBar::~MenuBar() = default;

MenuItem* MenuBar::FindByShortcut(const QKeySequence& keys) {
    return keys.isEmpty() ? nullptr : FindShortcutBelow(*this, keys);
}

void MenuBar::EndUpdate() {
    if (--updateDepth_ == 0 && pending_) {
        const bool structure = pendingStructure_;
        // Cleared before emitting: a slot running a batch of its own would otherwise find pending_
        // still set and emit again.
        pending_ = false;
        pendingStructure_ = false;
        emit changed(structure);
    }
}

void MenuBar::NoteChange(bool structure) {
    if (updateDepth_ > 0) {
        pending_ = true;
        // One structural change marks the whole batch: false, true, false ends as changed(true).
        pendingStructure_ = pendingStructure_ || structure;
        return;
    }
    emit changed(structure);
}

} // namespace framework
