#pragma once
// A window's QMenuBar showing the one MenuBar model. Each document window has its own view (Linux
// has no menu bar without a window); all of them follow the model.

#include "framework/ui/MenuView.h"

#include <QMenuBar>

namespace framework {

class MenuBar;

class MenuBarView : public QMenuBar {
    Q_OBJECT
public:
    MenuBarView(MenuBar& model, QWidget* window);

    // The QMenu shown for the top-level menu or submenu with this name, nullptr when none.
    QMenu* MenuFor(std::string_view name) const;
    void Sync();

private:
    QPointer<MenuBar> model_;
    MenuView root_;
};

} // namespace framework
