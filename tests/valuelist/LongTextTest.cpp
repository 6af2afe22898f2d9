// Long keys and values in the value list: rows show them shortened, every editor and every command
// takes them whole, and a value too long for a cell's editor is refused with a reason and stays as
// it is.
#include "EditingTestSupport.h"
#include "SameText.h"

#include "corefoundation/PlatformStrings.h"
#include "framework/ShownLine.h"
#include "framework/ui/Clipboard.h"

#include <QClipboard>

namespace {

using framework::Clipboard;
using framework::Listbox;
using framework::ShownLine;

// A text of length characters that is not one letter repeated, so that a cut shows: words of the
// letters from first on.
std::string LongText(std::size_t length, char first = 'a') {
    const char base = first >= 'a' ? 'a' : 'A';
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        if (i % 11 != 10) {
            text[i] = static_cast<char>(base + (first - base + i) % 26);
        }
    }
    return text;
}

class LongTextTest : public EditingTest {
protected:
    LongTextTest() {
        fake->visualBell = [this](const QString& reason) { reasons.push_back(reason); };
    }

    void Select(const std::string& key) {
        list->SetListIndex(RowOf(key));
        list->setFocus();
        list->SyncView();
    }
    std::string StoredText(const std::string& key) const {
        const CFTypePtr value = StoredValue(key);
        return value ? CoreFoundation::NotRetainedStringValue(value->Reference()) : "(none)";
    }
    // Waits for the editor that a key or a timer opens.
    QLineEdit* OpenedEditor() {
        QLineEdit* editor = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (editor = Editor()) != nullptr; }, 5000));
        return editor;
    }

    const std::string letter = LongText(50000);
    const std::string longKey = LongText(40000, 'A');
    std::vector<QString> reasons;
};

TEST_F(LongTextTest, EveryEditorStartsFromTheWholeTextAndAnUnchangedCommitWritesNothing) {
    struct Case {
        const char* name;
        const char* key;
        // Opens the editor on the selected row.
        std::function<void()> open;
        // Ends the edit without typing.
        std::function<void(QLineEdit&)> end;
    };
    const auto space = [this] { QTest::keyClick(list->View(), Qt::Key_Space); };
    const auto tab = [this] { QTest::keyClick(list->View(), Qt::Key_Tab); };
    const auto ret = [](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Return); };
    const auto clickElsewhere = [this](QLineEdit&) {
        QTreeView* const view = list->View();
        const QModelIndex other = view->model()->index(RowOf("other"), 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(other).center());
    };
    const Case cases[] = {
        {"value, Return", "letter", space, ret},
        {"value, a click on another row", "letter", space, clickElsewhere},
        {"key, Return", "long key", tab, ret},
        {"value of two lines, Return", "lines", space, ret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenShown({{"letter", Str(letter)},
                   {longKey, Str("value of a long key")},
                   {"lines", Str("first line\nsecond line")},
                   {"other", Str("x")}});
        const std::string key = std::string(c.key) == "long key" ? longKey : c.key;
        const auto before = FileValues();
        Select(key);
        c.open();
        QLineEdit* const editor = OpenedEditor();
        ASSERT_NE(editor, nullptr);
        const std::string whole = std::string(c.key) == "long key" ? longKey
                                  : key == "letter"                ? letter
                                                                   : "first line\nsecond line";
        EXPECT_TRUE(SameText(editor->text().toStdString(), whole));
        c.end(*editor);
        Settle();
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_TRUE(CFEqual(FileValues().get(), before.get())) << "nothing written";
        EXPECT_EQ(Steps(), 0) << "no undo step";
        EXPECT_EQ(Owner().saves, 0);
        const std::int64_t row = RowOf(key);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(SameText(list->Cell(row, 0), ShownLine(key)));
        EXPECT_TRUE(SameText(list->Cell(row, 2), ShownLine(StoredText(key))));
    }
}

TEST_F(LongTextTest, LongTextsTypedPastedOrRenamedAreStoredWhole) {
    OpenShown({{"s", Str("short")}, {longKey, Str("value of a long key")}});

    // A paste of 100,000 characters into a value's editor.
    const std::string pasted = LongText(100000, 'p');
    QApplication::clipboard()->setText(QString::fromStdString(pasted));
    list->EditCell(RowOf("s"), 2);
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(SameText(StoredText("s"), pasted));
    EXPECT_TRUE(SameText(list->Cell(RowOf("s"), 2), ShownLine(pasted)));

    // The value of an entry with a long key is written under that whole key.
    Type(RowOf(longKey), 2, "changed");
    Settle();
    ASSERT_NE(StoredValue(longKey), nullptr);
    EXPECT_EQ(StoredText(longKey), "changed");
    EXPECT_EQ(FileValues() ? CFDictionaryGetCount(FileValues().get()) : 0, 2);

    // A long key renamed: the editor holds it whole and the new key is the whole typed one.
    list->EditCell(RowOf(longKey), 0);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->end(false);
    QTest::keyClicks(editor, "!");
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(StoredValue(longKey), nullptr);
    ASSERT_NE(StoredValue(longKey + "!"), nullptr);
    EXPECT_EQ(StoredText(longKey + "!"), "changed");
    EXPECT_EQ(Steps(), 3);
    EXPECT_EQ(beeps, 0);
}

TEST_F(LongTextTest, RowsShowLongTextsShortenedWhileCopiesDeletionAndTheFilterUseThemWhole) {
    const std::string tail = "needle only far beyond what a row shows";
    const std::string value = letter + tail;
    OpenShown({{longKey, Str(value)}, {"s", Str("short")}});
    const std::int64_t row = RowOf(longKey);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(SameText(list->Cell(row, 0), ShownLine(longKey)));
    EXPECT_TRUE(SameText(list->Cell(row, 2), ShownLine(value)));
    EXPECT_LE(list->Cell(row, 2).size(), 4 * framework::kShownCharacters);

    Select(longKey);
    list->copyToClipboard(false, DefaultsListBox::CopyType::Key);
    EXPECT_TRUE(SameText(Clipboard::Text(), longKey));
    list->copyToClipboard(false, DefaultsListBox::CopyType::Value);
    EXPECT_TRUE(SameText(Clipboard::Text(), value));
    list->copyToClipboard(false, DefaultsListBox::CopyType::Plist);
    EXPECT_TRUE(SameText(Clipboard::Raw(DefaultsListBox::kKeyFlavour).value_or(""), longKey));

    // The filter searches the whole value.
    list->Rebuild("NEEDLE only far");
    Settle();
    EXPECT_EQ(list->ListCount(), 1);
    list->Rebuild("");
    Settle();

    // Deleting the row deletes the entry of the whole key.
    Select(longKey);
    list->DeleteSelected();
    Settle();
    EXPECT_EQ(StoredValue(longKey), nullptr);
    EXPECT_EQ(FileValues() ? CFDictionaryGetCount(FileValues().get()) : -1, 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(LongTextTest, AValueTooLongForACellsEditorIsRefusedWithAReasonAndStaysAsItIs) {
    const std::string huge = LongText(static_cast<std::size_t>(Listbox::kLongestEditText) + 1);
    OpenShown({{"huge", Str(huge)}, {"s", Str("short")}});
    const auto before = FileValues();
    const std::int64_t row = RowOf("huge");
    EXPECT_TRUE(SameText(list->Cell(row, 2), ShownLine(huge)));

    // Space, and a click on the selected cell: no editor, a beep and the reason each time. Each
    // waits for what decides it, whenever that comes (the click's edit waits out a double click):
    // the refusal, or an editor opening instead.
    const auto decided = [&](std::size_t refusals) {
        return QTest::qWaitFor([&] { return reasons.size() >= refusals || Editor() != nullptr; });
    };
    Select("huge");
    QTest::keyClick(list->View(), Qt::Key_Space);
    ASSERT_TRUE(decided(1));
    EXPECT_EQ(Editor(), nullptr);
    QTreeView* const view = list->View();
    // Near the cell's start: the value column is wider than the list.
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, {cell.left() + 20, cell.center().y()});
    ASSERT_TRUE(decided(2));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(Owner().gotFocus.empty());
    EXPECT_EQ(beeps, 2);
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_TRUE(reasons[0].contains(QString::number(huge.size()))) << reasons[0].toStdString();
    EXPECT_TRUE(CFEqual(FileValues().get(), before.get()));
    EXPECT_EQ(Steps(), 0);

    // Copy Value and Delete work on it whole, and undo brings it back.
    list->copyToClipboard(false, DefaultsListBox::CopyType::Value);
    EXPECT_TRUE(SameText(Clipboard::Text(), huge));
    list->DeleteSelected();
    Settle();
    EXPECT_EQ(StoredValue("huge"), nullptr);
    list->HandleUndo();
    Settle();
    ASSERT_NE(StoredValue("huge"), nullptr);
    EXPECT_TRUE(SameText(StoredText("huge"), huge));
}

TEST_F(LongTextTest, AnOpenEditorRefusesAPasteThatWouldPassItsLimitAndKeepsItsText) {
    OpenShown({{"s", Str("short")}});
    list->EditCell(RowOf("s"), 2);
    QLineEdit* const editor = Editor();
    ASSERT_NE(editor, nullptr);
    QApplication::clipboard()->setText(
        QString(static_cast<qsizetype>(Listbox::kLongestEditText), QChar(u'q')));
    editor->end(false);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(SameText(editor->text().toStdString(), "short")) << "refused whole, not cut";
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(reasons.size(), 1u);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(StoredText("s"), "short");
    EXPECT_EQ(Steps(), 0);
}

} // namespace
