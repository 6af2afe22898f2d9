/*
 * Compares the menu bar the program builds with a handwritten table, then checks that the bar is a
 * single object whose items can be found by name. Flatten walks the live bar depth first, the
 * table lists its rows in the same order, and the test pairs the two by index, so an item added,
 * removed or moved needs the same change at the same place in the table. The bar is shared by the
 * whole process, so state that varies during a run, such as entries for open windows and the
 * options' check marks, is left out of the comparison.
 */
#include "app/MenuBar1.h"
#include "app/SeparatorMenuItem.h"
#include "app/SparkleCheckForUpdatesMenuItem.h"
#include "app/WindowMenuItem.h"
#include "app/WindowMinimizeMenuItem.h"
#include "app/WindowZoomMenuItem.h"
#include "app/WindowsMenu.h"
#include "framework/ui/AppleMenuItem.h"
#include "framework/ui/QuitMenuItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <string>
#include <string_view>
#include <vector>

namespace {

using framework::MenuItem;

// One row of the table. The parent is given by name, so top-level menus name the bar itself,
// "MenuBar". Empty keys mean that the item must have no shortcut.
struct Expected {
    const char* parent;
    const char* name;
    const char* text;
    QKeySequence keys;
    bool autoEnabled;
    // A function and not a type name, so that a row can ask either for an exact class or for a
    // class and those derived from it.
    std::function<bool(const MenuItem*)> isClass;
};

// Accepts T and classes derived from it, since dynamic_cast gives null only for an unrelated
// object.
template <class T> std::function<bool(const MenuItem*)> Is() {
    return [](const MenuItem* item) { return dynamic_cast<const T*>(item) != nullptr; };
}

// Demands exactly MenuItem: typeid of the object gives its real class, so a derived item fails.
// Is<MenuItem>() would accept every item and prove nothing.
const auto kPlain = [](const MenuItem* item) { return typeid(*item) == typeid(MenuItem); };
// On macOS Qt takes CTRL for the Command key and META for the Control key, so Copy Key, with both,
// is Control-Command-C there.
constexpr auto kCmd = Qt::CTRL;

// Every item of the bar in display order, depth first.
const std::vector<Expected>& Tree() {
    // Built on the first call and then shared. A parent's row comes directly before those of its
    // children: FileOptions is followed by its five entries, and only then does the File menu go
    // on with FileQuit. The entries of the Window menu have empty names, so they are told apart by
    // text and class.
    static const std::vector<Expected> tree = {
        {"MenuBar", "FileMenu", "&File", {}, true, kPlain},
        {"FileMenu", "FileOpen", "Open…", QKeySequence(kCmd | Qt::Key_O), true, kPlain},
        {"FileMenu", "FileOpenBundleID", "Open Bundle ID…",
         QKeySequence(kCmd | Qt::SHIFT | Qt::Key_O), true, kPlain},
        {"FileMenu", "FileOpenGlobals", "Open Globals", {}, true, kPlain},
        {"FileMenu", "FileOpenRecent", "Open Recent", {}, false, kPlain},
        {"FileMenu", "UntitledSeparator", "-", {}, true, kPlain},
        {"FileMenu", "FileClose", "Close", QKeySequence(kCmd | Qt::Key_W), true, kPlain},
        {"FileMenu", "UntitledSeparator2", "-", {}, true, kPlain},
        {"FileMenu", "FileSync", "Sync", QKeySequence(kCmd | Qt::Key_S), true, kPlain},
        {"FileMenu", "UntitledSeparator3", "-", {}, true, kPlain},
        {"FileMenu", "FileOptions", "Options", {}, true, kPlain},
        {"FileOptions",
         "OptionsRememberWindowsPositions",
         "Remembers Window Positions",
         {},
         true,
         kPlain},
        {"FileOptions",
         "OptionsKeepDomainsWindowOpen",
         "Keeps Domains Window Open",
         {},
         true,
         kPlain},
        {"FileOptions", "UntitledSeparator4", "-", {}, true, kPlain},
        {"FileOptions",
         "OptionsUpdatesAllEntriesOnEdit",
         "Updates all Entries on Edit",
         {},
         true,
         kPlain},
        {"FileOptions", "OptionsKillcfprefsd", "Restarts cfprefsd After Changes", {}, true, kPlain},
        {"FileMenu", "FileQuit", "&Quit", QKeySequence(kCmd | Qt::Key_Q), true,
         Is<framework::QuitMenuItem>()},
        {"MenuBar", "EditMenu", "&Edit", {}, true, kPlain},
        {"EditMenu", "EditUndo", "&Undo", QKeySequence(kCmd | Qt::Key_Z), false, kPlain},
        {"EditMenu", "EditRedo", "Redo", QKeySequence(kCmd | Qt::SHIFT | Qt::Key_Z), false, kPlain},
        {"EditMenu", "UntitledMenu1", "-", {}, true, kPlain},
        {"EditMenu", "EditCut", "Cu&t", QKeySequence(kCmd | Qt::Key_X), false, kPlain},
        {"EditMenu", "EditCopy", "&Copy", QKeySequence(kCmd | Qt::Key_C), false, kPlain},
        {"EditMenu", "EditCopyAsCommand", "Copy as Command",
         QKeySequence(kCmd | Qt::SHIFT | Qt::Key_C), false, kPlain},
        {"EditMenu", "EditCopyValue", "Copy Value", QKeySequence(kCmd | Qt::ALT | Qt::Key_C), false,
         kPlain},
        {"EditMenu", "EditCopyKey", "Copy Key", QKeySequence(kCmd | Qt::META | Qt::Key_C), false,
         kPlain},
        {"EditMenu", "EditPaste", "&Paste", QKeySequence(kCmd | Qt::Key_V), true, kPlain},
        {"EditMenu", "EditClear", "Clear", {}, true, kPlain},
        {"EditMenu", "UntitledSeparator1", "-", {}, true, kPlain},
        {"EditMenu", "EditSelectAll", "Select &All", QKeySequence(kCmd | Qt::Key_A), true, kPlain},
        {"EditMenu", "EditDeselectAll", "Deselect All", QKeySequence(kCmd | Qt::ALT | Qt::Key_A),
         true, kPlain},
        {"EditMenu", "UntitledSeparator0", "-", {}, true, kPlain},
        {"EditMenu", "EditFilter", "Filter…", QKeySequence(kCmd | Qt::Key_F), true, kPlain},
        {"EditMenu", "EditClearFilter", "Clear Filter", QKeySequence(kCmd | Qt::Key_K), true,
         kPlain},
        {"MenuBar", "WindowMenu", "Window", {}, true, Is<WindowsMenu>()},
        {"WindowMenu", "", "Minimize", QKeySequence(kCmd | Qt::Key_M), false,
         Is<WindowMinimizeMenuItem>()},
        {"WindowMenu", "", "Maximize", {}, false, Is<WindowZoomMenuItem>()},
        {"WindowMenu", "", "-", {}, true, Is<SeparatorMenuItem>()},
        {"MenuBar", "HelpMenu", "Help", {}, true, kPlain},
        {"HelpMenu", "HelpVisitWebSite", "Visit Web Site", {}, true, kPlain},
        {"HelpMenu", "AppAbout", "About", {}, true, Is<framework::AppleMenuItem>()},
        {"HelpMenu",
         "FileCheckForUpdates",
         "Check for Updates…",
         {},
         false,
         Is<SparkleModule::SparkleCheckForUpdatesMenuItem>()},
    };
    return tree;
}

// The fixed items: the Window menu's entries of windows come and go with the windows.
void Flatten(const MenuItem& parent, std::vector<const MenuItem*>& out) {
    // Each child is added before its own children, which gives the table's order. A skipped window
    // entry is left out together with anything below it. The collected pointers are borrowed and
    // hold only while the bar keeps its items.
    for (const auto& child : parent.Children()) {
        if (dynamic_cast<const WindowMenuItem*>(child.get()) != nullptr) {
            continue;
        }
        out.push_back(child.get());
        Flatten(*child, out);
    }
}

TEST(MenuBar1Test, HoldsTheWholeTreeInDisplayOrder) {
    const MenuBar1& bar = MenuBar1::Instance();
    std::vector<const MenuItem*> items;
    Flatten(bar, items);
    // Has to stop the test on a mismatch, because the loop uses one index for both lists and would
    // run past the end of the shorter table.
    ASSERT_EQ(items.size(), Tree().size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Expected& want = Tree()[i];
        const MenuItem& item = *items[i];
        // Row number and text are included because the name can be empty; the first row reads "row
        // 0 FileMenu &File".
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + want.name + " " + want.text);
        EXPECT_EQ(item.Parent()->Name(), want.parent);
        EXPECT_EQ(item.Name(), want.name);
        EXPECT_EQ(item.Text(), want.text);
        EXPECT_EQ(item.KeySequence(), want.keys);
        EXPECT_EQ(item.AutoEnabled(), want.autoEnabled);
        EXPECT_TRUE(item.Visible());
        // The four options get their check marks from the settings in every enabling pass.
        if (std::string_view(want.parent) != "FileOptions") {
            EXPECT_FALSE(item.Checked());
        }
        EXPECT_TRUE(want.isClass(&item)) << typeid(item).name();
    }
}

TEST(MenuBar1Test, IsOneInstanceAndFindsItemsByName) {
    EXPECT_EQ(&MenuBar1::Instance(), &MenuBar1::Instance());
    // The item lies three levels down, below FileMenu and FileOptions, so this fails if the search
    // looks only at the bar's direct children.
    EXPECT_EQ(MenuBar1::Instance().Find("OptionsKillcfprefsd")->Parent()->Name(), "FileOptions");
    EXPECT_EQ(MenuBar1::Instance().Find("NoSuchItem"), nullptr);
}

} // namespace
