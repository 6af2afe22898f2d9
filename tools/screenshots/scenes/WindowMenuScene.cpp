// The Window menu opened with two domain windows listed, the front one checked.
#include "Scene.h"

#include "framework/ui/DocumentWindow.h"
#include "framework/ui/MenuBarView.h"

#include <QLabel>
#include <QMenu>

namespace {

// Stands in for a domain window: a document window with a domain's title.
void Dress(framework::DocumentWindow& window, const QString& title) {
    window.setWindowTitle(title);
    window.setCentralWidget(new QLabel(QStringLiteral("  ") + title, &window));
    window.resize(480, 200);
    window.show();
}

} // namespace

VM_SCREENSHOT_SCENE(WindowMenu) {
    framework::DocumentWindow back;
    Dress(back, QStringLiteral("com.apple.finder"));
    framework::DocumentWindow front;
    Dress(front, QStringLiteral("Global"));

    auto* view = qobject_cast<framework::MenuBarView*>(front.menuBar());
    QMenu* const menu = view != nullptr ? view->MenuFor("WindowMenu") : nullptr;
    if (menu == nullptr) {
        return;
    }
    menu->popup(front.mapToGlobal(QPoint(0, view->height())));
    shots.Take(QStringLiteral("WindowMenu"), *menu);
    menu->hide();
}
