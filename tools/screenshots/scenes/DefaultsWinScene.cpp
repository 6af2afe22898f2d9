// The domain window on the sample domain: as it opens, with a nested dictionary and its array
// expanded, filtered, and in the dark appearance; and on a domain whose file was damaged, with
// the questions that quitting and closing ask about a change that file cannot take.
#include "Scene.h"
#include "WindowScenes.h"

#include "app/App.h"
#include "bridge/NSSearchField.h"
#include "corefoundation/CFString.h"
#include "domains/PrefsRoot.h"
#include "domains/PrefsID.h"
#include "domains/RowInfo.h"
#include "editor/DefaultsWin.h"
#include "framework/ExpectedLogLines.h"
#include "framework/ui/WindowRegistry.h"
#include "platform/appkit/AppKit.h"
#include "valuelist/DefaultsListBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include <fstream>

namespace {

using screenshots::OpenSample;
using screenshots::RowOf;

QPalette DarkPalette() {
    QPalette dark(QColor(52, 52, 54), QColor(40, 40, 42));
    dark.setColor(QPalette::WindowText, QColor(232, 232, 232));
    dark.setColor(QPalette::Text, QColor(232, 232, 232));
    dark.setColor(QPalette::ButtonText, QColor(232, 232, 232));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(38, 38, 40));
    dark.setColor(QPalette::Highlight, QColor(10, 95, 200));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    return dark;
}

// Opens the "Window" dictionary and its "Splits" array and selects "Frame".
void ExpandWindowEntry(DefaultsListBox& list) {
    for (const char* path : {"Window", "Window\tSplits"}) {
        if (const std::int64_t row = RowOf(list, path); row >= 0) {
            list.SetExpanded(row, true);
        }
    }
    list.SetListIndex(RowOf(list, "Window\tFrame"));
}

// Pictures the next question over the window, then answers it: the default answer, or the other.
void AnswerNextQuestion(screenshots::Shots& shots, const QString& name, QWidget& window,
                        bool proceed) {
    QTimer::singleShot(0, [&shots, name, &window, proceed] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        shots.TakeDesktop(name, {box, &window});
        QAbstractButton* answer = box->defaultButton();
        for (QAbstractButton* const button : box->buttons()) {
            if (proceed && box->buttonRole(button) == QMessageBox::DestructiveRole) {
                answer = button;
            }
        }
        answer->click();
    });
}

void Close(DefaultsWin* window) {
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

VM_SCREENSHOT_SCENE(DefaultsWin) {
    DefaultsWin* window = OpenSample();
    if (window == nullptr) {
        return;
    }
    shots.Take(QStringLiteral("DefaultsWin"), *window);

    ExpandWindowEntry(*window->lb());
    shots.Take(QStringLiteral("DefaultsWin-Expanded"), *window);

    // Typed into the field and confirmed with Return, as a user filters.
    if (QWidget* const field = appkit::WidgetOf(window->filterEdit()->id())) {
        field->setFocus();
        for (const QString& key : {QStringLiteral("o"), QStringLiteral("p")}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
            QCoreApplication::sendEvent(field, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
    }
    shots.Take(QStringLiteral("DefaultsWin-Filtered"), *window);
    Close(window);

    const QPalette saved = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    window = OpenSample();
    if (window != nullptr) {
        ExpandWindowEntry(*window->lb());
        shots.Take(QStringLiteral("DefaultsWin-dark"), *window);
        Close(window);
    }
    QApplication::setPalette(saved);

    // Another program damages the file while the window is open. The window's failures to save
    // it are what the pictures show, not faults of the run.
    const framework::ExpectedLogLines damaged({"Prefs Sync failed for com.example.TextEditor"});
    window = OpenSample("com.example.TextEditor");
    if (window != nullptr) {
        std::ofstream(PrefsID("com.example.TextEditor", PrefsID::Location::User, "")
                          .FolderItem()
                          .NativePath(),
                      std::ios::binary | std::ios::trunc)
            << "bplist00 damaged";
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &activate);
        shots.Take(QStringLiteral("DefaultsWin-Damaged"), *window);

        // A change the file cannot take: quitting, then closing the window, ask first.
        window->lb()->RootDict()->SetCFValue(CoreFoundation::MakeCFString("Unsaved"),
                                             CoreFoundation::MakeCFString("kept in memory"));
        AnswerNextQuestion(shots, QStringLiteral("DefaultsWin-QuitQuestion"), *window, false);
        App::Instance().Quit();
        AnswerNextQuestion(shots, QStringLiteral("DefaultsWin-CloseQuestion"), *window, true);
        Close(window);
    }
}
