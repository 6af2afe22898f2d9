/*
 * Provides a simple chooser window and the functions that present, dismiss and update it, with
 * signatures that fit the entries of ShellWindowTable. No pointer to the window is kept: each
 * function searches the window registry for open choosers. The option "keep domains window open"
 * is read afresh each time and decides both whether a dismissal hides the window and whether
 * Cancel is shown.
 */
#include "app/StandInWindows.h"

#include "app/App.h"
#include "domains/PrefsID.h"
#include "domains/SmartPreferences.h"
#include "framework/ui/DocumentWindow.h"
#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"
#include "framework/ui/WindowRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace StandIns {

namespace {

class StandInChooser : public framework::DocumentWindow {
public:
    StandInChooser() {
        // Closing destroys the window, which has no other owner; hiding it, as closeWindow does,
        // keeps the object.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Open Prefs Domain"));
        resize(532, 406);
        // The widgets are made without a parent; the layouts and setCentralWidget give them one,
        // and with it an owner.
        auto* const body = new QWidget;
        auto* const column = new QVBoxLayout(body);
        auto* const text = new QLabel(
            QStringLiteral("The domain chooser is not built yet.\n\nOpen a domain with "
                           "\"Open File…\", File > Open Globals or File > Open Recent."));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text, 1);
        auto* const buttons = new QHBoxLayout;
        auto* const openFileBut = new QPushButton(QStringLiteral("Open File…"));
        mCancelBut = new QPushButton(QStringLiteral("Cancel"));
        buttons->addWidget(openFileBut);
        buttons->addStretch(1);
        buttons->addWidget(mCancelBut);
        column->addLayout(buttons);
        setCentralWidget(body);
        connect(openFileBut, &QPushButton::clicked, this, framework::Guarded([this](bool) {
                    // Runs before the file dialog opens, so the chooser is out of the way unless
                    // the option keeps it.
                    closeWindow();
                    App::Instance().OpenWithFileChooser();
                }));
        connect(mCancelBut, &QPushButton::clicked, this, [this] { close(); });
        // FileClose is the name of the Close row in MenuBar1's File menu; it closes the window
        // just as Cancel does.
        framework::MenuLayer::Instance().BindWindow(this, "FileClose", [this] { return close(); });
        // Needs mCancelBut, so it comes after the button is made.
        checkOptions();
    }

    void closeWindow() {
        if (!KeepOpen()) {
            hide();
        }
    }

    // Cancel is offered only when the window is not meant to stay open.
    void checkOptions() { mCancelBut->setVisible(!KeepOpen()); }

private:
    static bool KeepOpen() {
        // The true passed here is the default, so an unset option keeps the window open.
        return App::Instance().Prefs().Value(App::kKeepDomainsWindowOpenKey, true).BooleanValue();
    }

    QPushButton* mCancelBut = nullptr;
};

// Collects the matches in a list of its own, so callers can hide or change windows without walking
// the registry's list. The pointers are borrowed and meant for immediate use.
std::vector<StandInChooser*> Choosers() {
    std::vector<StandInChooser*> found;
    for (QWidget* window : framework::WindowRegistry::Instance().Windows()) {
        if (auto* const chooser = dynamic_cast<StandInChooser*>(window)) {
            found.push_back(chooser);
        }
    }
    return found;
}

} // namespace

void PresentChooser() {
    const std::vector<StandInChooser*> choosers = Choosers();
    // Reuses the first chooser found and creates one only when there is none.
    StandInChooser* const chooser = choosers.empty() ? new StandInChooser : choosers.front();
    chooser->show();
    chooser->raise();
    chooser->activateWindow();
}

// With the option on, closeWindow does nothing and the choosers stay visible.
void DismissChooser() {
    for (StandInChooser* chooser : Choosers()) {
        chooser->closeWindow();
    }
}

void ChooserOptionsChanged() {
    for (StandInChooser* chooser : Choosers()) {
        chooser->checkOptions();
    }
}

// Answers as a cancelled choice would, whatever domains are offered.
std::shared_ptr<const PrefsID> ChoosePrefsFile(const ShellWindowTable::PrefsIDs&) {
    return nullptr;
}

} // namespace StandIns
