// The native search field as a window's filter field: user edits reach the owner and code's do
// not, Tab and Shift-Tab leave the focus where the owner puts it, the action comes on Return,
// clearing and a recent search picked, and recent searches are kept per autosave name.
#include "ControlFixture.h"
#include "bridge/NSNotification.h"
#include "bridge/NSSearchField.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFBoolean.h"
#include "platform/cf/CFOwned.h"
#include "platform/prefstore/CFPreferences.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using Cocoa::NSSearchField;
using objc::Id;
using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// Drives a native search field through the Qt line edit behind it and records what its owner is
// told. Owner plays the window: it keeps one ordered list of callbacks, but counts text changes
// and stores focus moves apart from it. The fixture builds a line edit, the field and a list in
// tab order, with helpers that type, send commands and open the recents menu. Recent searches are
// stored under the autosave name, so fields of one name share a list. Setters take effect only on
// an open field, which is why Owner applies its settings in Open.
struct Owner : Cocoa::NSSearchFieldOwner {
    // Set up as the windows do in their open handler, unless autosaveName is empty.
    std::string autosaveName = "keysFilter";
    std::int64_t limit = 10;
    // Callbacks in the order they came. Text changes and focus moves are not in it, so a check of
    // this list says nothing about them.
    std::vector<std::string> events;
    // One entry for each MoveFocus call, true for forward and false for backward.
    std::vector<bool> moves;
    int textChanges = 0;
    int actions = 0;
    // Set by MakeField before the field opens. Open skips its settings while this is null, and
    // TextChanged needs it to compare ids.
    NSSearchField* field = nullptr;
    // When unset, the owner leaves the focus alone and the field moves it on by itself.
    std::function<void(bool)> onMoveFocus;
    std::function<void()> onTextChanged;

    // Runs during the field's own opening, when its setters already work. An empty autosave name
    // skips the limit and the placeholder too, so the field keeps its defaults.
    void Open() override {
        events.push_back("Open");
        if (field != nullptr && !autosaveName.empty()) {
            field->SetRecentsAutosaveName(autosaveName);
            field->SetMaxRecentSearches(limit);
            field->SetPlaceholderText("Filter");
        }
    }
    void Action() override {
        ++actions;
        events.push_back("Action");
    }
    void Close() override { events.push_back("Close"); }
    void EditStarted(const std::shared_ptr<Cocoa::NSNotification>& note) override {
        EXPECT_EQ(note->Name(), "NSControlTextDidBeginEditingNotification");
        events.push_back("EditStarted");
    }
    void EditEnded(const std::shared_ptr<Cocoa::NSNotification>&) override {
        events.push_back("EditEnded");
    }
    void TextChanged(const std::shared_ptr<Cocoa::NSNotification>& note) override {
        EXPECT_EQ(note->Name(), "NSControlTextDidChangeNotification");
        EXPECT_EQ(note->AssociatedObject()->id(), field->id());
        // Counted before the hook runs, so a hook that throws does not lose the change.
        ++textChanges;
        if (onTextChanged) {
            onTextChanged();
        }
    }
    void GotFocus() override { events.push_back("GotFocus"); }
    void LostFocus() override { events.push_back("LostFocus"); }
    void MoveFocus(bool forward) override {
        moves.push_back(forward);
        if (onMoveFocus) {
            onMoveFocus(forward);
        }
    }
};

class NSSearchFieldTest : public ControlFixture {
protected:
    // A line edit, the field and a list, in that tab order, in a window of its own.
    NSSearchField* MakeField(Owner& fieldOwner, QWidget* parent = nullptr) {
        parent = parent ? parent : window.get();
        // The members before and list are overwritten on each call and point into the window
        // filled last, so a test that opens a second field no longer reaches the first window's
        // pair through them. The order of creation gives the tab order.
        before = new QLineEdit(parent);
        auto* field = new NSSearchField(parent, &fieldOwner);
        field->setGeometry(10, 40, 200, 22);
        list = new QListWidget(parent);
        fieldOwner.field = field;
        return field;
    }
    NSSearchField* OpenField(Owner& fieldOwner, QWidget* parent = nullptr) {
        NSSearchField* field = MakeField(fieldOwner, parent);
        field->Open();
        return field;
    }
    static QLineEdit* Edit(const NSSearchField* field) {
        // Keys and focus checks go to this line edit, not to the NSSearchField widget that hosts
        // it.
        return qobject_cast<QLineEdit*>(NativeWidget(field->id()));
    }
    static void Type(const NSSearchField* field, const char* text) {
        QTest::keyClicks(Edit(field), text);
    }
    static void Press(const NSSearchField* field, Qt::Key key,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Edit(field), key, modifiers);
    }
    // Needed where a test looks at the real focus, since QApplication::focusWidget depends on an
    // active window. Typing alone does without it, as QTest delivers keys straight to the widget.
    void ShowActive() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The command callback as the native field sends it.
    static objc::Bool Command(const NSSearchField* field, const char* command) {
        return objc::Send<objc::Bool(Id, Id, objc::Sel)>(
            field->GetDelegate(), "control:textView:doCommandBySelector:", field->id(), nullptr,
            objc::Selector(command));
    }
    static QMenu* RecentsMenu(const NSSearchField* field) {
        // The button is triggered before the lookup, so the menu is found as this opening leaves
        // it. Call the helper again after the searches change.
        Edit(field)->findChild<QAction*>(QStringLiteral("recentSearchesButton"))->trigger();
        return Edit(field)->findChild<QMenu*>(QStringLiteral("recentSearchesMenu"));
    }
    static QStringList Texts(const QMenu* menu) {
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    }
    // Compares with the raw action text, where an ampersand is doubled: the search b&c has to be
    // picked as b&&c. A text that is not found fails the test.
    static void Pick(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
    // One test compares this file's bytes and time stamp, another expects it to be absent.
    std::filesystem::path SettingsFile() const {
        return store.UserPreferences() / "com.vellumark.Vellumark.plist";
    }

    Owner owner;
    QLineEdit* before = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(NSSearchFieldTest, UserEditsAreReportedAndCodeEditsAreNot) {
    NSSearchField* field = OpenField(owner);
    EXPECT_EQ(field->NSClassName(), "NSSearchField");
    Type(field, "abc");
    EXPECT_EQ(owner.textChanges, 3);
    EXPECT_EQ(field->StringValue(), "abc");
    EXPECT_EQ(owner.actions, 0) << "no action while typing";
    // An edit by code is silent: the count stays at 3, and the Backspace after it makes 4. It does
    // not end the running edit either, so there is a single EditStarted.
    field->SetStringValue("set by code");
    EXPECT_EQ(owner.textChanges, 3);
    EXPECT_EQ(field->StringValue(), "set by code");
    Press(field, Qt::Key_Backspace);
    EXPECT_EQ(owner.textChanges, 4);
    EXPECT_THAT(owner.events, ElementsAre("Open", "EditStarted"));
}

TEST_F(NSSearchFieldTest, TabAndShiftTabLeaveTheFocusWhereTheOwnerPutsIt) {
    NSSearchField* field = OpenField(owner);
    ShowActive();
    // Sends the focus to the list in both directions. Going backward would normally reach the line
    // edit in front, so ending on the list shows that the field does not move the focus again
    // after the owner has.
    owner.onMoveFocus = [&](bool) { list->setFocus(); };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool forward;
    };
    // Shift-Tab can arrive as Key_Backtab or as Key_Tab with Shift, and both must be reported as
    // backward.
    const Case cases[] = {{Qt::Key_Tab, Qt::NoModifier, true},
                          {Qt::Key_Backtab, Qt::ShiftModifier, false},
                          {Qt::Key_Tab, Qt::ShiftModifier, false}};
    for (const Case& c : cases) {
        owner.moves.clear();
        field->SetFocus();
        ASSERT_EQ(QApplication::focusWidget(), Edit(field));
        Press(field, c.key, c.modifiers);
        EXPECT_THAT(owner.moves, ElementsAre(c.forward));
        EXPECT_EQ(QApplication::focusWidget(), list);
    }
    // The delegate answers no although the owner has moved the focus, so the answer does not tell
    // whether it did.
    EXPECT_EQ(Command(field, "insertTab:"), objc::kNo);
}

TEST_F(NSSearchFieldTest, TabLeftToTheFieldFollowsTheWindowsTabOrder) {
    NSSearchField* field = OpenField(owner);
    ShowActive();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Edit(field));
    EXPECT_TRUE(field->HasFocus());
    Press(field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(field->HasFocus());
    field->SetFocus();
    Press(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // Two moves for three presses: the Tab pressed in the first line edit brings the focus in
    // without a MoveFocus call, as the key was not pressed in the field.
    EXPECT_THAT(owner.moves, ElementsAre(true, false));
    EXPECT_THAT(owner.events,
                ElementsAre("Open", "GotFocus", "LostFocus", "GotFocus", "LostFocus"));

    // The window may put the field elsewhere in its tab order.
    QWidget::setTabOrder(list, field);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab);
    // The tab order was set on the host widget, yet the focus lands in the line edit inside it.
    EXPECT_EQ(QApplication::focusWidget(), Edit(field));
}

TEST_F(NSSearchFieldTest, OtherCommandsRaiseNothing) {
    NSSearchField* field = OpenField(owner);
    // These go straight to the delegate, without keys. The insertBacktab: command afterwards shows
    // that the same route does report focus moves.
    for (const char* command : {"insertNewline:", "cancelOperation:", "moveUp:", "moveDown:"}) {
        EXPECT_EQ(Command(field, command), objc::kNo) << command;
    }
    EXPECT_TRUE(owner.moves.empty());
    EXPECT_EQ(Command(field, "insertBacktab:"), objc::kNo);
    EXPECT_THAT(owner.moves, ElementsAre(false));
}

TEST_F(NSSearchFieldTest, ReturnSendsOneActionAndKeepsTheSearchForEveryFieldOfTheName) {
    NSSearchField* field = OpenField(owner);
    Type(field, "abc");
    Press(field, Qt::Key_Return);
    EXPECT_EQ(owner.actions, 1);
    EXPECT_THAT(field->RecentSearches(), ElementsAre("abc"));

    // Another field of the name, in another window, at once.
    QWidget otherWindow;
    // A new Owner has the same default autosave name, which is what makes the fields share a list.
    Owner otherOwner;
    NSSearchField* other = OpenField(otherOwner, &otherWindow);
    EXPECT_THAT(other->RecentSearches(), ElementsAre("abc"));

    // Another process: the settings file holds it.
    _CFPreferencesResetForTests();
    QWidget thirdWindow;
    Owner thirdOwner;
    EXPECT_THAT(OpenField(thirdOwner, &thirdWindow)->RecentSearches(), ElementsAre("abc"));

    // A field of another name keeps its own.
    QWidget fourthWindow;
    Owner fourthOwner;
    fourthOwner.autosaveName = "domainsFilter";
    EXPECT_TRUE(OpenField(fourthOwner, &fourthWindow)->RecentSearches().empty());
}

TEST_F(NSSearchFieldTest, RecentSearchesMoveToTheFrontAndKeepTheLimit) {
    struct Case {
        std::int64_t limit;
        Strings returned;
        Strings recents;
    };
    // With a limit of 3, returning a, b, c gives c b a; a again moves to the front, a c b; then d
    // pushes out b and leaves d a c.
    const Case cases[] = {
        {3, {"a", "b", "c", "a", "d"}, {"d", "a", "c"}},
        {10, {"a", "", "a"}, {"a"}},         // an empty search is sent but not kept
        {0, {"a", "b"}, {}},                 // a field that keeps none
        {2, {"x y", "X Y"}, {"X Y", "x y"}}, // letter case counts
    };
    int round = 0;
    for (const Case& c : cases) {
        QWidget fieldWindow;
        Owner fieldOwner;
        // Each round has a name of its own, or it would start with the searches stored by the
        // round before.
        fieldOwner.autosaveName = "round" + std::to_string(round++);
        fieldOwner.limit = c.limit;
        NSSearchField* field = OpenField(fieldOwner, &fieldWindow);
        for (const std::string& search : c.returned) {
            // Setting the text by code sends no action, so the actions counted below equal the
            // Returns pressed, the empty search included.
            field->SetStringValue(search);
            Press(field, Qt::Key_Return);
        }
        EXPECT_EQ(fieldOwner.actions, static_cast<int>(c.returned.size()));
        EXPECT_EQ(field->RecentSearches(), c.recents) << "limit " << c.limit;
    }
}

TEST_F(NSSearchFieldTest, LoadingNeverTrimsOrWrites) {
    // A limit of 5 has room for the four entries, so they are stored whole. The second field has a
    // limit of 2 and must still read four.
    owner.limit = 5;
    NSSearchField* field = OpenField(owner);
    field->SetRecentSearches({"one", "two", "three", "four"});
    const auto read = [this] {
        std::ifstream in(SettingsFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string stored = read();
    ASSERT_FALSE(stored.empty());
    // The time stamp can show a rewrite that leaves the same bytes.
    const auto modified = std::filesystem::last_write_time(SettingsFile());

    // Drops what the preferences hold in memory, so that the second field has to read the file.
    _CFPreferencesResetForTests();
    QWidget otherWindow;
    Owner smaller;
    smaller.limit = 2;
    NSSearchField* other = OpenField(smaller, &otherWindow);
    EXPECT_THAT(other->RecentSearches(), ElementsAre("one", "two", "three", "four"));
    QTest::keyClick(Edit(other), Qt::Key_Down, Qt::AltModifier); // the menu reads them too
    EXPECT_EQ(read(), stored);
    EXPECT_EQ(std::filesystem::last_write_time(SettingsFile()), modified);

    // Adding one cuts the list to this field's limit.
    other->SetStringValue("five");
    Press(other, Qt::Key_Return);
    // The new entry gives five, one, two, three, four, cut to 2. The first field sees the short
    // list despite its own limit of 5, because both read the same stored value.
    EXPECT_THAT(field->RecentSearches(), ElementsAre("five", "one"));
}

TEST_F(NSSearchFieldTest, RecentSearchesSetterKeepsStringsOnceWithinTheLimit) {
    owner.limit = 3;
    NSSearchField* field = OpenField(owner);
    // Repeats are removed before the limit counts: x y x z w becomes x y z w and then x y z.
    // Cutting first would leave just x y.
    field->SetRecentSearches({"x", "y", "x", "z", "w"});
    EXPECT_THAT(field->RecentSearches(), ElementsAre("x", "y", "z"));

    // Stored values that are not strings are passed over, and a stored non-array is none.
    const cf::Owned<CFStringRef> key(
        CFStringCreateWithCString(nullptr, "Recent Searches keysFilter", kCFStringEncodingUTF8));
    const cf::Owned<CFStringRef> text(
        CFStringCreateWithCString(nullptr, "kept", kCFStringEncodingUTF8));
    CFTypeRef mixed[] = {kCFBooleanTrue, text.get()};
    const cf::Owned<CFArrayRef> array(CFArrayCreate(nullptr, mixed, 2, &kCFTypeArrayCallBacks));
    // Written past the setter, straight into the preferences. The open field picks it up at its
    // next read without being opened again.
    CFPreferencesSetAppValue(key.get(), array.get(), kCFPreferencesCurrentApplication);
    EXPECT_THAT(field->RecentSearches(), ElementsAre("kept"));
    CFPreferencesSetAppValue(key.get(), text.get(), kCFPreferencesCurrentApplication);
    EXPECT_TRUE(field->RecentSearches().empty());
}

TEST_F(NSSearchFieldTest, ClearingSendsTheActionAndReportsTheChange) {
    NSSearchField* field = OpenField(owner);
    QAction* clear = Edit(field)->findChild<QAction*>(QStringLiteral("clearButton"));
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible());
    Type(field, "ab");
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_EQ(field->StringValue(), "");
    // Two letters and the clearing make 3. The action is sent, but nothing is added to the recent
    // searches.
    EXPECT_EQ(owner.textChanges, 3);
    EXPECT_EQ(owner.actions, 1);
    EXPECT_TRUE(field->RecentSearches().empty());

    Type(field, "c");
    Press(field, Qt::Key_Escape);
    EXPECT_EQ(field->StringValue(), "");
    // From 3, typing c makes 4 and Escape clearing it makes 5. Escape works like the clear button
    // here, with one action.
    EXPECT_EQ(owner.textChanges, 5);
    EXPECT_EQ(owner.actions, 2);
    Press(field, Qt::Key_Escape); // nothing to clear: the window may have it
    EXPECT_EQ(owner.actions, 2);
}

TEST_F(NSSearchFieldTest, RecentSearchesMenuPicksAndClears) {
    NSSearchField* field = OpenField(owner);
    QMenu* menu = RecentsMenu(field);
    ASSERT_NE(menu, nullptr);
    // With nothing stored the menu is a single disabled line, without a heading or a Clear entry.
    EXPECT_EQ(Texts(menu), QStringList{"No Recent Searches"});
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    menu->close();

    for (const char* search : {"alpha", "b&c"}) {
        field->SetStringValue(search);
        Press(field, Qt::Key_Return);
    }
    menu = RecentsMenu(field);
    // Newest first, between a disabled heading and Clear. The ampersand is doubled because Qt
    // takes a single one in an action's text as the mark of a shortcut letter.
    EXPECT_EQ(Texts(menu), (QStringList{"Recent Searches", "b&&c", "alpha", "-", "Clear"}));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    const int actions = owner.actions;
    const int changes = owner.textChanges;
    // Picking counts as a user edit, unlike SetStringValue: one change and one action. The picked
    // search also moves to the front.
    Pick(menu, "alpha");
    EXPECT_EQ(field->StringValue(), "alpha");
    EXPECT_EQ(owner.actions, actions + 1);
    EXPECT_EQ(owner.textChanges, changes + 1);
    EXPECT_THAT(field->RecentSearches(), ElementsAre("alpha", "b&c"));

    Pick(RecentsMenu(field), "Clear");
    EXPECT_TRUE(field->RecentSearches().empty());
    // Clearing the list is not a search, so the count is still just the one from the pick.
    EXPECT_EQ(owner.actions, actions + 1);
}

TEST_F(NSSearchFieldTest, PropertiesTakeEffectOnlyOnceTheFieldIsOpen) {
    Owner quiet;
    // With no name Owner sets nothing in Open, so the values read afterwards are the field's own
    // defaults.
    quiet.autosaveName.clear();
    NSSearchField* field = MakeField(quiet);
    field->SetPlaceholderText("Early");
    field->SetMaxRecentSearches(3);
    field->SetRecentsAutosaveName("early");
    field->SetSendWholeSearchString(true);
    field->SetSendSearchStringImmediately(true);
    field->SetStringValue("early");
    field->SetRecentSearches({"early"});
    field->SetFocus();
    field->Open();
    // What was set before opening is dropped, not held back and applied later. The early SetFocus
    // is lost too, hence no GotFocus in the events.
    EXPECT_EQ(field->PlaceholderText(), "");
    EXPECT_EQ(field->MaxRecentSearches(), 10);
    EXPECT_EQ(field->RecentsAutosaveName(), "");
    EXPECT_FALSE(field->SendWholeSearchString());
    EXPECT_FALSE(field->SendSearchStringImmediately());
    EXPECT_EQ(field->StringValue(), "");
    EXPECT_TRUE(field->RecentSearches().empty());
    EXPECT_THAT(quiet.events, ElementsAre("Open"));

    field->SetPlaceholderText("Filter");
    field->SetMaxRecentSearches(300);
    field->SetSendWholeSearchString(true);
    EXPECT_EQ(Edit(field)->placeholderText(), "Filter");
    EXPECT_EQ(field->PlaceholderText(), "Filter");
    // A limit that is too large is lowered, not refused: 300 reads back as 254.
    EXPECT_EQ(field->MaxRecentSearches(), 254);
    EXPECT_TRUE(field->SendWholeSearchString());
    // Sending the whole search string shows in the native cell as its scrollable state.
    EXPECT_TRUE(objc::Send<objc::Bool()>(field->Cell(), "isScrollable") != objc::kNo);

    // Without an autosave name the field keeps its searches to itself.
    field->SetStringValue("mine");
    Press(field, Qt::Key_Return);
    EXPECT_THAT(field->RecentSearches(), ElementsAre("mine"));
    // Neither the search just returned nor the early SetRecentSearches may have created the
    // settings file.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(NSSearchFieldTest, FieldsShareTheDelegateClassWithInstancesOfTheirOwn) {
    NSSearchField* first = OpenField(owner);
    QWidget otherWindow;
    Owner otherOwner;
    NSSearchField* second = OpenField(otherOwner, &otherWindow);
    ASSERT_NE(first->GetDelegate(), nullptr);
    ASSERT_NE(second->GetDelegate(), nullptr);
    // The class is shared but each field has a delegate object of its own, and looking up the
    // field by that object is what takes a callback to the right owner.
    EXPECT_NE(first->GetDelegate(), second->GetDelegate());
    const objc::Class cls = objc::LookUpClass("macoslibNSSearchFieldDelegate");
    EXPECT_EQ(NSSearchField::DelegateClassID(), cls);
    EXPECT_EQ(objc::ObjectClass(first->GetDelegate()), cls);
    EXPECT_EQ(objc::ObjectClass(second->GetDelegate()), cls);
    EXPECT_EQ(NSSearchField::FindObjectByID(second->GetDelegate()), second);
    Type(second, "x");
    EXPECT_EQ(owner.textChanges, 0);
    EXPECT_EQ(otherOwner.textChanges, 1);
}

TEST_F(NSSearchFieldTest, ClosedOrDestroyedFieldHearsNothing) {
    NSSearchField* closed = OpenField(owner);
    // Retained here so that the delegate and the native field can still be messaged once Close has
    // let go of them.
    const objc::Owned closedDelegate = objc::Owned::Retain(closed->GetDelegate());
    const objc::Owned closedNative = objc::Owned::Retain(closed->id());
    closed->Close();
    EXPECT_EQ(objc::Send<Id()>(closedNative.get(), "delegate"), nullptr);
    EXPECT_EQ(objc::Send<Id()>(closedNative.get(), "target"), nullptr);
    EXPECT_EQ(NSSearchField::FindObjectByID(closedDelegate.get()), nullptr);
    // The native line edit is still alive and takes keys, but it has no delegate left to report
    // them to.
    QTest::keyClicks(qobject_cast<QLineEdit*>(NativeWidget(closedNative.get())), "late");
    EXPECT_EQ(owner.textChanges, 0);
    EXPECT_THAT(owner.events, ElementsAre("Open", "Close"));

    QWidget otherWindow;
    Owner gone;
    NSSearchField* destroyed = OpenField(gone, &otherWindow);
    const objc::Owned delegate = objc::Owned::Retain(destroyed->GetDelegate());
    const objc::Owned native = objc::Owned::Retain(destroyed->id());
    // No Close call comes first: the destructor itself must cut the native field's delegate and
    // take the field out of the map.
    delete destroyed;
    EXPECT_EQ(NSSearchField::CocoaDelegateMap().Count(), 0u);
    EXPECT_EQ(objc::Send<Id()>(native.get(), "delegate"), nullptr);
    // Callbacks that still arrive through the old delegate find nothing.
    objc::Send<void(Id)>(delegate.get(), "controlTextDidChange:", nullptr);
    EXPECT_EQ(objc::Send<objc::Bool(Id, Id, objc::Sel)>(
                  delegate.get(), "control:textView:doCommandBySelector:", native.get(), nullptr,
                  objc::Selector("insertTab:")),
              objc::kNo);
    EXPECT_EQ(gone.textChanges, 0);
    EXPECT_TRUE(gone.moves.empty());
}

TEST_F(NSSearchFieldTest, HandlerFailuresGoToTheApplicationAndTheFieldCarriesOn) {
    NSSearchField* field = OpenField(owner);
    ShowActive();
    // The exception starts inside a native callback. It must not undo the typing, so the letter is
    // still in the field afterwards.
    owner.onTextChanged = [] { throw framework::RuntimeException("text handler failed"); };
    owner.onMoveFocus = [](bool) { throw framework::RuntimeException("focus handler failed"); };
    Type(field, "a");
    EXPECT_EQ(field->StringValue(), "a");
    field->SetFocus();
    EXPECT_EQ(Command(field, "insertTab:"), objc::kNo);
    framework::UnhandledExceptionThrottle().Reset(); // the same failure again is shown again
    Press(field, Qt::Key_Tab); // the handler failed, so the field moves the focus on itself
    EXPECT_EQ(QApplication::focusWidget(), list);
    // One failure from typing, one from the direct command and one from the Tab key, in that
    // order.
    EXPECT_THAT(app.failures,
                ElementsAre("text handler failed", "focus handler failed", "focus handler failed"));
}

TEST_F(NSSearchFieldTest, FocusFollowsTheNativeField) {
    NSSearchField* field = OpenField(owner);
    ShowActive();
    EXPECT_FALSE(field->HasFocus());
    field->SetFocus();
    EXPECT_TRUE(field->HasFocus());
    list->setFocus();
    EXPECT_FALSE(field->HasFocus());
    // QWidget's own setFocus on the host, not the wrapper's SetFocus; both end with the focus in
    // the line edit.
    field->setFocus(); // the host passes the focus on
    EXPECT_TRUE(field->HasFocus());
    EXPECT_EQ(QApplication::focusWidget(), Edit(field));
    EXPECT_THAT(owner.events, ElementsAre("Open", "GotFocus", "LostFocus", "GotFocus"));
    field->SelectAll();
    EXPECT_FALSE(Edit(field)->hasSelectedText());
    Type(field, "abc");
    field->SelectAll();
    EXPECT_EQ(Edit(field)->selectedText(), "abc");

    // An edit ends when the focus leaves the field.
    list->setFocus();
    // LostFocus comes before EditEnded. The first LostFocus has no EditEnded after it, because
    // nothing had been typed by then.
    EXPECT_THAT(owner.events, ElementsAre("Open", "GotFocus", "LostFocus", "GotFocus",
                                          "EditStarted", "LostFocus", "EditEnded"));
}

TEST_F(NSSearchFieldTest, TabListAndRectControlsFollowTheWindow) {
    NSSearchField* field = OpenField(owner);
    const std::vector<QWidget*> controls = field->RectControls();
    EXPECT_THAT(controls, ::testing::Contains(before));
    EXPECT_THAT(controls, ::testing::Contains(list));
    // The controls come back in tab order, not in the order given, and the null entry is dropped.
    EXPECT_THAT(NSSearchField::TabList({list, field, before, nullptr}),
                ElementsAre(before, field, list));
    // A field made without a parent has no window to collect controls from.
    NSSearchField alone;
    EXPECT_TRUE(alone.RectControls().empty());
}

TEST_F(NSSearchFieldTest, MenuTextsDefaultToEnglish) {
    EXPECT_EQ(NSSearchField::ClearSearchesLocalizedText(""), "Clear");
    EXPECT_EQ(NSSearchField::NoRecentSearchesLocalizedText("fr"), "No Recent Searches");
    EXPECT_EQ(NSSearchField::RecentSearchesLocalizedText("en"), "Recent Searches");
}

TEST_F(NSSearchFieldTest, TakenDelegateClassNameFailsTheFirstOpeningOnly) {
    // Takes the name first, so that the field's attempt to create its delegate class fails.
    ASSERT_NE(objc::MakeClass({.name = "macoslibNSSearchFieldDelegate"}), nullptr);
    NSSearchField* first = MakeField(owner);
    EXPECT_EQ(BridgeFailureOf([&] { first->Open(); }),
              "Could not create new class macoslibNSSearchFieldDelegate");
    // The failure comes before the owner's Open callback, so the owner hears nothing of the
    // attempt.
    EXPECT_TRUE(owner.events.empty());
    EXPECT_FALSE(objc::Send<objc::Bool()>(first->Cell(), "isScrollable") != objc::kNo);

    QWidget otherWindow;
    Owner later;
    NSSearchField* second = OpenField(later, &otherWindow);
    EXPECT_THAT(later.events, ElementsAre("Open"));
    // The second field opens without an error, but it has no delegate.
    EXPECT_EQ(second->GetDelegate(), nullptr);
    Type(second, "ab");
    Press(second, Qt::Key_Return);
    // Text changes come through the delegate and are lost without it. The action does not depend
    // on it and still arrives.
    EXPECT_EQ(later.textChanges, 0);
    EXPECT_EQ(later.actions, 1);
}

} // namespace
