#include "framework/ui/MenuView.h"

#include "framework/ui/MenuLayer.h"

#include <QAction>
#include <QApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>

namespace framework {

namespace {

// Some commands do something else while Alt is held when they are chosen (Open Globals opens the
// host-wide domain, Paste spreads a dictionary into an array): Alt pressed while a menu is open
// must not close it, as Qt's menus do by default on Linux.
class MenuPopup : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Alt) {
            event->accept();
            return;
        }
        QMenu::keyPressEvent(event);
    }
};

// A filled diamond in the colour of the item's caption, shown where a check mark would be.
class DiamondIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette("QMenu");
        QColor color = palette.color(QPalette::Active, QPalette::Text);
        if (mode == QIcon::Disabled) {
            color = palette.color(QPalette::Disabled, QPalette::Text);
        } else if (mode == QIcon::Active || mode == QIcon::Selected) {
            // The menu draws the item under the pointer in these modes, on the highlight.
            color = palette.color(QPalette::Active, QPalette::HighlightedText);
        }
        const QPointF centre = QRectF(rect).center();
        const qreal half = std::min(rect.width(), rect.height()) * 0.3;
        const QPolygonF diamond({centre + QPointF(0, -half), centre + QPointF(half, 0),
                                 centre + QPointF(0, half), centre + QPointF(-half, 0)});
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPolygon(diamond);
        painter->restore();
    }
    // The base class paints on a pixmap that it leaves unfilled.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }
    QIconEngine* clone() const override { return new DiamondIconEngine; }
};

// The icon takes over its engine.
QIcon DiamondIcon() {
    return QIcon(new DiamondIconEngine);
}

} // namespace

struct MenuView::Entry {
    std::weak_ptr<MenuItem> item;
    const MenuItem* raw = nullptr;
    bool menu = false;
    bool separator = false;
    QPointer<QAction> action;
    QPointer<QMenu> submenu;
    std::unique_ptr<MenuView> view;

    bool Matches(const MenuItem& other) const {
        const std::shared_ptr<MenuItem> live = item.lock();
        return live.get() == &other && menu == other.IsMenu() && separator == other.IsSeparator();
    }
    // The action may be the one whose command is running right now (a command that opens a
    // window causes an enabling pass, which may rebuild this menu), so it goes when the event
    // loop next gets control, never in the middle of its own signal.
    ~Entry() {
        view.reset();
        if (submenu) {
            submenu->deleteLater();
        } else if (action) {
            action->deleteLater();
        }
    }
};

MenuView::MenuView(QWidget* container, QWidget* owner) : container_(container), owner_(owner) {}

MenuView::~MenuView() = default;

std::unique_ptr<MenuView::Entry> MenuView::MakeEntry(const std::shared_ptr<MenuItem>& item) {
    auto entry = std::make_unique<Entry>();
    entry->item = item;
    entry->raw = item.get();
    entry->menu = item->IsMenu();
    entry->separator = item->IsSeparator();
    const std::weak_ptr<MenuItem> weak = item;
    QWidget* const owner = owner_.data();
    if (entry->menu) {
        entry->submenu = new MenuPopup(container_.data());
        entry->action = entry->submenu->menuAction();
        entry->view = std::make_unique<MenuView>(entry->submenu.data(), owner);
        QObject::connect(entry->submenu.data(), &QMenu::aboutToShow, entry->submenu.data(),
                         [owner] { MenuLayer::Instance().Refresh(owner); });
    } else {
        entry->action = new QAction(container_.data());
        entry->action->setSeparator(entry->separator);
        QObject::connect(entry->action.data(), &QAction::triggered, entry->action.data(),
                         [weak, owner] {
                             if (const std::shared_ptr<MenuItem> live = weak.lock()) {
                                 MenuLayer::Instance().Choose(*live, owner);
                             }
                         });
    }
    return entry;
}

bool MenuView::SameShape(const MenuItem& parent) const {
    const auto& children = parent.Children();
    if (children.size() != entries_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!entries_[i]->Matches(*children[i])) {
            return false;
        }
    }
    return true;
}

void MenuView::Rebuild(const MenuItem& parent) {
    std::vector<std::unique_ptr<Entry>> old = std::move(entries_);
    entries_.clear();
    for (const auto& e : old) {
        if (e->action) {
            container_->removeAction(e->action.data());
        }
    }
    for (const auto& child : parent.Children()) {
        std::unique_ptr<Entry> reused;
        for (auto& e : old) {
            if (e && e->Matches(*child)) {
                reused = std::move(e);
                break;
            }
        }
        entries_.push_back(reused ? std::move(reused) : MakeEntry(child));
        container_->addAction(entries_.back()->action.data());
    }
}

void MenuView::Update(Entry& entry, const MenuItem& item) {
    QAction* const action = entry.action.data();
    if (action == nullptr) {
        return;
    }
    action->setVisible(item.Visible());
    if (entry.separator) {
        return;
    }
    QString text = QString::fromStdString(item.Text());
    if (!item.KeySequence().isEmpty() && qobject_cast<QMenuBar*>(container_.data()) == nullptr) {
        // Shown beside the caption only; the menu layer handles the key itself.
        text += QLatin1Char('\t') + item.KeySequence().toString(QKeySequence::NativeText);
    }
    action->setText(text);
    action->setEnabled(item.Enabled());
    action->setCheckable(item.Checked());
    action->setChecked(item.Checked());
    const bool diamond = item.Mark() == MenuMark::Diamond;
    if (diamond == action->icon().isNull()) {
        action->setIcon(diamond ? DiamondIcon() : QIcon());
    }
    if (entry.submenu) {
        entry.submenu->setTitle(QString::fromStdString(item.Text()));
        entry.view->Sync(item);
    }
}

void MenuView::Sync(const MenuItem& parent) {
    if (!container_) {
        return;
    }
    if (!SameShape(parent)) {
        Rebuild(parent);
    }
    const auto& children = parent.Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        Update(*entries_[i], *children[i]);
    }
}

const MenuView::Entry* MenuView::EntryFor(std::string_view name) const {
    for (const auto& e : entries_) {
        const std::shared_ptr<MenuItem> live = e->item.lock();
        if (live && live->Name() == name) {
            return e.get();
        }
    }
    return nullptr;
}

QMenu* MenuView::SubmenuFor(std::string_view name) const {
    const Entry* const e = EntryFor(name);
    return e != nullptr ? e->submenu.data() : nullptr;
}

QAction* MenuView::ActionFor(std::string_view name) const {
    const Entry* const e = EntryFor(name);
    return e != nullptr ? e->action.data() : nullptr;
}

const MenuView* MenuView::ViewFor(std::string_view name) const {
    const Entry* const e = EntryFor(name);
    return e != nullptr ? e->view.get() : nullptr;
}

} // namespace framework
