#pragma once
// One item of the menu model: a command, a separator (caption "-") or a menu (an item with
// children). Items are found by Name; handlers are bound to names (see MenuLayer.h). The model
// holds no Qt widget: MenuBarView shows it in a window's QMenuBar.

#include <QKeySequence>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class MenuBar;

// What a menu shows in front of an item's caption.
enum class MenuMark {
    None,
    Check,
    // The Window menu's sign of a minimised window.
    Diamond,
};

class MenuItem : public std::enable_shared_from_this<MenuItem> {
public:
    explicit MenuItem(std::string name = {}, std::string text = {});
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name);
    // The caption; "&" marks the next letter as the access key and is not shown.
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    bool IsSeparator() const { return text_ == "-"; }
    // On: enabled in every enabling pass in which a handler for it is reachable. Off: enabled
    // only when an enabling event enables it.
    bool AutoEnabled() const { return autoEnabled_; }
    void SetAutoEnabled(bool on);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // "Cmd", "Shift", "Option" and "Control" and the key, joined by "+": "Cmd+Shift+O".
    const std::string& Shortcut() const { return shortcut_; }
    void SetShortcut(std::string shortcut);
    // The shortcut as Qt sees it (Cmd is Ctrl, Option is Alt, Control is Meta); empty for none.
    QKeySequence KeySequence() const { return keys_; }
    // The check mark; setting it off takes away any mark.
    bool Checked() const { return mark_ == MenuMark::Check; }
    void SetChecked(bool checked) { SetMark(checked ? MenuMark::Check : MenuMark::None); }
    MenuMark Mark() const { return mark_; }
    void SetMark(MenuMark mark);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    void Enable() { SetEnabled(true); }

    std::size_t Count() const { return children_.size(); }
    MenuItem* Item(std::size_t index) const;
    bool IsMenu() const { return !children_.empty(); }
    void Append(std::shared_ptr<MenuItem> child);
    void Insert(std::size_t index, std::shared_ptr<MenuItem> child);
    void Remove(const MenuItem* child);
    void RemoveAll();
    MenuItem* Parent() const { return parent_; }
    // This item or the first item below it, depth first, with the name; nullptr when none.
    MenuItem* Find(std::string_view name);
    const std::vector<std::shared_ptr<MenuItem>>& Children() const { return children_; }

    // The bar this item belongs to, nullptr while it is not in one.
    virtual MenuBar* Bar();

    // An item class that carries its own command answers true here and acts in Event_Action.
    virtual bool HasOwnAction() const { return false; }
    virtual bool Event_Action() { return false; }
    // The item's own enabling event, raised in every enabling pass after the automatic rule.
    virtual void Event_EnableMenu() {}

protected:
    // Tells the bar that the item's look changed (structure: children were added or removed).
    void Changed(bool structure = false);

private:
    std::string name_;
    std::string text_;
    std::string shortcut_;
    QKeySequence keys_;
    bool autoEnabled_ = true;
    bool visible_ = true;
    MenuMark mark_ = MenuMark::None;
    bool enabled_ = true;
    MenuItem* parent_ = nullptr;
    std::vector<std::shared_ptr<MenuItem>> children_;
};

// The caption that shows text as it stands: every "&" doubled, so that none marks an access key.
std::string LiteralCaption(std::string_view text);

// Builds one item with the usual properties set.
std::shared_ptr<MenuItem> MakeMenuItem(std::string name, std::string text,
                                       std::string shortcut = {}, bool autoEnabled = true);

} // namespace framework
