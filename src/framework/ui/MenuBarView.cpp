/*
 * Mirrors the shared menu model in a window's menu bar and remembers which control lost the focus
 * to that bar. Each changed signal of the model runs Sync, which hands the model to root_, and the
 * nested views below it carry the update down to the submenus. The focus part runs separately: the
 * constructor's focusChanged handler records the control, and ControlBehind checks it again at
 * each call.
 */
#include "framework/ui/MenuBarView.h"

#include "framework/ui/MenuBar.h"

#include <QApplication>
#include <QMenu>

namespace framework {

MenuBarView::MenuBarView(MenuBar& model, QWidget* window)
    : QMenuBar(window), model_(&model), root_(this, window) {
    setNativeMenuBar(false);
    connect(&model, &MenuBar::changed, this, [this] { Sync(); });
    // The control is noted at the moment the bar gains the focus, since Qt no longer reports it
    // afterwards. Focus coming from another window or from nowhere records nullptr, so an older
    // control is not kept by mistake.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == this) {
            controlBehind_ =
                old != nullptr && old != this && old->window() == this->window() ? old : nullptr;
        }
    });
    Sync();
}

QWidget* MenuBarView::ControlBehind() const {
    QWidget* const control = controlBehind_.data();
    // The control may have been hidden or moved to another window since it was noted; a deleted
    // one already reads as nullptr through the QPointer.
    return control != nullptr && control->window() == window() && control->isVisible() ? control
                                                                                       : nullptr;
}

void MenuBarView::GiveFocusBack() {
    if (!hasFocus()) {
        return;
    }
    if (QWidget* const control = ControlBehind()) {
        // The bar's focus-out ends its keyboard navigation.
        control->setFocus(Qt::MenuBarFocusReason);
    } else {
        clearFocus();
    }
}

void MenuBarView::Sync() {
    if (model_) {
        root_.Sync(*model_);
    }
}

QMenu* MenuBarView::MenuFor(std::string_view name) const {
    MenuItem* const item = model_ ? model_->Find(name) : nullptr;
    // Find starts at the bar itself, so a name equal to the bar's own yields the bar, which has no
    // QMenu.
    if (item == nullptr || item == model_.data()) {
        return nullptr;
    }
    // The names from the top-level menu down to the item.
    std::vector<std::string_view> path;
    for (const MenuItem* i = item; i != nullptr && i != model_.data(); i = i->Parent()) {
        path.insert(path.begin(), i->Name());
    }
    const MenuView* view = &root_;
    // Stops one short of the end: for the path File, Recent the loop steps only into File's view,
    // and SubmenuFor then looks up Recent there.
    for (std::size_t i = 0; i + 1 < path.size() && view != nullptr; ++i) {
        view = view->ViewFor(path[i]);
    }
    return view != nullptr ? view->SubmenuFor(path.back()) : nullptr;
}

} // namespace framework
