// What a refused input looks like in the domain window: the reason over the top strip after a
// number that does not read, the Add Element sheet saying why Add is disabled, and an entry added
// while the filter would hide it.
#include "Scene.h"
#include "WindowScenes.h"

#include "app/App.h"
#include "bridge/NSSearchField.h"
#include "domains/PrefsID.h"
#include "domains/RowInfo.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"
#include "valuelist/DefaultsListBox.h"
#include "valuelist/NewValueWin.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace {

using screenshots::OpenSample;
using screenshots::RowOf;
using screenshots::Settle;

// Types text into the cell's editor and ends the edit as Return does.
void TypeInto(DefaultsListBox& list, std::int64_t row, std::int64_t column, const QString& text) {
    list.EditCell(row, column);
    Settle();
    for (QLineEdit* editor : list.View()->findChildren<QLineEdit*>()) {
        if (editor->isVisible()) {
            editor->setText(text);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &enter);
        }
    }
    Settle();
}

void Close(DefaultsWin* window) {
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

VM_SCREENSHOT_SCENE(Refusal) {
    DefaultsWin* window = OpenSample();
    if (window == nullptr) {
        return;
    }
    DefaultsListBox& list = *window->lb();
    TypeInto(list, RowOf(list, "LaunchCount"), 2, QStringLiteral("abc"));
    shots.Take(QStringLiteral("DefaultsWin-Refusal"), *window);

    {
        // Gone before the window that it becomes a child of.
        NewValueWin sheet;
        QTimer::singleShot(0, [&] {
            sheet.nameEdit()->setText(QStringLiteral("Greeting"));
            shots.Take(QStringLiteral("AddElementSheet-KeyInUse"), sheet);
            sheet.cancelBut()->click();
        });
        std::string key;
        std::string type;
        sheet.Enter(window, false, list.RootDict(), key, type);
    }

    // Filtered to one entry, then an entry the filter does not match is added.
    if (QWidget* const field = appkit::WidgetOf(window->filterEdit()->id())) {
        field->setFocus();
        for (const QString& text : {QStringLiteral("o"), QStringLiteral("p")}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QCoreApplication::sendEvent(field, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
    }
    Settle();
    list.SetAddSheet([](QWidget*, bool, const std::shared_ptr<CoreFoundation::CFType>&,
                        std::string& newKey, std::string& newType) {
        newKey = "Zoom";
        newType = "Number";
        return true;
    });
    list.SetListIndex(-1);
    list.InsertNewItem();
    Settle();
    shots.Take(QStringLiteral("DefaultsWin-AddedUnderFilter"), *window);
    list.ClearFocus();
    Close(window);
}
