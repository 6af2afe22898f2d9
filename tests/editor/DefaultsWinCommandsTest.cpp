// What the domain window does with its filter field, its list's keys and clicks, its buttons and
// its menu commands.
#include "EditorTestSupport.h"

#include "framework/ui/Clipboard.h"
#include "framework/ui/KeyText.h"
#include "framework/ui/MenuItem.h"
#include "framework/ui/MenuLayer.h"
#include "valuelist/WriteCommand.h"

#include <QAbstractButton>
#include <QTreeView>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// Milliseconds, twice the filter's delay of 200, so that the wait has surely run out when a test
// looks again.
constexpr int kPastTheFilterDelay = 400;

class DefaultsWinCommandsTest : public EditorTest {
protected:
    static constexpr const char* kDomain = "com.example.Commands";

    void SetUp() override {
        // The file is written before the window opens, so the window loads these five entries.
        // Tests below rely on the number: the last row has index 4.
        WriteDomainFile(FileOf(kDomain),
                        "<key>alpha</key><string>first</string><key>beta</key><integer>2</integer>"
                        "<key>gamma</key><string>third</string><key>delta</key><false/>"
                        "<key>omega</key><string>last</string>");
        window = Open(User(kDomain));
        ASSERT_NE(window, nullptr);
    }
    DefaultsListBoxOwner& ListOwner() { return *window->lb()->ListOwner(); }
    QTreeView* View() { return window->lb()->View(); }
    std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (const std::string& row : Rows(*window)) {
            // A row's text starts with its key and a blank. Cutting at the first blank suits this
            // domain, whose keys hold none.
            keys.push_back(row.substr(0, row.find(' ')));
        }
        return keys;
    }

    // Tests that close the window set this pointer again before they go on, since the helpers
    // above use it.
    DefaultsWin* window = nullptr;
};

TEST_F(DefaultsWinCommandsTest, TypingFiltersOnce200msAfterTheLastKeyAndReturnAtOnce) {
    // Opening the window may have rebuilt the list already, so the checks compare with the count
    // at this moment.
    const std::int64_t rebuilds = window->Rebuilds();
    QTest::keyClicks(FilterLine(*window), "ga");
    EXPECT_EQ(window->Rebuilds(), rebuilds) << "nothing while the user types";
    EXPECT_EQ(window->FilterText(), "");
    QTest::qWait(kPastTheFilterDelay);
    EXPECT_EQ(window->Rebuilds(), rebuilds + 1);
    EXPECT_EQ(window->FilterText(), "ga");
    // The filter finds its text anywhere in a row, so "ga" also finds the end of "omega".
    EXPECT_THAT(Keys(), ElementsAre("gamma", "omega"));

    // Return applies the text at once and cancels the wait that typing started.
    QTest::keyClicks(FilterLine(*window), "m");
    QTest::keyClick(FilterLine(*window), Qt::Key_Return);
    EXPECT_EQ(window->Rebuilds(), rebuilds + 2);
    EXPECT_EQ(window->FilterText(), "gam");
    EXPECT_THAT(Keys(), ElementsAre("gamma"));
    // Waits past the delay once more: a timer left running by the typed "m" would rebuild a second
    // time.
    QTest::qWait(kPastTheFilterDelay);
    EXPECT_EQ(window->Rebuilds(), rebuilds + 2);

    // The filter stays applied across the reload of an activation.
    Deactivate();
    Activate(*window);
    EXPECT_THAT(Keys(), ElementsAre("gamma"));
}

TEST_F(DefaultsWinCommandsTest, ClearFilterEmptiesAFieldThatHoldsTextAndRebuilds) {
    struct Case {
        const char* text;
        int rebuilds;
    };
    // A single blank counts as text and leads to a rebuild, while an empty field does not. The
    // text is put in directly and never applied, so the field's content decides and not the filter
    // in force.
    const Case cases[] = {{"", 0}, {" ", 1}, {"gam", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window->filterEdit()->SetStringValue(c.text);
        const std::int64_t rebuilds = window->Rebuilds();
        EXPECT_TRUE(window->_EditClearFilter_Action());
        EXPECT_EQ(window->filterEdit()->StringValue(), "");
        EXPECT_EQ(window->Rebuilds(), rebuilds + c.rebuilds);
        EXPECT_EQ(window->FilterText(), "");
    }
    // Ctrl+K reaches it through the menu bar.
    QTest::keyClicks(FilterLine(*window), "omega");
    QTest::keyClick(FilterLine(*window), Qt::Key_Return);
    ASSERT_THAT(Keys(), ElementsAre("omega"));
    // The focus leaves the filter field first, so the shortcut must work from the list too.
    window->lb()->setFocus();
    EXPECT_TRUE(framework::MenuLayer::Instance().HandleShortcut(QKeySequence(Qt::CTRL | Qt::Key_K),
                                                                window));
    EXPECT_EQ(window->filterEdit()->StringValue(), "");
    EXPECT_EQ(Keys().size(), 5U);
}

TEST_F(DefaultsWinCommandsTest, UpArrowWithoutASelectionSelectsTheLastRow) {
    struct Case {
        const char* name;
        std::int64_t selected;
        std::int64_t after;
    };
    // Without a selection the key goes to the last of the five rows, index 4. From index 2 it
    // moves up to 1 as usual.
    const Case cases[] = {{"none selected", -1, 4}, {"third selected", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->lb()->SetListIndex(c.selected);
        // Brings the view in line with the index just set, since the key press goes to the view.
        window->lb()->SyncView();
        QTest::keyClick(View(), Qt::Key_Up);
        EXPECT_EQ(window->lb()->ListIndex(), c.after);
        EXPECT_EQ(window->lb()->SelCount(), 1);
    }
    EXPECT_TRUE(ListOwner().KeyDown(std::string(1, framework::KeyCodes::kUp)) == false)
        << "with a row selected the list moves the selection itself";
    // The answer tells whether the key was taken. False leaves it to the list, as for this letter.
    EXPECT_FALSE(ListOwner().KeyDown("a"));

    // An empty list: the key is taken and nothing is selected.
    CloseAndDelete(window);
    WriteDomainFile(FileOf("com.example.Empty"), "");
    window = Open(User("com.example.Empty"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ListOwner().KeyDown(std::string(1, framework::KeyCodes::kUp)));
    EXPECT_EQ(window->lb()->ListIndex(), -1);
}

TEST_F(DefaultsWinCommandsTest, ClicksCountOnlyOnceTheActivationHasSettled) {
    // 3 is the settled state. CellClick answers false here, which lets the click through to the
    // list; true swallows it.
    EXPECT_EQ(window->ActivationState(), 3);
    EXPECT_FALSE(ListOwner().CellClick(0, 0, 5, 5));

    Deactivate();
    EXPECT_EQ(window->ActivationState(), 0);
    EXPECT_TRUE(ListOwner().CellClick(0, 0, 5, 5));
    // The place is measured once and used for both clicks, so the different results come from the
    // activation state alone.
    const QRect second = View()->visualRect(View()->model()->index(1, 1));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(window->lb()->ListIndex(), -1) << "the click on the inactive window does nothing";

    // The event is sent by hand, so that state 1, between activation and settling, can be checked
    // before Settle() runs.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activate);
    EXPECT_EQ(window->ActivationState(), 1);
    EXPECT_TRUE(ListOwner().CellClick(0, 0, 5, 5)) << "the rows may be rebuilt under the pointer";
    Settle();
    EXPECT_EQ(window->ActivationState(), 3);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(window->lb()->ListIndex(), 1);
}

TEST_F(DefaultsWinCommandsTest, TheRemoveButtonFollowsTheSelection) {
    EXPECT_FALSE(window->removeBut()->isEnabled());
    window->lb()->SetListIndex(RowOf(*window, "gamma"));
    EXPECT_TRUE(window->removeBut()->isEnabled());
    window->lb()->SetListIndex(-1);
    EXPECT_FALSE(window->removeBut()->isEnabled());

    // The selected entry goes outside: the rebuilt list selects the row that followed it.
    window->lb()->SetListIndex(RowOf(*window, "gamma"));
    // The file changes while the window is inactive, and the activation loads it anew. Gamma is
    // gone and omega takes over the selection.
    Deactivate();
    WriteDomainFile(FileOf(kDomain),
                    "<key>alpha</key><string>first</string><key>omega</key><string>last</string>");
    Activate(*window);
    EXPECT_EQ(window->lb()->ListIndex(), RowOf(*window, "omega"));
    EXPECT_TRUE(window->removeBut()->isEnabled());
    Deactivate();
    // With no entry left there is no row to select, so only adding stays possible.
    WriteDomainFile(FileOf(kDomain), "");
    Activate(*window);
    EXPECT_EQ(window->lb()->ListCount(), 0);
    EXPECT_FALSE(window->removeBut()->isEnabled());
    EXPECT_TRUE(window->addBut()->isEnabled());
}

TEST_F(DefaultsWinCommandsTest, CopiedCommandsNameTheWindowsDomain) {
    // Each case below opens a window of its own in place of the fixture's.
    CloseAndDelete(window);
    using Location = PrefsID::Location;
    const std::string host = root.HostPreferences().string();
    const std::string boxed = root.ContainerPreferences("com.example.Boxed").string();
    // The program runs on a store root of its own: each command names it.
    const std::string onThisStore = "VELLUMARK_ROOT=" + *shellQuote(root.Root().string()) + " ";
    struct Case {
        std::shared_ptr<const PrefsID> id;
        std::filesystem::path file;
        // The domain word of the command.
        std::string domain;
    };
    // A user domain is named by its identifier and the global one by -g. Host and sandbox domains
    // are named by the full path of their file without the .plist ending, so com.example.Shared
    // becomes the host folder followed by /com.example.Shared.
    const Case cases[] = {
        {User("com.example.Copied"), FileOf("com.example.Copied"), "com.example.Copied"},
        {User(""), root.UserPreferences() / ".GlobalPreferences.plist", "-g"},
        {std::make_shared<PrefsID>("com.example.Shared", Location::Host, ""),
         root.HostPreferences() / "com.example.Shared.plist", host + "/com.example.Shared"},
        {std::make_shared<PrefsID>("", Location::Host, ""),
         root.HostPreferences() / ".GlobalPreferences.plist", host + "/.GlobalPreferences"},
        {std::make_shared<PrefsID>("com.example.Boxed", Location::Sandbox, ""),
         std::filesystem::path(boxed) / "com.example.Boxed.plist", boxed + "/com.example.Boxed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        WriteDomainFile(c.file, "<key>k</key><string>v</string>");
        window = Open(c.id);
        ASSERT_NE(window, nullptr);
        window->lb()->setFocus();
        window->lb()->SetListIndex(RowOf(*window, "k"));
        ASSERT_TRUE(framework::MenuLayer::Instance().HandleShortcut(
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), window));
        Settle();
        EXPECT_EQ(framework::Clipboard::Text(),
                  onThisStore + "defaults write " + c.domain + " k -string v");
        // The window is closed before the next case opens its own and overwrites the pointer.
        CloseAndDelete(window);
    }
}

TEST_F(DefaultsWinCommandsTest, TheEditMenusShortcutsCopyPasteAndCutTheListsEntries) {
    // Sends the keys through the menu bar, lets pending events run and returns the clipboard's
    // text, which callers ignore when only the effect on the list matters.
    const auto press = [&](QKeyCombination keys) {
        EXPECT_TRUE(framework::MenuLayer::Instance().HandleShortcut(QKeySequence(keys), window));
        Settle();
        return framework::Clipboard::Text();
    };
    window->lb()->setFocus();
    window->lb()->SetListIndex(RowOf(*window, "beta"));
    // With Shift the whole command is copied, with Alt the value alone and with Meta the key
    // alone.
    EXPECT_EQ(press(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
              "VELLUMARK_ROOT=" + *shellQuote(root.Root().string()) +
                  " defaults write com.example.Commands beta -int 2");
    EXPECT_EQ(press(Qt::CTRL | Qt::ALT | Qt::Key_C), "2");
    EXPECT_EQ(press(Qt::CTRL | Qt::META | Qt::Key_C), "beta");
    // Plain Ctrl+C also fills the list's own clipboard flavour, checked here by the key it holds.
    press(Qt::CTRL | Qt::Key_C);
    EXPECT_EQ(framework::Clipboard::Raw(DefaultsListBox::kKeyFlavour), "beta");

    // The key beta is still taken, so the pasted entry becomes "beta - 2". The original stays, and
    // the file already holds both.
    press(Qt::CTRL | Qt::Key_V);
    const std::string pasted =
        "<key>alpha</key><string>first</string><key>beta</key><integer>2</integer>"
        "<key>beta - 2</key><integer>2</integer><key>delta</key><false/>"
        "<key>gamma</key><string>third</string><key>omega</key><string>last</string>";
    EXPECT_EQ(Values(FileOf(kDomain)), ExpectedValues(pasted));
    EXPECT_EQ(window->lb()->ListIndex(), RowOf(*window, "beta - 2"));

    // The paste selected its new row, so the cut takes "beta - 2" and not the original.
    press(Qt::CTRL | Qt::Key_X);
    EXPECT_EQ(RowOf(*window, "beta - 2"), -1);
    // The menu is refreshed by hand so that the item shows the name of the step that can be
    // undone.
    framework::MenuLayer::Instance().Refresh(window);
    EXPECT_EQ(framework::FindMenuItem("EditUndo")->Text(), "&Undo Delete");
    // Undoing the cut brings the pasted entry back into the file, which again matches the state
    // after the paste.
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Values(FileOf(kDomain)), ExpectedValues(pasted));
    // No shortcut in this sequence may have been refused with a beep.
    EXPECT_EQ(beeps, 0);
}

TEST_F(DefaultsWinCommandsTest, TheFocusMovesAsTheUserExpects) {
    // Tab and Shift-Tab in the filter field go to the list.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        window->filterEdit()->SetFocus();
        ASSERT_TRUE(FilterLine(*window)->hasFocus());
        QTest::keyClick(FilterLine(*window), key);
        EXPECT_TRUE(View()->hasFocus());
    }
    // Tab and Shift-Tab in the list with no row selected go to the field, and stay there; with a
    // row selected they open one of its cells instead.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // The selection decides where Tab leads, so it is cleared before each key.
        window->lb()->SetListIndex(-1);
        View()->setFocus();
        QTest::keyClick(View(), key);
        Settle();
        EXPECT_TRUE(FilterLine(*window)->hasFocus()) << key;
    }
    window->lb()->SetListIndex(RowOf(*window, "alpha"));
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_Tab);
    Settle();
    EXPECT_FALSE(FilterLine(*window)->hasFocus());
    EXPECT_TRUE(window->lb()->CellEditorOpen());
    // Ends the cell edit opened by Tab, so that it does not disturb the focus checks that follow.
    window->lb()->ClearFocus();
    Settle();

    // Filter… takes the focus away now and gives it to the field on the next pass.
    EXPECT_TRUE(window->_EditFilter_Action());
    // Checked before Settle(): the list has already lost the focus, although the field receives it
    // only afterwards.
    EXPECT_FALSE(View()->hasFocus());
    Settle();
    EXPECT_TRUE(FilterLine(*window)->hasFocus());

    // A cell edit that ends gives the focus back to the list, unless another one begins.
    ListOwner().CellLostFocus(0, 2);
    ListOwner().CellGotFocus(1, 2);
    Settle();
    EXPECT_TRUE(FilterLine(*window)->hasFocus());
    // This time no other cell is entered, so the planned return takes place and the list gets the
    // focus.
    ListOwner().CellLostFocus(1, 2);
    Settle();
    EXPECT_TRUE(View()->hasFocus());
}

} // namespace
