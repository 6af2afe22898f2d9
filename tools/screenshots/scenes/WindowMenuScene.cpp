// The Window menu opened with three domain windows listed: the front one checked, a minimised one
// with the diamond.
#include "Scene.h"

#include "app/App.h"
#include "domains/PrefsID.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/WindowRegistry.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>

VM_SCREENSHOT_SCENE(WindowMenu) {
    using Location = PrefsID::Location;
    // Windows that earlier scenes closed go first, so that none of them is found and shown again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    App& app = App::Instance();
    framework::WindowRegistry& windows = framework::WindowRegistry::Instance();
    app.HandleOpenID(std::make_shared<PrefsID>("com.example.Notes", Location::User, ""));
    QWidget* const minimised = windows.FrontVisibleWindow();
    app.HandleOpenID(std::make_shared<PrefsID>("com.vellumark.Sample", Location::User, ""));
    app.HandleOpenID(std::make_shared<PrefsID>("", Location::User, ""));
    auto* const front = qobject_cast<QMainWindow*>(windows.FrontVisibleWindow());
    if (minimised != nullptr) {
        minimised->showMinimized();
    }
    auto* const bar =
        front != nullptr ? qobject_cast<framework::MenuBarView*>(front->menuBar()) : nullptr;
    if (QMenu* const menu = bar != nullptr ? bar->MenuFor("WindowMenu") : nullptr) {
        menu->popup(front->mapToGlobal(QPoint(0, bar->height())));
        shots.Take(QStringLiteral("WindowMenu"), *menu);
        menu->hide();
    }

    for (QWidget* window : windows.Windows()) {
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
