#include "framework/ui/MenuBarView.h"

#include "framework/ui/MenuBar.h"

#include <QMenu>

namespace framework {

MenuBarView::MenuBarView(MenuBar& model, QWidget* window)
    : QMenuBar(window), model_(&model), root_(this, window) {
    setNativeMenuBar(false);
    connect(&model, &MenuBar::changed, this, [this] { Sync(); });
    Sync();
}

void MenuBarView::Sync() {
    if (model_) {
        root_.Sync(*model_);
    }
}

QMenu* MenuBarView::MenuFor(std::string_view name) const {
    MenuItem* const item = model_ ? model_->Find(name) : nullptr;
    if (item == nullptr || item == model_.data()) {
        return nullptr;
    }
    // The names from the top-level menu down to the item.
    std::vector<std::string_view> path;
    for (const MenuItem* i = item; i != nullptr && i != model_.data(); i = i->Parent()) {
        path.insert(path.begin(), i->Name());
    }
    const MenuView* view = &root_;
    for (std::size_t i = 0; i + 1 < path.size() && view != nullptr; ++i) {
        view = view->ViewFor(path[i]);
    }
    return view != nullptr ? view->SubmenuFor(path.back()) : nullptr;
}

} // namespace framework
