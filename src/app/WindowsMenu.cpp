/*
 * Keeps the menu's children in step with the window registry. Each enabling pass first moves other
 * code's items into place, then drops entries whose window is gone, then adds the missing ones.
 * That order matters: the last step counts the children that are not window entries to find its
 * insertion point, and that count is the right index only while the window entries come last.
 */
#include "app/WindowsMenu.h"

#include "app/SeparatorMenuItem.h"
#include "app/WindowMenuItem.h"
#include "app/WindowMenuWindow.h"
#include "app/WindowMinimizeMenuItem.h"
#include "app/WindowZoomMenuItem.h"
#include "framework/ui/WindowRegistry.h"

#include <QWidget>

#include <set>

namespace {

// The position of the first entry after Minimize, Zoom and the separator.
constexpr std::size_t kFirstFree = 3;

bool IsOwnItem(const framework::MenuItem& item) {
    return dynamic_cast<const WindowMinimizeMenuItem*>(&item) != nullptr ||
           dynamic_cast<const WindowZoomMenuItem*>(&item) != nullptr ||
           dynamic_cast<const WindowMenuItem*>(&item) != nullptr ||
           dynamic_cast<const SeparatorMenuItem*>(&item) != nullptr;
}

bool Listed(QWidget& window) {
    const auto* const opinion = dynamic_cast<const WindowMenuWindow*>(&window);
    if (opinion != nullptr && !opinion->ShowInMenu()) {
        return false;
    }
    const framework::WindowKind kind = framework::WindowRegistry::Instance().Kind(&window);
    return kind == framework::WindowKind::Document || kind == framework::WindowKind::ModelessDialog;
}

// With CustomizeWindowHint set, the individual button hints decide; without it, only the window
// type counts, and just a plain Qt::Window has the button.
bool HasButton(const QWidget& window, Qt::WindowType hint) {
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags.testFlag(Qt::CustomizeWindowHint)) {
        return flags.testFlag(hint);
    }
    return window.windowType() == Qt::Window;
}

} // namespace

WindowsMenu::WindowsMenu() {
    Insert(0, std::make_shared<WindowMinimizeMenuItem>("Minimize"));
    Insert(1, std::make_shared<WindowZoomMenuItem>("Maximize"));
    Insert(2, std::make_shared<SeparatorMenuItem>());
}

void WindowsMenu::Event_EnableMenu() {
    if (!mLocalizedTextSet) {
        // Asked once: an empty answer keeps "Window" for the whole run.
        const std::string text = LocalizedText();
        if (!text.empty()) {
            SetText(text);
        }
        mLocalizedTextSet = true;
    }
    RelocateApplicationSpecificMenuItems();
    RemoveDeadWindowMenuItems();
    AddNewWindows();
}

std::string WindowsMenu::LocalizedText() {
    return {};
}

void WindowsMenu::RelocateApplicationSpecificMenuItems() {
    if (mRelocationPerformed) {
        return;
    }
    // Set before the search, so items that other code adds after the first pass stay where they
    // were put, even if that pass found none.
    mRelocationPerformed = true;
    // The shared pointers are collected first: they keep each item alive between Remove and
    // Insert, and the children are not changed while they are being walked.
    std::vector<std::shared_ptr<framework::MenuItem>> foreign;
    for (const auto& child : Children()) {
        if (!IsOwnItem(*child)) {
            foreign.push_back(child);
        }
    }
    if (foreign.empty()) {
        return;
    }
    // The new separator goes in first and each item then pushes it down. With items A and B,
    // position 3 holds the separator, then A with the separator at 4, then A and B at 3 and 4 with
    // the separator at 5.
    Insert(kFirstFree, std::make_shared<SeparatorMenuItem>());
    for (std::size_t j = 0; j < foreign.size(); ++j) {
        Remove(foreign[j].get());
        Insert(kFirstFree + j, foreign[j]);
    }
}

void WindowsMenu::RemoveDeadWindowMenuItems() {
    // Runs from the end, so a removal shifts only positions already visited.
    for (std::size_t i = Count(); i-- > 0;) {
        const auto* const entry = dynamic_cast<const WindowMenuItem*>(Item(i));
        if (entry != nullptr && entry->Window() == nullptr) {
            Remove(entry);
        }
    }
}

void WindowsMenu::AddNewWindows() {
    std::set<const QWidget*> listed;
    std::size_t firstEntry = 0;
    for (const auto& child : Children()) {
        if (const auto* const entry = dynamic_cast<const WindowMenuItem*>(child.get())) {
            listed.insert(entry->Window());
        } else {
            ++firstEntry;
        }
    }
    // Every new window goes to the same place, above the entries already there.
    for (QWidget* const window : framework::WindowRegistry::Instance().Windows()) {
        // The set refuses a window that already has an entry, so no window is listed twice.
        if (Listed(*window) && listed.insert(window).second) {
            Insert(firstEntry, std::make_shared<WindowMenuItem>(window));
        }
    }
}

QWidget* WindowsMenu::FrontNonFloatingWindow() {
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (window->isVisible() && !window->isMinimized()) {
            return window;
        }
    }
    return nullptr;
}

bool WindowsMenu::HasMinimizeButton(const QWidget& window) {
    return HasButton(window, Qt::WindowMinimizeButtonHint);
}

bool WindowsMenu::HasMaximizeButton(const QWidget& window) {
    return HasButton(window, Qt::WindowMaximizeButtonHint);
}
