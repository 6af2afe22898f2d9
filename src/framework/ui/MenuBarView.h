#pragma once
// A window's QMenuBar showing the one MenuBar model. Each document window has its own view (Linux
// has no menu bar without a window); all of them follow the model.
//
// While the user moves through the bar with the keyboard (after Escape closed one of its menus, or
// Alt), Qt gives the bar the keyboard focus. Menu commands and their enabling still belong to the
// control that had the focus before: ControlBehind names it, GiveFocusBack returns the focus to it.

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

    // The control of this window that had the keyboard focus before the bar took it; nullptr when
    // there is none (any more).
    QWidget* ControlBehind() const;
    // When the bar has the keyboard focus, ends its keyboard navigation and gives the focus back
    // to ControlBehind.
    void GiveFocusBack();

private:
    QPointer<MenuBar> model_;
    MenuView root_;
    QPointer<QWidget> controlBehind_;
};

} // namespace framework
