/*
 * Checks the window list that a WindowsMenu keeps: which registered windows get an entry, where
 * new entries go, which mark they carry and what choosing one does. Test windows add themselves to
 * the shared WindowRegistry when built; Pass then runs the menu's event and its children's, and
 * Entries turns the result into strings to compare. A change to a window or to the registry is
 * therefore looked for after a further Pass. The last test calls the events of the Minimize and
 * Zoom items directly, without a Pass.
 */
#include "app/SeparatorMenuItem.h"
#include "app/WindowMenuItem.h"
#include "app/WindowMenuWindow.h"
#include "app/WindowMinimizeMenuItem.h"
#include "app/WindowZoomMenuItem.h"
#include "app/WindowsMenu.h"
#include "framework/ui/WindowRegistry.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using framework::MenuItem;
using framework::WindowKind;
using framework::WindowRegistry;

// A window of the program as the window list sees it.
class Window : public QWidget {
public:
    explicit Window(const char* title, WindowKind kind = WindowKind::Document,
                    Qt::WindowFlags flags = Qt::Window)
        : QWidget(nullptr, flags) {
        setWindowTitle(QString::fromUtf8(title));
        // Registration alone puts a window at the front of the list: the tests expect the check
        // mark on the window built last, shown or not. For an UnlistedWindow this runs before its
        // WindowMenuWindow part exists, so that part can only be asked later, at a pass.
        WindowRegistry::Instance().Add(this, kind);
    }
};

// Has the default Document kind, so what keeps it out of the menu is its own answer and not its
// kind.
class UnlistedWindow : public Window, public WindowMenuWindow {
public:
    using Window::Window;
    bool ShowInMenu() const override { return show_; }
    void SetShowInMenu(bool show) override { show_ = show; }

private:
    bool show_ = false;
};

// One enabling pass as the menu layer runs it: the menu's own event, then its items'.
void Pass(WindowsMenu& menu) {
    // The child list is copied after this call, so an entry that the menu adds here gets its own
    // event in the same pass.
    menu.Event_EnableMenu();
    // Walks a copy of the list: an item whose event adds or removes children can't invalidate the
    // loop, and the copied shared pointers keep each item alive until the end.
    for (const auto& child : std::vector(menu.Children())) {
        child->Event_EnableMenu();
    }
}

// The window entries from the top, one with the check mark marked "*", one with the diamond "<>".
std::vector<std::string> Entries(const WindowsMenu& menu) {
    std::vector<std::string> entries;
    for (const auto& child : menu.Children()) {
        // Minimize, Zoom, separators and foreign items are skipped, so an index in the result is
        // not a position in the menu: with three items ahead, result 1 is child 4.
        if (dynamic_cast<const WindowMenuItem*>(child.get()) != nullptr) {
            const framework::MenuMark mark = child->Mark();
            const char* const sign = mark == framework::MenuMark::Check     ? "*"
                                     : mark == framework::MenuMark::Diamond ? "<>"
                                                                            : "";
            entries.push_back(sign + child->Text());
        }
    }
    return entries;
}

using Texts = std::vector<std::string>;

TEST(WindowsMenuTest, NewWindowsGoAboveOlderEntries) {
    WindowsMenu menu;
    Pass(menu);
    EXPECT_EQ(menu.Count(), 3u) << "Minimize, Zoom and the separator only";

    Window a("A");
    Pass(menu);
    EXPECT_EQ(Entries(menu), Texts{"*A"});

    // Two windows between two passes: the one further back in the window list goes higher.
    Window b("B");
    Window c("C", WindowKind::ModelessDialog);
    Pass(menu);
    // The window list now runs C, B, A from the front. B and C are both new and B is further back,
    // so B goes above C, and both go above A from the earlier pass. The mark on C shows that a
    // modeless dialog is a listed kind.
    EXPECT_EQ(Entries(menu), (Texts{"B", "*C", "A"}));
    EXPECT_NE(dynamic_cast<WindowMinimizeMenuItem*>(menu.Item(0)), nullptr);
    EXPECT_NE(dynamic_cast<WindowZoomMenuItem*>(menu.Item(1)), nullptr);
    EXPECT_NE(dynamic_cast<SeparatorMenuItem*>(menu.Item(2)), nullptr);

    // Nothing changed since the last pass, so the count stays at three fixed items plus three
    // entries.
    Pass(menu);
    EXPECT_EQ(menu.Count(), 6u) << "a window is listed once";
}

TEST(WindowsMenuTest, ListsHiddenWindowsDropsClosedOnesAndNoOtherKinds) {
    WindowsMenu menu;
    auto closing = std::make_unique<Window>("Closing");
    Window hidden("Hidden");
    Window modal("Modal", WindowKind::Modal);
    UnlistedWindow unlisted("Unlisted");
    // Visible but never added to the registry, so being shown is not enough to be listed.
    QWidget unregistered;
    unregistered.show();
    // Unlisted was registered last and is in front, but it has no entry, so neither of the two
    // entries gets the check mark.
    Pass(menu);
    // New in the same pass: the one further back in the window list goes higher.
    EXPECT_EQ(Entries(menu), (Texts{"Closing", "Hidden"}));

    unlisted.SetShowInMenu(true);
    // Destroying the window is enough: its entry is gone after the next pass without any call to
    // the registry here.
    closing.reset();
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"*Unlisted", "Hidden"}));
}

TEST(WindowsMenuTest, CheckMarkFollowsTheFrontWindowOnly) {
    WindowsMenu menu;
    Window a("A");
    Window b("B");
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"A", "*B"}));

    // Coming to the front moves the mark and not the entry: A stays above B.
    WindowRegistry::Instance().BringToFront(&a);
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"*A", "B"}));

    // A kind that is not listed in front: no entry is the front window's.
    Window modal("Modal", WindowKind::Modal);
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"A", "B"}));
}

TEST(WindowsMenuTest, AMinimisedWindowsEntryShowsTheDiamondAndNeverTheCheckMark) {
    WindowsMenu menu;
    Window back("Back");
    Window front("Front");
    Pass(menu);
    ASSERT_EQ(Entries(menu), (Texts{"Back", "*Front"}));

    // The minimised window stays first in the window list; the check mark goes to the next one.
    front.showMinimized();
    ASSERT_EQ(WindowRegistry::Instance().Window(0), &front);
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"*Back", "<>Front"}));

    back.showMinimized();
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"<>Back", "<>Front"})) << "no window to check";

    // Restoring the window clears its diamond, while Back is still minimised and keeps its own.
    front.showNormal();
    WindowRegistry::Instance().BringToFront(&front);
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"<>Back", "*Front"}));
}

TEST(WindowsMenuTest, EntriesShowTheTitleOfTheirWindowAsItIsNow) {
    WindowsMenu menu;
    Window a("com.example.First");
    Pass(menu);
    a.setWindowTitle("Tom & Jerry");
    Pass(menu);
    // The title is read again at the pass, and its single ampersand is doubled because a lone one
    // in menu text would mark the next character as the access key.
    EXPECT_EQ(Entries(menu), Texts{"*Tom && Jerry"}) << "shown as it is, not as an access key";
}

TEST(WindowsMenuTest, ChoosingAnEntryBringsItsWindowForwardAndAStaleOneDoesNothing) {
    WindowsMenu menu;
    auto gone = std::make_unique<Window>("Gone");
    Window hidden("Hidden");
    Window front("Front");
    front.show();
    Pass(menu);
    ASSERT_EQ(Entries(menu), (Texts{"Gone", "Hidden", "*Front"}));
    // Children 0 to 2 are Minimize, Zoom and the separator, so 3 is Gone and 4 is Hidden. The
    // shared pointers keep both entries usable whatever the menu does with them later.
    const std::shared_ptr<MenuItem> hiddenEntry = menu.Children()[4];
    const std::shared_ptr<MenuItem> staleEntry = menu.Children()[3];

    EXPECT_TRUE(hiddenEntry->Event_Action());
    EXPECT_TRUE(hidden.isVisible());
    EXPECT_EQ(WindowRegistry::Instance().Window(0), &hidden);

    gone.reset();
    // No pass has run since the window went, so the entry is still in the menu; it must answer
    // null and not a dangling pointer.
    EXPECT_EQ(static_cast<WindowMenuItem&>(*staleEntry).Window(), nullptr);
    EXPECT_TRUE(staleEntry->Event_Action()) << "handled, though there is nothing to show";
    EXPECT_EQ(WindowRegistry::Instance().Window(0), &hidden);
    Pass(menu);
    EXPECT_EQ(Entries(menu), (Texts{"*Hidden", "Front"}));
}

TEST(WindowsMenuTest, ForeignItemsMoveOnceBetweenTwoSeparators) {
    WindowsMenu menu;
    Window a("A");
    menu.Append(framework::MakeMenuItem("First", "First"));
    menu.Insert(0, framework::MakeMenuItem("Second", "Second"));
    // Second was inserted at 0 and First appended, so Second comes first, and the move keeps that
    // order. The second pass must find them already in place and add no further separator.
    Pass(menu);
    Pass(menu);
    std::vector<std::string> texts;
    for (const auto& child : menu.Children()) {
        texts.push_back(child->Text());
    }
    EXPECT_EQ(texts, (Texts{"Minimize", "Maximize", "-", "Second", "First", "-", "A"}));

    WindowsMenu plain;
    Pass(plain);
    // Window a is still registered, so the four are Minimize, Zoom, the separator and the entry
    // for A.
    EXPECT_EQ(plain.Count(), 4u) << "no second separator without foreign items";
}

TEST(WindowsMenuTest, MinimizeAndZoomFollowTheFrontWindow) {
    // CustomizeWindowHint turns off Qt's default title bar hints, leaving just the title and the
    // close button named here.
    constexpr Qt::WindowFlags kCloseOnly =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    struct Case {
        const char* name;
        Qt::WindowFlags flags;
        bool fixedSize;
        bool minimize;
        bool zoom;
    };
    // In these rows Minimize needs a minimise button, which a plain window gets by default. Zoom
    // needs a maximise button or a size that can change: the close-only window has Zoom when
    // resizable and loses it when fixed.
    const Case cases[] = {
        {"plain window", Qt::Window, false, true, true},
        {"plain window of fixed size", Qt::Window, true, true, true},
        {"close button only, fixed size", kCloseOnly, true, false, false},
        {"close button only, resizable", kCloseOnly, false, false, true},
        {"minimise and maximise buttons, fixed size",
         kCloseOnly | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint, true, true,
         true},
        {"minimise button only, fixed size", kCloseOnly | Qt::WindowMinimizeButtonHint, true, true,
         false},
        {"dialog of fixed size", Qt::Dialog, true, false, false},
        {"resizable dialog", Qt::Dialog, false, false, true},
    };
    WindowsMenu menu;
    MenuItem& minimize = *menu.Item(0);
    MenuItem& zoom = *menu.Item(1);
    // Both items are first set to a known state, so a test can tell an event that wrote a value
    // from one that left it alone.
    const auto pass = [&](bool before) {
        minimize.SetEnabled(before);
        zoom.SetEnabled(before);
        minimize.Event_EnableMenu();
        zoom.Event_EnableMenu();
    };

    pass(true);
    EXPECT_TRUE(minimize.Enabled() && zoom.Enabled()) << "no window: left as they were";
    pass(false);
    EXPECT_FALSE(minimize.Enabled() || zoom.Enabled()) << "no window: left as they were";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes at the end of each round, so a later case is not decided by the window of an
        // earlier one.
        Window window(c.name, WindowKind::Document, c.flags);
        if (c.fixedSize) {
            window.setFixedSize(300, 200);
        }
        window.show();
        // Starts from the opposite of the expected value, so an item that does nothing fails:
        // where true is expected, it begins as false.
        pass(!c.minimize);
        EXPECT_EQ(minimize.Enabled(), c.minimize);
        pass(!c.zoom);
        EXPECT_EQ(zoom.Enabled(), c.zoom);
    }

    // A minimised window is passed over: the next one decides.
    Window back("Back");
    back.show();
    Window minimised("Minimised", WindowKind::Document, kCloseOnly);
    minimised.setFixedSize(300, 200);
    minimised.showMinimized();
    ASSERT_EQ(WindowRegistry::Instance().Window(0), &minimised);
    // By itself the minimised window, close button only and of fixed size, would give false for
    // both. Starting from false, two true results can only come from Back.
    pass(false);
    EXPECT_TRUE(minimize.Enabled());
    EXPECT_TRUE(zoom.Enabled());
}

} // namespace
