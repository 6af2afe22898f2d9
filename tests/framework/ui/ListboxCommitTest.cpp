// An edit of a list's cell whose commit asks for a message box, or runs an event loop of its own as
// a modal window does: the box waits until the edit has ended, and the editor that commits is never
// used once the list has let it go, however the edit ends and whatever the nested loop does.
#include "MenuFixture.h"

#include "framework/ui/Listbox.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace vmtest {
namespace {

using framework::Listbox;

// Writes the list's editing events down; the test decides what a commit does.
class CommittingOwner : public framework::ListboxOwner {
public:
    Listbox* list = nullptr;
    std::vector<std::string>* events = nullptr;
    std::function<void(std::int64_t row, std::int64_t column)> commit;

    void CellAction(std::int64_t row, std::int64_t column) override {
        events->push_back("Action " + Cell(row, column) + " " + list->Cell(row, column));
        if (commit) {
            commit(row, column);
        }
    }
    void CellGotFocus(std::int64_t row, std::int64_t column) override {
        events->push_back("GotFocus " + Cell(row, column));
    }
    void CellLostFocus(std::int64_t row, std::int64_t column) override {
        events->push_back("LostFocus " + Cell(row, column));
    }

private:
    static std::string Cell(std::int64_t row, std::int64_t column) {
        return std::to_string(row) + "," + std::to_string(column);
    }
};

// An event loop of its own, as a modal window runs one: the action runs on its first pass, the
// deferred deletes that asks for on the next, then it ends.
void RunNestedLoop(const std::function<void()>& action) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

class ListboxCommitTest : public MenuTest {
protected:
    struct Ending {
        const char* name;
        std::function<void(ListboxCommitTest&, QLineEdit&)> end;
    };

    ListboxCommitTest() {
        auto* const layout = new QVBoxLayout(&window);
        list = new Listbox(&window);
        layout->addWidget(list);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        owner.list = list;
        owner.events = &events;
        list->SetOwner(&owner);
        list->SetColumnCount(2);
        for (const char* key : {"a", "b"}) {
            list->AddRow(std::vector<std::string>{key, "1"});
            list->SetCellType(list->LastIndex(), 0, Listbox::TypeEditable);
        }
        fake->messageBox = [this](const QString& text, QWidget*) {
            events.push_back("Box " + text.toStdString());
        };
        window.resize(400, 300);
    }
    ~ListboxCommitTest() override { SendDeferredDeletes(); }

    void Show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Opens the editor of row 0's key and types over it; the editor, or nullptr.
    QLineEdit* TypeIntoFirstKey(const char* text) {
        list->SetCell(0, 0, "a");
        list->SetListIndex(0);
        list->SyncView();
        list->EditCell(0, 0);
        auto* const editor = list->View()->findChild<QLineEdit*>();
        if (editor == nullptr || !list->CellEditorOpen()) {
            return nullptr;
        }
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        events.clear();
        return editor;
    }
    QLineEdit* VisibleEditor() const {
        for (QLineEdit* editor : list->View()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }
    // What the next passes of the event loop would deliver now: posted events, deferred deletes.
    static void SendPostedEvents() { QCoreApplication::sendPostedEvents(); }
    static void SendDeferredDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every way an edit ends: from the editor's keys, from the program, by a loss of focus to
    // another control, and by another row becoming the current one.
    static std::vector<Ending> Endings() {
        return {
            {"Return",
             [](ListboxCommitTest&, QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Return); }},
            {"Tab", [](ListboxCommitTest&, QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Tab); }},
            {"ClearFocus", [](ListboxCommitTest& t, QLineEdit&) { t.list->ClearFocus(); }},
            {"focus to another control",
             [](ListboxCommitTest& t, QLineEdit&) { t.field->setFocus(); }},
            {"another row made current",
             [](ListboxCommitTest& t, QLineEdit&) {
                 t.list->SetListIndex(1);
                 t.list->SyncView();
             }},
        };
    }

    QWidget window;
    Listbox* list = nullptr;
    QLineEdit* field = nullptr;
    CommittingOwner owner;
    std::vector<std::string> events;
};

TEST_F(ListboxCommitTest, AMessageAskedForByACommitShowsOnceTheEditHasEnded) {
    owner.commit = [this](std::int64_t row, std::int64_t column) {
        framework::Services::MessageBox(QStringLiteral("This key is already in use"));
        list->SetCell(row, column, "a");
    };
    ASSERT_NO_FATAL_FAILURE(Show());
    const std::vector<std::string> refused{"Action 0,0 b", "LostFocus 0,0",
                                           "Box This key is already in use"};
    for (const Ending& ending : Endings()) {
        SCOPED_TRACE(ending.name);
        QLineEdit* const editor = TypeIntoFirstKey("b");
        ASSERT_NE(editor, nullptr);
        ending.end(*this, *editor);
        EXPECT_FALSE(list->CellEditorOpen());
        SendPostedEvents();
        EXPECT_EQ(events, refused);
        EXPECT_EQ(list->Cell(0, 0), "a");
        SendDeferredDeletes();
    }

    // Two messages of one commit: both, in the order asked.
    owner.commit = [this](std::int64_t row, std::int64_t column) {
        framework::Services::MessageBox(QStringLiteral("first"));
        framework::Services::MessageBox(QStringLiteral("second"));
        list->SetCell(row, column, "a");
    };
    QTest::keyClick(TypeIntoFirstKey("b"), Qt::Key_Return);
    SendPostedEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"Action 0,0 b", "LostFocus 0,0", "Box first",
                                                "Box second"}));
    SendDeferredDeletes();

    // Another cell's editor asked for: the refused edit ends first, the other cell's editor opens,
    // then the box shows.
    owner.commit = [this](std::int64_t row, std::int64_t column) {
        framework::Services::MessageBox(QStringLiteral("This key is already in use"));
        list->SetCell(row, column, "a");
    };
    ASSERT_NE(TypeIntoFirstKey("b"), nullptr);
    list->EditCell(1, 0);
    SendPostedEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"Action 0,0 b", "LostFocus 0,0", "GotFocus 1,0",
                                                "Box This key is already in use"}));
    EXPECT_TRUE(list->CellEditorOpen());
    list->ClearFocus();
}

TEST_F(ListboxCommitTest, AnEditorClosedInsideItsOwnCommitIsNeverUsedAgain) {
    struct Closing {
        const char* name;
        std::function<void(Listbox&)> close;
    };
    const Closing closings[] = {
        {"ClearFocus", [](Listbox& l) { l.ClearFocus(); }},
        {"another cell's editor", [](Listbox& l) { l.EditCell(1, 0); }},
        {"the rows removed", [](Listbox& l) { l.DeleteAllRows(); }},
    };
    ASSERT_NO_FATAL_FAILURE(Show());
    for (const Closing& closing : closings) {
        for (const Ending& ending : Endings()) {
            SCOPED_TRACE(std::string(closing.name) + " after " + ending.name);
            if (list->ListCount() == 0) {
                for (const char* key : {"a", "b"}) {
                    list->AddRow(std::vector<std::string>{key, "1"});
                    list->SetCellType(list->LastIndex(), 0, Listbox::TypeEditable);
                }
            }
            // The commit runs an event loop, as a modal window does, in which the list lets its
            // editor go and the editor is deleted.
            QPointer<QLineEdit> committing;
            owner.commit = [&](std::int64_t, std::int64_t) {
                owner.commit = nullptr;
                RunNestedLoop([&] { closing.close(*list); });
            };
            QLineEdit* const editor = TypeIntoFirstKey("b");
            ASSERT_NE(editor, nullptr);
            committing = editor;
            ending.end(*this, *editor);
            SendPostedEvents();
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front(), "Action 0,0 b");
            EXPECT_EQ(list->CellEditorOpen(), VisibleEditor() != nullptr)
                << "the list's open editor is the one on screen";
            list->ClearFocus();
            SendDeferredDeletes();
            EXPECT_TRUE(committing.isNull()) << "the editor that committed goes in the end";

            // The list goes on: the next edit commits and ends as any edit does.
            if (list->ListCount() > 0) {
                events.clear();
                QLineEdit* const next = TypeIntoFirstKey("c");
                ASSERT_NE(next, nullptr);
                QTest::keyClick(next, Qt::Key_Return);
                EXPECT_EQ(events, (std::vector<std::string>{"Action 0,0 c", "LostFocus 0,0"}));
                EXPECT_FALSE(list->CellEditorOpen());
                SendDeferredDeletes();
            }
        }
    }
}

} // namespace
} // namespace vmtest
