// Editing a domain through its window as a user does: the add and remove buttons, cell edits,
// Undo and Redo from the menu bar, with the domain's file compared after every step.
#include "EditorTestSupport.h"

#include "framework/DebugLogCapture.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/MenuLayer.h"
#include "valuelist/WriteCommand.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>

namespace {

using ::testing::ElementsAre;

// Each test starts with a domain of two entries, a string and an integer, already open in its
// window. Input goes in as mouse clicks, typed keys and menu shortcuts, and what comes out is read
// in two places: the domain's file through FileValues and the list's rows through Rows. Within a
// test the steps build on each other, so a step that fails usually takes the later ones with it.
class DefaultsWinEditingTest : public EditorTest {
protected:
    static constexpr const char* kDomain = "com.example.Editing";

    // The file has to exist before the window opens, so that the first rows shown are a and b. A
    // failed ASSERT in here makes GoogleTest skip the test body, which is why the tests use window
    // without checking it again.
    void SetUp() override {
        WriteDomainFile(FileOf(kDomain), "<key>a</key><string>one</string>"
                                         "<key>b</key><integer>2</integer>");
        window = Open(User(kDomain));
        ASSERT_NE(window, nullptr);
        // Stands in for the dialog that asks for a new entry, so a click on the add button never
        // waits for a user. It reads sheetKey when it is called, not now: a test sets the key it
        // wants just before the click.
        window->lb()->SetAddSheet([this](QWidget*, bool,
                                         const std::shared_ptr<CoreFoundation::CFType>&,
                                         std::string& key, std::string& type) {
            key = sheetKey;
            type = "String";
            return true;
        });
    }
    // The open text editor of a cell, nullptr when none is open.
    QLineEdit* Editor() const {
        for (QLineEdit* editor : window->lb()->View()->findChildren<QLineEdit*>()) {
            // Qt deletes a closed cell editor later, not at once, so one that is finished can
            // still be found as a child. Only the visible one is being edited.
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }
    // Types the text over the open editor and ends the edit with Return.
    void TypeIntoEditor(const std::string& text) {
        QLineEdit* const editor = Editor();
        // An ASSERT in a helper leaves the helper alone, not the test that called it. A missing
        // editor is reported here, and the caller goes on to its next comparison.
        ASSERT_NE(editor, nullptr);
        // With everything selected, the first key replaces the old text; otherwise the typed text
        // would be added to it.
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromStdString(text));
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
    // Hands the keys to the menu layer directly instead of sending a key event, and returns
    // whether a command handled them.
    bool Shortcut(const QKeySequence& keys) {
        return framework::MenuLayer::Instance().HandleShortcut(keys, window);
    }
    std::string FileValues() const { return Values(FileOf(kDomain)); }

    // Not an owner. A test that closes the window has to clear or replace this pointer before the
    // next use.
    DefaultsWin* window = nullptr;
    std::string sheetKey = "added";
};

// One chain of four changes to the same domain: add, edit, rename, delete. Two Undos then take
// back the last two, newest first, and one Redo repeats the older of them.
TEST_F(DefaultsWinEditingTest, AddEditRenameDeleteAndUndoReachTheFileAtEachStep) {
    // Add: the sheet's entry is written, selected, and its value opened for typing.
    QTest::mouseClick(window->addBut(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>added</key><string></string>"
                                           "<key>b</key><integer>2</integer>"));
    // The row is looked up by key, as the list decides where a new entry goes: here between a and
    // b. No EditCell follows, so the typing below works only if the add itself opened the editor.
    EXPECT_EQ(window->lb()->ListIndex(), RowOf(*window, "added"));

    // Edit its value.
    TypeIntoEditor("hello");
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>added</key><string>hello</string>"
                                           "<key>b</key><integer>2</integer>"));

    // Rename it.
    window->lb()->EditCell(RowOf(*window, "added"), 0);
    // Column 0 holds the key, where the other tests edit the value in column 2. The value has to
    // move along with the new name: hello is expected under renamed, and added is gone.
    TypeIntoEditor("renamed");
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>b</key><integer>2</integer>"
                                           "<key>renamed</key><string>hello</string>"));

    // Delete another entry with the remove button.
    window->lb()->SetListIndex(RowOf(*window, "b"));
    // Qt ignores a click on a disabled button, so without this check a wrong button state would
    // only show as an unchanged file.
    ASSERT_TRUE(window->removeBut()->isEnabled());
    QTest::mouseClick(window->removeBut(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>renamed</key><string>hello</string>"));

    // Undo from the menu bar, step by step, and Redo.
    window->lb()->setFocus();
    // Takes back the delete alone: b returns with its 2, and renamed keeps its name.
    EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    Settle();
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>b</key><integer>2</integer>"
                                           "<key>renamed</key><string>hello</string>"));
    // The next step back is the rename, so the key is added again while the value typed before it,
    // hello, stays.
    EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    Settle();
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>added</key><string>hello</string>"
                                           "<key>b</key><integer>2</integer>"));
    // Redo repeats the rename and stops there. The delete of b was undone earlier and is not
    // repeated, so b remains.
    EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    Settle();
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>b</key><integer>2</integer>"
                                           "<key>renamed</key><string>hello</string>"));
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 2", "renamed String hello"));
    EXPECT_EQ(beeps, 0);
}

// Three adds give a known undo history of x, y, z, and each command below must move through it by
// exactly one entry.
TEST_F(DefaultsWinEditingTest, UndoAndRedoRunOneHandlerFromTheMenuBarOrTheWindow) {
    for (const char* key : {"x", "y", "z"}) {
        sheetKey = key;
        QTest::mouseClick(window->addBut(), Qt::LeftButton);
        Settle();
    }
    // Cuts a row such as "a String one" at its first space, leaving "a". This works for top-level
    // keys without spaces; a nested row starts with spaces and would give an empty string.
    const auto keys = [&] {
        std::vector<std::string> found;
        for (const std::string& row : Rows(*window)) {
            found.push_back(row.substr(0, row.find(' ')));
        }
        return found;
    };
    ASSERT_THAT(keys(), ElementsAre("a", "b", "x", "y", "z"));
    // The list binds both commands and so does the window: a shortcut reaches the list first and
    // ends there, and the window's own handler is the same single step.
    struct Case {
        const char* name;
        std::function<bool()> command;
        std::vector<std::string> after;
    };
    // The key lists show that one handler ran. From a, b, x, y, z a single Undo leaves a, b, x, y;
    // had the list and the window both acted, y would be gone too. The cases go from five keys to
    // four, three, four and five again, so their order matters.
    const Case cases[] = {
        {"Ctrl+Z",
         [&] { return Shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z)); },
         {"a", "b", "x", "y"}},
        {"window's Undo", [&] { return window->_EditUndo_Action(); }, {"a", "b", "x"}},
        {"Ctrl+Shift+Z",
         [&] { return Shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)); },
         {"a", "b", "x", "y"}},
        {"window's Redo", [&] { return window->_EditRedo_Action(); }, {"a", "b", "x", "y", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list gets the focus before every case, so the shortcuts and the direct calls start
        // from the same situation.
        window->lb()->setFocus();
        EXPECT_TRUE(c.command());
        Settle();
        EXPECT_EQ(keys(), c.after);
    }
}

// Three unrelated refusals, from a cell, the add button and a copy command, must all end the same
// way: one beep and the reason in the strip.
TEST_F(DefaultsWinEditingTest, RefusedInputSaysWhyInTheWindowsTopStrip) {
    struct Case {
        const char* name;
        std::function<void()> refused;
        const char* reason;
    };
    const Case cases[] = {
        {"a number",
         [&] {
             // The entry b is an integer, so its cell takes only text that reads as a number.
             window->lb()->EditCell(RowOf(*window, "b"), 2);
             Settle();
             TypeIntoEditor("abc");
         },
         "Not a number: \"abc\""},
        {"a key in use",
         [&] {
             sheetKey = "a";
             QTest::mouseClick(window->addBut(), Qt::LeftButton);
         },
         "This key is already in use"},
        {"a command too long",
         [&] {
             // One byte over the limit: a value of 131072 bytes against the 131071 named in the
             // reason. The x's keep the length easy to state.
             WriteDomainFile(FileOf(kDomain), "<key>a</key><string>" +
                                                  std::string(kMaxArgumentBytes + 1, 'x') +
                                                  "</string><key>b</key><integer>2</integer>");
             // The file was changed behind the window's back; leaving and activating the window
             // makes it read the long value.
             Deactivate();
             Activate(*window);
             window->lb()->SetListIndex(RowOf(*window, "a"));
             window->lb()->setFocus();
             // A marker on the clipboard: a refused copy must leave what was there, not empty it
             // or put part of the command in.
             framework::Clipboard::Put("before");
             EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)));
             EXPECT_EQ(framework::Clipboard::Text(), "before");
         },
         "No command: the value would be an argument of 131072 bytes, more than the 131071 a "
         "program takes (Argument list too long)"},
    };
    // The beeps are never reset between cases, so the expected count runs 1, 2, 3. A refusal that
    // beeps twice or not at all fails at its own case.
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.refused();
        Settle();
        EXPECT_EQ(beeps, ++expectedBeeps) << "the beep stays";
        EXPECT_TRUE(window->refusalTxt()->isVisible());
        // The strip of the case before may still be showing, so being visible is not enough; the
        // text tells whether this refusal replaced it.
        EXPECT_EQ(window->refusalTxt()->toolTip().toStdString(), c.reason);
    }
}

// The filter "one" matches a only. An added entry starts with an empty value that cannot match,
// yet hiding it at once would take the row away while its value is being typed.
TEST_F(DefaultsWinEditingTest, AnEntryAddedUnderTheFilterStaysInViewUntilTheFilterChanges) {
    QLineEdit* const filter =
        qobject_cast<QLineEdit*>(appkit::WidgetOf(window->filterEdit()->id()));
    // The cast gives null if the widget behind the filter is not a line edit, and the key events
    // below would then have no target.
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, "one");
    QTest::keyClick(filter, Qt::Key_Return);
    Settle();
    ASSERT_THAT(Rows(*window), ElementsAre("a String one"));

    QTest::mouseClick(window->addBut(), Qt::LeftButton);
    Settle();
    // The trailing space is the empty value after the type. The entry b stays hidden, so the
    // exception holds for the new row and not for the whole list.
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "added String "));
    EXPECT_EQ(window->lb()->ListIndex(), RowOf(*window, "added"));
    TypeIntoEditor("hello");
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "added String hello"))
        << "and after its value is typed";

    // Shortens the filter from "one" to "on". That still matches a and still does not match added
    // or hello, so the row leaves because the filter changed, not because its match did.
    QTest::keyClick(filter, Qt::Key_Backspace);
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_THAT(Rows(*window), ElementsAre("a String one"));
    // Leaving the view touches nothing in the file: the added entry is stored, and so is b, which
    // the filter hid all along.
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>added</key><string>hello</string>"
                                           "<key>b</key><integer>2</integer>"));
}

TEST_F(DefaultsWinEditingTest, ATextTypedIntoAnOpenCellIsKeptWhenTheWindowClosesOrTheProgramQuits) {
    // Closing ends the edit as a click elsewhere would: the typed text is committed and written.
    struct Case {
        const char* name;
        const char* key;
        const char* typed;
        std::function<void()> close;
        const char* expected;
    };
    // The order counts twice. The second case expects a to hold what the first one typed, and
    // quitting has to come last because it ends the program.
    const Case cases[] = {
        {"close", "a", "typed", [&] { CloseAndDelete(window); },
         "<key>a</key><string>typed</string><key>b</key><integer>2</integer>"},
        {"quit", "b", "3", [&] { EXPECT_TRUE(app.Quit()); },
         "<key>a</key><string>typed</string><key>b</key><integer>3</integer>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case deleted its window, so the second opens the domain again and edits the
        // file as the first left it.
        if (window == nullptr) {
            window = Open(User(kDomain));
            ASSERT_NE(window, nullptr);
        }
        window->lb()->EditCell(RowOf(*window, c.key), 2);
        Settle();
        // TypeIntoEditor is not used here, because it ends with Return and would commit the text
        // itself. The edit must still be open when c.close runs.
        QLineEdit* const editor = Editor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        c.close();
        // The window is gone by now, and the editor with it; the null also tells the next round to
        // open a new one.
        window = nullptr;
        EXPECT_EQ(FileValues(), ExpectedValues(c.expected));
    }
    // Ending an edit by closing is not a refusal.
    EXPECT_EQ(beeps, 0);
}

// The list's flat row as the view's index: the rows in the order the view shows them.
QModelIndex ViewIndex(const QTreeView& view, std::int64_t row, int column) {
    // Starts at the first top-level row and steps down through the visible rows. A row below an
    // expanded entry is its first child, which is how the flat count and the tree agree.
    QModelIndex index = view.model()->index(0, 0);
    for (std::int64_t i = 0; i < row; ++i) {
        index = view.indexBelow(index);
    }
    // The walk settles the row alone, so the column is chosen at the end. Past the last row
    // indexBelow gives an invalid index, and that stays invalid here.
    return index.siblingAtColumn(column);
}

// Every way to toggle a boolean, at the top level and inside a dictionary, must write the file
// within the event itself and leave one undo step.
TEST_F(DefaultsWinEditingTest, ABooleanReachesTheFileAtOnceHoweverItIsToggled) {
    const std::string domain = "com.example.Flags";
    WriteDomainFile(FileOf(domain), "<key>flag</key><true/><key>w</key><dict>"
                                    "<key>max</key><false/><key>frame</key><string>f</string>"
                                    "</dict>");
    window = Open(User(domain));
    ASSERT_NE(window, nullptr);
    DefaultsListBox& list = *window->lb();
    // A nested entry has a row only while its parent is expanded, and the path "w\tmax" is looked
    // up among the rows.
    list.SetExpanded(RowOf(*window, "w"), true);
    QTreeView* const view = list.View();

    // Asks the style where it draws the check box instead of assuming a position, since that
    // depends on the style in use. The view is brought up to date first, so that the row's
    // rectangle is the current one.
    const auto clickCheckBox = [&](std::int64_t row) {
        list.SyncView();
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(ViewIndex(*view, row, 2));
        // Without this feature the style reserves no room for a check box and gives no usable
        // rectangle.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        // The click goes to the viewport because visualRect is in its coordinates and an item view
        // takes its mouse events there.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    };
    // Wraps a key press in the signature that Case::toggle needs; the row is ignored, as the loop
    // has already selected it. The key is captured by value because the parameter is gone when the
    // inner function runs.
    const auto key = [&](Qt::Key pressed) {
        return [&, pressed](std::int64_t) { QTest::keyClick(view, pressed); };
    };
    const auto typeNo = [&](std::int64_t row) {
        list.EditCell(row, 2);
        Settle();
        TypeIntoEditor("no");
    };
    struct Case {
        const char* way;
        const char* path;
        std::function<void(std::int64_t row)> toggle;
        bool flag; // the values afterwards
        bool max;
    };
    // One after the other, each from the state the one before left.
    const Case cases[] = {
        {"its check box", "flag", clickCheckBox, false, false},
        {"Space", "w\tmax", key(Qt::Key_Space), false, true},
        {"t", "flag", key(Qt::Key_T), true, true},
        {"0, nested", "w\tmax", key(Qt::Key_0), true, false},
        {"typed", "flag", typeNo, false, false},
        {"its check box, nested", "w\tmax", clickCheckBox, false, true},
    };
    // Starting from flag true and max false, the cases give flag false, max true, flag true, max
    // false, flag false, max true. The keys t and 0 each meet the opposite value, so each has
    // something to change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        const std::int64_t row = RowOf(*window, c.path);
        // An entry that was not found must stop the test here, before a click lands on some other
        // row.
        ASSERT_GE(row, 0);
        list.SetListIndex(row);
        list.setFocus();
        c.toggle(row);
        // Read before anything else happens: no close, no other edit, no activation.
        const auto boolean = [](bool on) { return on ? "<true/>" : "<false/>"; };
        // Both values are compared each time, so a toggle that reached the wrong entry shows as
        // well.
        EXPECT_EQ(Values(FileOf(domain)),
                  ExpectedValues(std::string("<key>flag</key>") + boolean(c.flag) +
                                 "<key>w</key><dict><key>max</key>" + boolean(c.max) +
                                 "<key>frame</key><string>f</string></dict>"));
        Settle();
        list.ClearFocus();
    }
    // Six cases, six steps: no toggle is recorded twice, and the typed one counts like the others.
    EXPECT_EQ(list.Undoer()->Count(), 6) << "one step each";
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(boxes.isEmpty());
}

// The window and another program take turns writing the same file. The window must write only the
// entry it changes, never its whole older copy.
TEST_F(DefaultsWinEditingTest, UndoRedoAndNestedEditsKeepWhatAnotherProgramWrote) {
    // The value changes in the window, another program adds a key, Undo and Redo.
    window->lb()->EditCell(RowOf(*window, "a"), 2);
    TypeIntoEditor("changed");
    // No activation follows, so the window does not yet know ExtAfter when Undo runs.
    WriteDomainFile(FileOf(kDomain), "<key>a</key><string>changed</string>"
                                     "<key>b</key><integer>2</integer>"
                                     "<key>ExtAfter</key><string>x</string>");
    window->lb()->setFocus();
    EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    Settle();
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>one</string>"
                                           "<key>b</key><integer>2</integer>"
                                           "<key>ExtAfter</key><string>x</string>"));
    // The Undo also brought the foreign entry into the list, again without an activation.
    EXPECT_THAT(Rows(*window), ElementsAre("a String one", "b Number 2", "ExtAfter String x"));
    EXPECT_TRUE(Shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    Settle();
    EXPECT_EQ(FileValues(), ExpectedValues("<key>a</key><string>changed</string>"
                                           "<key>b</key><integer>2</integer>"
                                           "<key>ExtAfter</key><string>x</string>"));

    // The window shows an entry that another program then changes: an edit inside it goes to
    // the entry as changed.
    WriteDomainFile(FileOf(kDomain), "<key>Window</key><dict><key>Frame</key><string>small</string>"
                                     "</dict>");
    // This time the window is activated, so that it shows the entry Window before the next change
    // from outside.
    Deactivate();
    Activate(*window);
    window->lb()->SetExpanded(RowOf(*window, "Window"), true);
    // Written without an activation: the window's copy of the dictionary has Frame alone.
    WriteDomainFile(FileOf(kDomain), "<key>Window</key><dict><key>Frame</key><string>small</string>"
                                     "<key>AddedByApp</key><true/></dict>");
    window->lb()->EditCell(RowOf(*window, "Window\tFrame"), 2);
    TypeIntoEditor("large");
    // Writing back the window's own copy of the dictionary would have lost AddedByApp. Only Frame
    // may differ from what the other program wrote.
    EXPECT_EQ(FileValues(), ExpectedValues("<key>Window</key><dict>"
                                           "<key>AddedByApp</key><true/>"
                                           "<key>Frame</key><string>large</string></dict>"));
    EXPECT_THAT(Rows(*window), ElementsAre("Window Dictionary (2 items)",
                                           "  AddedByApp Boolean YES", "  Frame String large"));
    EXPECT_EQ(beeps, 0);

    // Removed by another program: nothing is written, and the window says why.
    WriteDomainFile(FileOf(kDomain), "<key>Other</key><string>o</string>");
    // Kept as the measure for the refused edit: the removed dictionary must not come back with
    // "huge" in it.
    const std::string theirs = FileValues();
    // The list still shows the removed entry, as nothing has activated the window since, so the
    // row can be found and edited.
    window->lb()->EditCell(RowOf(*window, "Window\tFrame"), 2);
    TypeIntoEditor("huge");
    EXPECT_EQ(FileValues(), theirs);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(window->refusalTxt()->isVisible());
    // The reason names the entry by its whole path, with the sign U+203A between the keys, because
    // Frame alone would not tell where it was.
    EXPECT_THAT(window->refusalTxt()->toolTip().toStdString(),
                ::testing::HasSubstr("\"Window \u203A Frame\""));
    // After the refusal the list shows the file as it now is, so the same edit cannot be tried on
    // the vanished row again.
    EXPECT_THAT(Rows(*window), ElementsAre("Other String o"));
}

// Whether Python's plistlib, as another program, reads the file as the Python value expected.
bool PlistlibReads(const std::filesystem::path& file, const std::string& expected) {
    // Makes one shell argument of the text. Inside single quotes nothing is special but the quote
    // itself, which is closed, escaped and opened again: a'b becomes 'a'\''b'.
    const auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (const char c : text) {
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return out + "'";
    };
    // The script exits with the result of "not equal": False is exit code 0, True is 1. A file
    // that plistlib cannot read raises an exception, which also ends in a code other than 0.
    const std::string command = "python3 -c 'import plistlib, sys; "
                                "sys.exit(plistlib.load(open(sys.argv[1], \"rb\")) != "
                                "eval(sys.argv[2]))' " +
                                quoted(file.string()) + " " + quoted(expected);
    return std::system(command.c_str()) == 0;
}

TEST_F(DefaultsWinEditingTest, ControlCharactersPastedIntoAnXmlDomainTurnItsFileBinary) {
    // Written raw, they made the XML file unreadable to every other parser.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    }
    // Must exist before the edit, since the line it is to catch is logged while the value is
    // written.
    const framework::DebugLogCapture log;
    window->lb()->EditCell(RowOf(*window, "a"), 2);
    Settle();
    QLineEdit* const editor = Editor();
    ASSERT_NE(editor, nullptr);
    // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would
    // be the single character 0x1B, not U+0001 and a b.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("a\x01"
                                                            "b\x1B"
                                                            "c\rd"));
    editor->selectAll();
    editor->paste();
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    // "bplist00" is the header of a binary property list. XML 1.0 cannot hold U+0001 or U+001B at
    // all, and its parsers turn a lone carriage return into a line feed.
    EXPECT_EQ(Bytes(FileOf(kDomain)).substr(0, 8), "bplist00");
    // The doubled backslashes leave the escapes for Python to evaluate, so all three control
    // characters are compared exactly, and b is still a number.
    EXPECT_TRUE(PlistlibReads(FileOf(kDomain), "{'a': 'a\\x01b\\x1bc\\rd', 'b': 2}"))
        << Bytes(FileOf(kDomain));
    // One line for one edit; the ASSERT also guards the index used below.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_THAT(log.Lines()[0], ::testing::HasSubstr("is written in the binary format"));
    // Names the first of the characters that call for the binary format, together with its key.
    EXPECT_THAT(log.Lines()[0], ::testing::HasSubstr("\"a\" holds U+0001"));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
