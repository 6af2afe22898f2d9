// Opening domains: the domain window, the Open Recent submenu, and the dialog that picks one of
// several preference files.
#include "Scene.h"

#include "app/App.h"
#include "chooser/ChoosePrefsFileDlg.h"
#include "domains/PrefsID.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

VM_SCREENSHOT_SCENE(Opening) {
    using Location = PrefsID::Location;
    App& app = App::Instance();
    framework::WindowRegistry& windows = framework::WindowRegistry::Instance();

    // The order matters: the sample domain is opened last because the pictures below are taken of
    // whichever window is then in front.
    app.HandleOpenID(std::make_shared<PrefsID>("com.example.Backup", Location::Host, ""));
    app.HandleOpenID(std::make_shared<PrefsID>("", Location::User, ""));
    app.HandleOpenID(std::make_shared<PrefsID>("com.vellumark.Sample", Location::User, ""));
    auto* const front = qobject_cast<QMainWindow*>(windows.FrontVisibleWindow());
    if (front == nullptr) {
        return;
    }
    shots.Take(QStringLiteral("Opening-DomainWindow"), *front);

    // Done before the menus are looked up and opened, so that they are pictured as refreshed for
    // this window.
    framework::MenuLayer::Instance().Refresh(front);
    if (auto* const bar = qobject_cast<framework::MenuBarView*>(front->menuBar())) {
        QMenu* const file = bar->MenuFor("FileMenu");
        QMenu* const recent = bar->MenuFor("FileOpenRecent");
        if (file != nullptr && recent != nullptr) {
            file->popup(front->mapToGlobal(QPoint(0, bar->height())));
            // The submenu is placed by the File menu's geometry on the screen, so the File menu
            // has to be shown first. Both stay open until both pictures are taken.
            recent->popup(file->geometry().topRight());
            shots.Take(QStringLiteral("Opening-FileMenu"), *file);
            shots.Take(QStringLiteral("Opening-OpenRecent"), *recent);
            recent->hide();
            file->hide();
        }
    }

    // Queued before the dialog opens, because Choose holds up this function while the dialog is
    // modal. The timer fires in the dialog's own event loop, takes the picture and closes the
    // dialog, which lets Choose return.
    QTimer::singleShot(0, [&] {
        if (QWidget* const dialog = QApplication::activeModalWidget()) {
            shots.Take(QStringLiteral("Opening-ChoosePrefsFileDlg"), *dialog);
            dialog->close();
        }
    });
    // Both entries name the same domain and differ only in location, which gives the dialog
    // something to choose between. The result is not used.
    ChoosePrefsFileDlg::Choose({
        std::make_shared<PrefsID>("com.example.Notes", Location::User, ""),
        std::make_shared<PrefsID>("com.example.Notes", Location::Sandbox, ""),
    });

    for (QWidget* window : windows.Windows()) {
        window->close();
    }
}
