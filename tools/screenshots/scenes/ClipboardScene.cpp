// The domain window after a copied entry was pasted beside itself, with its Edit menu open: the
// copy items enabled for the one selected entry and Undo offering the paste.
#include "Scene.h"
#include "WindowScenes.h"

#include "app/App.h"
#include "domains/PrefsID.h"
#include "domains/RowInfo.h"
#include "editor/DefaultsWin.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"
#include "valuelist/DefaultsListBox.h"

#include <QCoreApplication>
#include <QMenu>

namespace {

using screenshots::RowOf;

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

VM_SCREENSHOT_SCENE(Clipboard) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    App::Instance().HandleOpenID(
        std::make_shared<PrefsID>("com.vellumark.Sample", PrefsID::Location::User, ""));
    Settle();
    auto* window =
        dynamic_cast<DefaultsWin*>(framework::WindowRegistry::Instance().FrontVisibleWindow());
    if (window == nullptr) {
        return;
    }
    DefaultsListBox& list = *window->lb();
    list.SetExpanded(RowOf(list, "Window"), true);
    list.SetListIndex(RowOf(list, "Window\tFrame"));
    list.setFocus();
    list.EditCopy_Action();
    list.EditPaste_Action();
    Settle();

    framework::MenuLayer::Instance().Refresh(window);
    auto* const bar = qobject_cast<framework::MenuBarView*>(window->menuBar());
    QMenu* const edit = bar != nullptr ? bar->MenuFor("EditMenu") : nullptr;
    if (edit != nullptr) {
        edit->popup(window->mapToGlobal(QPoint(40, bar->height())));
        shots.TakeWithPopup(QStringLiteral("Clipboard-EditMenu"), *window, *edit);
        edit->hide();
    }
    // The scenes after this one see the sample domain as it was.
    list.HandleUndo();
    Settle();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
