/*
 * Builds the menu bar from four tables of rows, one for each top-level menu. The constructor runs
 * Untitled0 to Untitled3, and each passes its table to Build, which creates an item per row and
 * appends it to the bar or to an item already in place. Rows are handled from top to bottom, so
 * their order is the order in the menu and also a rule: a menu's row has to come before the rows
 * that name it as parent.
 */
#include "app/MenuBar1.h"

#include "app/SparkleCheckForUpdatesMenuItem.h"
#include "app/WindowsMenu.h"
#include "framework/RuntimeException.h"
#include "framework/ui/AppleMenuItem.h"
#include "framework/ui/QuitMenuItem.h"

#include <memory>
#include <span>

namespace {

using framework::MenuItem;

using Factory = std::shared_ptr<MenuItem> (*)();

// Gives the different item classes one function signature, so that a row can hold how to make its
// item as a plain pointer. T needs a default constructor.
template <class T> std::shared_ptr<MenuItem> Make() {
    return std::make_shared<T>();
}

// One item to build. Children find their parent by its name, so the two strings must match
// exactly. A text of "-" stands for a separator, as in SeparatorMenuItem.
struct Row {
    const char* parent; // nullptr: a menu of the bar
    const char* name;
    Factory make;
    const char* text;
    const char* shortcut;
    bool autoEnabled;
};

constexpr Factory kItem = &Make<MenuItem>;

// FileOptions is a submenu made by rows alone: it is appended to FileMenu first, and the five rows
// after it name it as their parent. FileQuit names FileMenu again and so lands below the submenu.
const Row kFileMenu[] = {
    {nullptr, "FileMenu", kItem, "&File", "", true},
    {"FileMenu", "FileOpen", kItem, "Open…", "Cmd+O", true},
    {"FileMenu", "FileOpenBundleID", kItem, "Open Bundle ID…", "Cmd+Shift+O", true},
    {"FileMenu", "FileOpenGlobals", kItem, "Open Globals", "", true},
    {"FileMenu", "FileOpenRecent", kItem, "Open Recent", "", false},
    {"FileMenu", "UntitledSeparator", kItem, "-", "", true},
    {"FileMenu", "FileClose", kItem, "Close", "Cmd+W", true},
    {"FileMenu", "UntitledSeparator2", kItem, "-", "", true},
    {"FileMenu", "FileSync", kItem, "Sync", "Cmd+S", true},
    {"FileMenu", "UntitledSeparator3", kItem, "-", "", true},
    {"FileMenu", "FileOptions", kItem, "Options", "", true},
    {"FileOptions", "OptionsRememberWindowsPositions", kItem, "Remembers Window Positions", "",
     true},
    {"FileOptions", "OptionsKeepDomainsWindowOpen", kItem, "Keeps Domains Window Open", "", true},
    {"FileOptions", "UntitledSeparator4", kItem, "-", "", true},
    {"FileOptions", "OptionsUpdatesAllEntriesOnEdit", kItem, "Updates all Entries on Edit", "",
     true},
    {"FileOptions", "OptionsKillcfprefsd", kItem, "Restarts cfprefsd After Changes", "", true},
    {"FileMenu", "FileQuit", &Make<framework::QuitMenuItem>, "&Quit", "Cmd+Q", true},
};

// Undo, Redo, Cut and the four copy commands have automatic enabling off, unlike Paste and Clear.
const Row kEditMenu[] = {
    {nullptr, "EditMenu", kItem, "&Edit", "", true},
    {"EditMenu", "EditUndo", kItem, "&Undo", "Cmd+Z", false},
    {"EditMenu", "EditRedo", kItem, "Redo", "Cmd+Shift+Z", false},
    {"EditMenu", "UntitledMenu1", kItem, "-", "", true},
    {"EditMenu", "EditCut", kItem, "Cu&t", "Cmd+X", false},
    {"EditMenu", "EditCopy", kItem, "&Copy", "Cmd+C", false},
    {"EditMenu", "EditCopyAsCommand", kItem, "Copy as Command", "Cmd+Shift+C", false},
    {"EditMenu", "EditCopyValue", kItem, "Copy Value", "Cmd+Option+C", false},
    {"EditMenu", "EditCopyKey", kItem, "Copy Key", "Cmd+Control+C", false},
    {"EditMenu", "EditPaste", kItem, "&Paste", "Cmd+V", true},
    {"EditMenu", "EditClear", kItem, "Clear", "", true},
    {"EditMenu", "UntitledSeparator1", kItem, "-", "", true},
    {"EditMenu", "EditSelectAll", kItem, "Select &All", "Cmd+A", true},
    {"EditMenu", "EditDeselectAll", kItem, "Deselect All", "Cmd+Option+A", true},
    {"EditMenu", "UntitledSeparator0", kItem, "-", "", true},
    {"EditMenu", "EditFilter", kItem, "Filter…", "Cmd+F", true},
    {"EditMenu", "EditClearFilter", kItem, "Clear Filter", "Cmd+K", true},
};

// The table makes only the menu itself, as a WindowsMenu instead of a plain item, and gives it no
// rows.
const Row kWindowMenu[] = {
    {nullptr, "WindowMenu", &Make<WindowsMenu>, "Window", "", true},
};

const Row kHelpMenu[] = {
    {nullptr, "HelpMenu", kItem, "Help", "", true},
    {"HelpMenu", "HelpVisitWebSite", kItem, "Visit Web Site", "", true},
    {"HelpMenu", "AppAbout", &Make<framework::AppleMenuItem>, "About", "", true},
    {"HelpMenu", "FileCheckForUpdates", &Make<SparkleModule::SparkleCheckForUpdatesMenuItem>,
     "Check for Updates…", "", false},
};

void Build(MenuBar1& bar, std::span<const Row> rows) {
    for (const Row& row : rows) {
        std::shared_ptr<MenuItem> item = row.make();
        item->SetName(row.name);
        item->SetAutoEnabled(row.autoEnabled);
        item->SetText(row.text);
        item->SetVisible(true);
        item->SetShortcut(row.shortcut);
        // Find has to reach into submenus: for OptionsKillcfprefsd it looks up FileOptions, which
        // sits inside FileMenu.
        MenuItem* const parent = row.parent != nullptr ? bar.Find(row.parent) : &bar;
        // Only a named parent can be missing, as the bar's own address is never null, so
        // row.parent is a real string in the message.
        if (parent == nullptr) {
            throw framework::NilObjectException(std::string("no menu ") + row.parent);
        }
        parent->Append(std::move(item));
    }
}

} // namespace

// The local static is built once, even when threads race for the first call, and lives until
// static objects are destroyed at exit.
MenuBar1& MenuBar1::Instance() {
    static const std::unique_ptr<MenuBar1> bar = std::make_unique<MenuBar1>();
    return *bar;
}

// During construction these virtual calls reach MenuBar1's own versions, even if a subclass
// overrides them.
MenuBar1::MenuBar1() {
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

void MenuBar1::Untitled0() {
    Build(*this, kFileMenu);
}

void MenuBar1::Untitled1() {
    Build(*this, kEditMenu);
}

void MenuBar1::Untitled2() {
    Build(*this, kWindowMenu);
}

void MenuBar1::Untitled3() {
    Build(*this, kHelpMenu);
}
