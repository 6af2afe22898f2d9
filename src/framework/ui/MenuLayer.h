#pragma once
// The menu layer: one installed MenuBar model, menu handlers bound by item name, the enabling
// pass, command dispatch and keyboard shortcuts for every registered window.
//
// Usage
// - A control binds its handlers when it is created; they go away with the control:
//       auto& menus = framework::MenuLayer::Instance();
//       menus.BindControl(canvas, "EditCopy", [canvas] { return canvas->Copy(); });
//       menus.BindControlEnabler(canvas, [canvas] {
//           if (canvas->HasSelection()) framework::FindMenuItem("EditCopy")->Enable();
//       });
//   A handler answers true when it handled the command; false passes it on.
// - A window registers with the window registry (DocumentWindow does it for document windows)
//   and binds its own handlers with BindWindow / BindWindowEnabler.
// - A modal dialog registers as WindowKind::Modal (WindowRegistry::Instance().Add(this,
//   WindowKind::Modal)); then the shortcuts of the menu bar (Cut, Copy, Paste, Select All, ...)
//   reach its focused control while exec() runs, with the enabling pass before each one.
//   Application handlers are not offered while a modal dialog is in front.
// - The application binds with BindApplication (Application::AddMenuHandler does it).
//
// Dispatch: the control that has the keyboard focus (then its parent widgets up to the window),
// then the front window, then the application. An item class with its own command
// (MenuItem::HasOwnAction) runs first. Qt's text fields (QLineEdit, QTextEdit, QPlainTextEdit)
// handle the Edit items by themselves.
//
// Enabling pass (before a menu opens and before a shortcut runs): every item with AutoEnabled off
// is disabled; every item with AutoEnabled on is enabled exactly when a handler is reachable;
// then the items' own enabling events run, then the focused control's enabling handlers (the
// control first, then its parents), the front window's, and last the application's
// Event_EnableMenuItems. Enable() or SetEnabled(false) in those handlers decides the final state.

#include "framework/ui/MenuBar.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class QWidget;

namespace framework {

struct MenuContext {
    QWidget* window = nullptr;
    QWidget* focus = nullptr;
    bool modal = false;
};

class MenuLayer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;
    using Enabler = std::function<void()>;

    static MenuLayer& Instance();

    // The bar that menus, shortcuts and FindMenuItem use (not owned); nullptr removes it.
    void Install(MenuBar* bar);
    MenuBar* Bar() const { return bar_; }

    void BindControl(QWidget* control, std::string itemName, Handler handler);
    void BindControlEnabler(QWidget* control, Enabler enabler);
    void BindWindow(QWidget* window, std::string itemName, Handler handler);
    void BindWindowEnabler(QWidget* window, Enabler enabler);
    void BindApplication(std::string itemName, Handler handler);
    void SetApplicationEnabler(Enabler enabler);
    void ClearApplicationBindings();

    // The front window and its focused control: the active window when it is registered, else
    // the frontmost visible registered window.
    MenuContext CurrentContext() const;
    MenuContext ContextFor(QWidget* window) const;

    bool IsReachable(const MenuItem& item, const MenuContext& context) const;
    // These two let exceptions through; the guarded entry points below catch them.
    void RunEnablingPass(const MenuContext& context);
    bool Dispatch(MenuItem& item, const MenuContext& context);

    // Guarded entry points for Qt and for code that acts like the user.
    void Refresh(QWidget* window) noexcept;
    bool Choose(MenuItem& item, QWidget* window) noexcept;
    // Runs the enabling pass and, when the item is enabled, its command; answers whether a
    // handler ran.
    bool Perform(std::string_view itemName) noexcept;
    // True when keys belong to a menu item and were consumed for window.
    bool HandleShortcut(const QKeySequence& keys, QWidget* window) noexcept;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuLayer() = default;
    struct Bindings {
        std::map<std::string, Handler, std::less<>> handlers;
        Enabler enabler;
    };
    Bindings& BindingsOf(std::map<const QObject*, Bindings>& table, QObject* owner);
    static const Handler* Lookup(const std::map<const QObject*, Bindings>& table,
                                 const QObject* owner, std::string_view name);
    bool ChainReaches(const MenuItem& item, const MenuContext& context) const;
    bool ChainDispatches(const MenuItem& item, const MenuContext& context);
    void RunChainEnablers(const MenuContext& context);

    QPointer<MenuBar> bar_;
    bool filterInstalled_ = false;
    std::map<const QObject*, Bindings> controls_;
    std::map<const QObject*, Bindings> windows_;
    Bindings application_;
};

// The item with this name in the installed bar; nullptr when there is none.
MenuItem* FindMenuItem(std::string_view name);

} // namespace framework
