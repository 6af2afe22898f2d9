/*
 * Decides which menu items are enabled and carries chosen commands and shortcuts to the handler
 * that takes them. Menu views call Refresh before a menu opens and Choose when an action is
 * triggered; keys come in through eventFilter and HandleShortcut. These paths build a MenuContext,
 * a snapshot of window, focused control and modal state, which RunEnablingPass and Dispatch then
 * follow outwards from the control. Handlers and enablers may rebuild menus, rebind names or
 * destroy widgets, so functions are copied before they are called, and items are held or looked up
 * again.
 */
#include "framework/ui/MenuLayer.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuBarView.h"
#include "framework/ui/TextEditCommands.h"
#include "framework/ui/WindowRegistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace framework {

namespace {

// The widgets from the focused control outwards, the window itself excluded.
std::vector<QWidget*> ControlChain(const MenuContext& context) {
    std::vector<QWidget*> chain;
    for (QWidget* w = context.focus; w != nullptr && w != context.window; w = w->parentWidget()) {
        chain.push_back(w);
        // Another top-level window met on the way is still included but ends the chain, so the
        // walk does not cross into the window that owns it.
        if (w->isWindow()) {
            break;
        }
    }
    return chain;
}

template <class Fn> void ForEachItem(MenuItem& item, const Fn& fn) {
    // Copies the child list: an enabling event may add or remove children.
    const std::vector<std::shared_ptr<MenuItem>> children = item.Children();
    // The child's own list is read only after fn has run on it, so items that fn adds below the
    // child are visited too.
    for (const auto& child : children) {
        fn(*child);
        ForEachItem(*child, fn);
    }
}

QKeySequence KeysOf(const QKeyEvent& event) {
    const int key = event.key();
    // A modifier pressed alone is no shortcut yet; the empty result makes eventFilter let it pass.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr) {
        return {};
    }
    // Keys on the number pad carry an extra flag that no menu shortcut has. Without it, Ctrl with
    // the pad's 5 matches the same item as Ctrl with the 5 of the main row.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

} // namespace

MenuLayer& MenuLayer::Instance() {
    // Never deleted, so the tables captured by reference in BindingsOf stay valid for as long as
    // the program runs.
    static MenuLayer* const layer = new MenuLayer;
    return *layer;
}

void MenuLayer::Install(MenuBar* bar) {
    bar_ = bar;
    // The filter is added once, however often the bar is replaced. If no application object exists
    // yet, it waits for a later Install call.
    if (!filterInstalled_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        filterInstalled_ = true;
    }
}

MenuLayer::Bindings& MenuLayer::BindingsOf(std::map<const QObject*, Bindings>& table,
                                           QObject* owner) {
    const auto it = table.find(owner);
    if (it != table.end()) {
        return it->second;
    }
    // Connected once per owner, when its entry is first made. Erasing the entry matters because
    // the table is keyed by address: a new widget at the same address would otherwise inherit the
    // handlers of the dead one.
    connect(owner, &QObject::destroyed, this, [&table, owner] { table.erase(owner); });
    return table[owner];
}

// Binding a name again on the same control replaces the earlier handler.
void MenuLayer::BindControl(QWidget* control, std::string itemName, Handler handler) {
    BindingsOf(controls_, control).handlers[std::move(itemName)] = std::move(handler);
}

void MenuLayer::BindControlEnabler(QWidget* control, Enabler enabler) {
    BindingsOf(controls_, control).enabler = std::move(enabler);
}

void MenuLayer::BindWindow(QWidget* window, std::string itemName, Handler handler) {
    BindingsOf(windows_, window).handlers[std::move(itemName)] = std::move(handler);
}

void MenuLayer::BindWindowEnabler(QWidget* window, Enabler enabler) {
    BindingsOf(windows_, window).enabler = std::move(enabler);
}

void MenuLayer::BindApplication(std::string itemName, Handler handler) {
    application_.handlers[std::move(itemName)] = std::move(handler);
}

void MenuLayer::SetApplicationEnabler(Enabler enabler) {
    application_.enabler = std::move(enabler);
}

void MenuLayer::ClearApplicationBindings() {
    application_ = Bindings{};
}

const MenuLayer::Handler* MenuLayer::Lookup(const std::map<const QObject*, Bindings>& table,
                                            const QObject* owner, std::string_view name) {
    const auto it = table.find(owner);
    if (it == table.end()) {
        return nullptr;
    }
    const auto h = it->second.handlers.find(name);
    // The result points into the table and is good only until that binding changes, so callers
    // copy the handler before running it. A bound but empty function counts as no binding.
    return h != it->second.handlers.end() && h->second ? &h->second : nullptr;
}

MenuContext MenuLayer::ContextFor(QWidget* window) const {
    MenuContext context;
    // Without a window the context stays empty and not modal, which leaves only items' own actions
    // and the application's handlers in reach.
    if (window == nullptr) {
        return context;
    }
    context.window = window;
    QWidget* const focus = QApplication::focusWidget();
    // If the focus lies in another window, or nowhere, the control that this window would focus
    // when activated is used instead.
    context.focus = focus != nullptr && focus->window() == window ? focus : window->focusWidget();
    // A menu bar under keyboard navigation holds the focus for the control behind it.
    if (const auto* bar = qobject_cast<const MenuBarView*>(context.focus)) {
        if (QWidget* const control = bar->ControlBehind()) {
            context.focus = control;
        }
    }
    context.modal = WindowRegistry::Instance().Kind(window) == WindowKind::Modal;
    return context;
}

MenuContext MenuLayer::CurrentContext() const {
    const WindowRegistry& registry = WindowRegistry::Instance();
    QWidget* const active = QApplication::activeWindow();
    return ContextFor(registry.Contains(active) ? active : registry.FrontVisibleWindow());
}

bool MenuLayer::ChainReaches(const MenuItem& item, const MenuContext& context) const {
    for (QWidget* w : ControlChain(context)) {
        if (Lookup(controls_, w, item.Name()) != nullptr || TextWidgetHandles(w, item.Name())) {
            return true;
        }
    }
    return false;
}

// Looks in the places Dispatch would try, without running anything. A reachable handler can still
// answer false later, so an enabled item may end up doing nothing.
bool MenuLayer::IsReachable(const MenuItem& item, const MenuContext& context) const {
    // A menu runs no command itself and counts as reachable so that it can be opened.
    if (item.IsMenu()) {
        return true;
    }
    if (item.IsSeparator() || item.Name().empty()) {
        return !context.modal && item.HasOwnAction();
    }
    if (ChainReaches(item, context)) {
        return true;
    }
    if (context.window != nullptr && Lookup(windows_, context.window, item.Name()) != nullptr) {
        return true;
    }
    if (context.modal) {
        return false;
    }
    return item.HasOwnAction() || application_.handlers.count(item.Name()) != 0;
}

void MenuLayer::RunChainEnablers(const MenuContext& context) {
    for (QWidget* w : ControlChain(context)) {
        const auto it = controls_.find(w);
        // A control's own enabler replaces the built-in enabling for text widgets; the two are not
        // combined. Parents run after the control and can therefore override what it set.
        if (it != controls_.end() && it->second.enabler) {
            const Enabler enabler = it->second.enabler;
            enabler();
        } else if (bar_ != nullptr) {
            EnableTextWidgetItems(w, *bar_);
        }
    }
}

void MenuLayer::RunEnablingPass(const MenuContext& context) {
    if (bar_ == nullptr) {
        return;
    }
    MenuBar& bar = *bar_;
    // Lives until the function returns, so the state changes made by every enabler below fall
    // within this one update.
    const MenuBarUpdate batch(bar);
    ForEachItem(bar, [&](MenuItem& item) {
        if (!item.IsSeparator()) {
            // Each pass starts afresh: an item with AutoEnabled off that an enabler switched on
            // last time is disabled here, until an enabler switches it on again.
            item.SetEnabled(item.AutoEnabled() && IsReachable(item, context));
        }
    });
    // A second walk, so that an item's own event sees the automatic state of all the other items
    // already set.
    ForEachItem(bar, [](MenuItem& item) { item.Event_EnableMenu(); });
    RunChainEnablers(context);
    if (context.window != nullptr) {
        const auto it = windows_.find(context.window);
        if (it != windows_.end() && it->second.enabler) {
            const Enabler enabler = it->second.enabler;
            enabler();
        }
    }
    if (application_.enabler) {
        // Copied because the enabler may replace or clear the application's bindings, which would
        // destroy the function while it runs.
        const Enabler enabler = application_.enabler;
        enabler();
    }
}

bool MenuLayer::ChainDispatches(const MenuItem& item, const MenuContext& context) {
    for (QWidget* w : ControlChain(context)) {
        if (const Handler* handler = Lookup(controls_, w, item.Name())) {
            // A copy: the handler may rebind or destroy its control.
            const Handler run = *handler;
            if (run()) {
                return true;
            }
        }
        // Also tried when the control's bound handler answered false. A text field can thus
        // intercept a command in some cases and leave the rest to its built-in behaviour, before
        // the parent widget is asked.
        if (RunTextWidgetCommand(w, item.Name())) {
            return true;
        }
    }
    return false;
}

// Offers the command to one handler after another until one answers true. For a named item whose
// own action answers false, the order goes on with the focused control, its parents, the window
// and the application.
bool MenuLayer::Dispatch(MenuItem& item, const MenuContext& context) {
    if (item.IsSeparator() || item.IsMenu()) {
        return false;
    }
    if (!context.modal && item.HasOwnAction() && item.Event_Action()) {
        return true;
    }
    // An unnamed item has no key for the handler tables, so its own action was its only chance.
    if (item.Name().empty()) {
        return false;
    }
    if (ChainDispatches(item, context)) {
        return true;
    }
    if (context.window != nullptr) {
        if (const Handler* handler = Lookup(windows_, context.window, item.Name())) {
            const Handler run = *handler;
            if (run()) {
                return true;
            }
        }
    }
    if (context.modal) {
        return false;
    }
    const auto it = application_.handlers.find(item.Name());
    if (it != application_.handlers.end() && it->second) {
        const Handler run = it->second;
        // Nobody comes after the application, so its answer is the final result.
        return run();
    }
    return false;
}

void MenuLayer::Refresh(QWidget* window) noexcept {
    // Being noexcept, the function would end the program if an exception got out; Guard stands
    // between the enablers and Qt's signal code.
    Guard([&] { RunEnablingPass(window != nullptr ? ContextFor(window) : CurrentContext()); });
}

bool MenuLayer::Choose(MenuItem& item, QWidget* window) noexcept {
    // Holds the item while its command runs, as the command may remove it from the menu. Locking
    // weak_from_this merely gives an empty pointer for an item that no shared_ptr owns, where
    // shared_from_this would throw.
    const std::shared_ptr<MenuItem> keep = item.weak_from_this().lock();
    return GuardOr(false, [&] {
        return Dispatch(item, window != nullptr ? ContextFor(window) : CurrentContext());
    });
}

bool MenuLayer::Perform(std::string_view itemName) noexcept {
    return GuardOr(false, [&] {
        const MenuContext context = CurrentContext();
        // Enabled may be stale from an earlier pass, so it is worked out anew before it is tested.
        // The item is looked up only afterwards, because enablers can rebuild the menu.
        RunEnablingPass(context);
        MenuItem* const item = FindMenuItem(itemName);
        if (item == nullptr || !item->Enabled()) {
            return false;
        }
        // The command may rebuild the menu that holds its item.
        const std::shared_ptr<MenuItem> keep = item->weak_from_this().lock();
        return Dispatch(*item, context);
    });
}

bool MenuLayer::HandleShortcut(const QKeySequence& keys, QWidget* window) noexcept {
    // Only a key that belongs to no item, or a window that is not registered, is handed back to
    // Qt. Once past this test the key counts as consumed, even if the item turns out disabled, its
    // handler answers false or an exception is caught.
    if (bar_ == nullptr || bar_->FindByShortcut(keys) == nullptr ||
        !WindowRegistry::Instance().Contains(window)) {
        return false;
    }
    Guard([&] {
        // A shortcut typed while the menu bar is being navigated ends that navigation: the
        // command and the keys after it belong to the control behind the bar.
        if (auto* bar = qobject_cast<MenuBarView*>(QApplication::focusWidget());
            bar != nullptr && bar->window() == window) {
            // Done before the context is built, so that the enabling pass and the command both see
            // the focus where it belongs.
            bar->GiveFocusBack();
        }
        const MenuContext context = ContextFor(window);
        RunEnablingPass(context);
        // Looked up again: the enabling pass may have rebuilt parts of the menu.
        MenuItem* const item = bar_ != nullptr ? bar_->FindByShortcut(keys) : nullptr;
        if (item != nullptr && item->Enabled()) {
            const std::shared_ptr<MenuItem> keep = item->weak_from_this().lock();
            Dispatch(*item, context);
        }
    });
    return true;
}

bool MenuLayer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter sits on the application and sees events for objects of many kinds; the cast to
    // QWidget below needs a widget.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || bar_ == nullptr ||
        !watched->isWidgetType()) {
        return false;
    }
    auto* const key = static_cast<QKeyEvent*>(event);
    const QKeySequence keys = KeysOf(*key);
    if (keys.isEmpty() || bar_->FindByShortcut(keys) == nullptr) {
        return false;
    }
    QWidget* const window = static_cast<QWidget*>(watched)->window();
    if (!WindowRegistry::Instance().Contains(window)) {
        return false;
    }
    // One key stroke passes here twice. For an item with Cmd+C, Ctrl+C first arrives as
    // ShortcutOverride and is only claimed; the KeyPress that follows runs the command.
    if (type == QEvent::ShortcutOverride) {
        // Claims the key so that it arrives here as a key press instead of firing some widget's
        // own shortcut.
        event->accept();
        return true;
    }
    event->accept();
    return HandleShortcut(keys, window);
}

MenuItem* FindMenuItem(std::string_view name) {
    MenuBar* const bar = MenuLayer::Instance().Bar();
    return bar != nullptr ? bar->Find(name) : nullptr;
}

} // namespace framework
