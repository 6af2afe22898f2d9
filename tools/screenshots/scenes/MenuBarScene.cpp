// A document window with the menu bar, and each menu opened.
#include "Scene.h"

#include "framework/ui/DocumentWindow.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/MenuLayer.h"

#include <QLabel>
#include <QMenu>

VM_SCREENSHOT_SCENE(MenuBar) {
    framework::DocumentWindow window;
    window.setWindowTitle(QStringLiteral("Vellumark"));
    // The window takes ownership of the label, so it goes with the window at the end of the scene.
    window.setCentralWidget(new QLabel(QStringLiteral("  A document window"), &window));
    window.resize(640, 160);
    window.show();
    shots.Take(QStringLiteral("MenuBar"), window);

    auto* view = qobject_cast<framework::MenuBarView*>(window.menuBar());
    const char* const menus[] = {"FileMenu", "FileOptions", "EditMenu", "WindowMenu", "HelpMenu"};
    for (const char* name : menus) {
        QMenu* const menu = view->MenuFor(name);
        // A name without a menu is passed over, and the others are still pictured.
        if (menu == nullptr) {
            continue;
        }
        // popup returns at once, where exec would wait for a choice, so the picture can be taken
        // while the menu is open. The point is the lower left corner of the bar, in screen
        // coordinates.
        menu->popup(window.mapToGlobal(QPoint(0, view->height())));
        shots.Take(QStringLiteral("MenuBar-") + QString::fromLatin1(name), *menu);
        menu->hide();
    }
}
