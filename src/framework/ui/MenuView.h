#pragma once
// Keeps the QActions of one Qt container (a QMenuBar or a QMenu) in step with the children of
// one model item. Submenus get a MenuView of their own. Actions and submenus are reused while
// their items stay, so a menu that is open survives a refresh.

#include "framework/ui/MenuItem.h"

#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace framework {

class MenuView {
public:
    // container shows the actions; owner is the window whose menu bar this is.
    MenuView(QWidget* container, QWidget* owner);
    ~MenuView();
    MenuView(const MenuView&) = delete;
    MenuView& operator=(const MenuView&) = delete;

    void Sync(const MenuItem& parent);
    // The submenu shown for the child item with this name; nullptr when none.
    QMenu* SubmenuFor(std::string_view name) const;
    QAction* ActionFor(std::string_view name) const;
    // The view of that submenu's own children; nullptr when none.
    const MenuView* ViewFor(std::string_view name) const;

private:
    struct Entry;
    const Entry* EntryFor(std::string_view name) const;
    std::unique_ptr<Entry> MakeEntry(const std::shared_ptr<MenuItem>& item);
    bool SameShape(const MenuItem& parent) const;
    void Rebuild(const MenuItem& parent);
    void Update(Entry& entry, const MenuItem& item);

    QPointer<QWidget> container_;
    QPointer<QWidget> owner_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

} // namespace framework
