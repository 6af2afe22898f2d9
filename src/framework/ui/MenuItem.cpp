/*
 * Holds the menu tree and reports its changes to the bar at its root. Parents own their children
 * through shared_ptr, while parent_ is a plain back pointer that must be cleared whenever a child
 * leaves or its parent dies. Setters that affect what is shown store the value and call Changed,
 * which climbs the parents through Bar and ends in NoteChange. An item outside a bar changes
 * silently.
 */
#include "framework/ui/MenuItem.h"

#include "framework/RuntimeException.h"
#include "framework/ui/MenuBar.h"
#include "framework/ui/MenuShortcut.h"

#include <algorithm>

namespace framework {

MenuItem::MenuItem(std::string name, std::string text)
    : name_(std::move(name)), text_(std::move(text)) {}

// A child can outlive its parent when someone else holds a shared_ptr to it, so its back pointer
// must not dangle.
MenuItem::~MenuItem() {
    for (const auto& child : children_) {
        child->parent_ = nullptr;
    }
}

// Reports nothing to the bar, because the name is not displayed.
void MenuItem::SetName(std::string name) {
    name_ = std::move(name);
}

void MenuItem::SetText(std::string text) {
    if (text != text_) {
        // Turning "-" into "Save", or back, counts as a structural change: the views need a
        // different kind of action for it, not just a new caption.
        const bool wasSeparator = IsSeparator();
        text_ = std::move(text);
        Changed(wasSeparator != IsSeparator());
    }
}

void MenuItem::SetAutoEnabled(bool on) {
    autoEnabled_ = on;
}

void MenuItem::SetVisible(bool visible) {
    if (visible != visible_) {
        visible_ = visible;
        Changed();
    }
}

// A text that cannot be parsed is still stored and returned by Shortcut, but leaves keys_ empty.
void MenuItem::SetShortcut(std::string shortcut) {
    shortcut_ = std::move(shortcut);
    keys_ = KeySequenceFromShortcut(shortcut_);
    Changed();
}

void MenuItem::SetMark(MenuMark mark) {
    if (mark != mark_) {
        mark_ = mark;
        Changed();
    }
}

void MenuItem::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        Changed();
    }
}

MenuItem* MenuItem::Item(std::size_t index) const {
    if (index >= children_.size()) {
        throw OutOfBoundsException();
    }
    return children_[index].get();
}

void MenuItem::Append(std::shared_ptr<MenuItem> child) {
    Insert(children_.size(), std::move(child));
}

void MenuItem::Insert(std::size_t index, std::shared_ptr<MenuItem> child) {
    // Both checks come before the first change, so these exceptions leave the tree as it was.
    if (!child) {
        throw NilObjectException();
    }
    if (index > children_.size()) {
        throw OutOfBoundsException();
    }
    // An item has one parent at a time. The child parameter keeps it alive while the old parent
    // lets go of it, and the old parent's bar is told of the loss.
    if (child->parent_ != nullptr) {
        child->parent_->Remove(child.get());
    }
    child->parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    Changed(true);
}

void MenuItem::Remove(const MenuItem* child) {
    const auto it = std::find_if(children_.begin(), children_.end(),
                                 [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) {
        return;
    }
    // The list may hold the last reference. keep lets the item survive the erase, so it is
    // destroyed only after the bar has been told.
    const std::shared_ptr<MenuItem> keep = *it;
    keep->parent_ = nullptr;
    children_.erase(it);
    Changed(true);
}

void MenuItem::RemoveAll() {
    if (children_.empty()) {
        return;
    }
    for (const auto& child : children_) {
        child->parent_ = nullptr;
    }
    children_.clear();
    Changed(true);
}

MenuItem* MenuItem::Find(std::string_view name) {
    // An empty name is compared like any other and finds the first item without a name.
    if (name_ == name) {
        return this;
    }
    for (const auto& child : children_) {
        if (MenuItem* found = child->Find(name)) {
            return found;
        }
    }
    return nullptr;
}

// The climb ends at an override that answers for itself, or with nullptr at the top of a detached
// tree.
MenuBar* MenuItem::Bar() {
    return parent_ != nullptr ? parent_->Bar() : nullptr;
}

void MenuItem::Changed(bool structure) {
    if (MenuBar* bar = Bar()) {
        bar->NoteChange(structure);
    }
}

std::string LiteralCaption(std::string_view text) {
    std::string caption;
    caption.reserve(text.size());
    for (const char c : text) {
        caption += c;
        // "Cut & Paste" becomes "Cut && Paste", which a menu shows with a single "&".
        if (c == '&') {
            caption += '&';
        }
    }
    return caption;
}

std::shared_ptr<MenuItem> MakeMenuItem(std::string name, std::string text, std::string shortcut,
                                       bool autoEnabled) {
    // Items are created under a shared_ptr because the menu layer locks weak_from_this to keep
    // them alive during a command.
    auto item = std::make_shared<MenuItem>(std::move(name), std::move(text));
    item->SetShortcut(std::move(shortcut));
    item->SetAutoEnabled(autoEnabled);
    return item;
}

} // namespace framework
