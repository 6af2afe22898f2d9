#pragma once
// The root of the menu model: its children are the top-level menus. Windows show it through
// MenuBarView; it tells them to refresh through the changed signal, once per batch of changes.

#include "framework/ui/MenuItem.h"

#include <QObject>

namespace framework {

class MenuBar : public QObject, public MenuItem {
    Q_OBJECT
public:
    MenuBar();
    ~MenuBar() override;

    MenuBar* Bar() override { return this; }

    // The visible, enabled-or-not command whose shortcut is keys; nullptr when none.
    MenuItem* FindByShortcut(const QKeySequence& keys);

    // Changes made between Begin and End reach the views as one signal.
    void BeginUpdate() { ++updateDepth_; }
    void EndUpdate();
    void NoteChange(bool structure);

signals:
    void changed(bool structure);

private:
    int updateDepth_ = 0;
    bool pending_ = false;
    bool pendingStructure_ = false;
};

// Brackets a batch of changes.
class MenuBarUpdate {
public:
    explicit MenuBarUpdate(MenuBar& bar) : bar_(bar) { bar_.BeginUpdate(); }
    ~MenuBarUpdate() { bar_.EndUpdate(); }
    MenuBarUpdate(const MenuBarUpdate&) = delete;
    MenuBarUpdate& operator=(const MenuBarUpdate&) = delete;

private:
    MenuBar& bar_;
};

} // namespace framework
