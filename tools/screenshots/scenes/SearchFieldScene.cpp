// The search field: empty with its placeholder, holding a text, and with its menu of recent
// searches open. The fields have no autosave name, so nothing is written to the settings.
#include "Scene.h"

#include "bridge/NSSearchField.h"
#include "platform/appkit/AppKit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

VM_SCREENSHOT_SCENE(SearchField) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Filter"));
    window.resize(300, 100);
    auto* const empty = new Cocoa::NSSearchField(&window);
    empty->setGeometry(16, 20, 220, 22);
    auto* const filled = new Cocoa::NSSearchField(&window);
    filled->setGeometry(16, 58, 220, 22);
    for (Cocoa::NSSearchField* field : {empty, filled}) {
        field->Open();
        field->SetPlaceholderText("Filter");
    }
    filled->SetRecentSearches({"com.apple.finder", "dock", "NSGlobalDomain"});
    filled->SetStringValue("com.apple");
    window.show();
    shots.Take(QStringLiteral("SearchField"), window);

    QWidget* const native = appkit::WidgetOf(filled->id());
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QCoreApplication::sendEvent(native, &altDown);
    if (auto* menu = native->findChild<QMenu*>(QStringLiteral("recentSearchesMenu"))) {
        shots.TakeWithPopup(QStringLiteral("SearchField-recents"), window, *menu);
        menu->close();
    }
}
