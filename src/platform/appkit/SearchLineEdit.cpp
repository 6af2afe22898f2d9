/*
 * Turns what the user does in a line edit into calls on a single listener, and draws the two
 * buttons and the recents menu around it. Signals, keys and focus changes go through Tell, which
 * does nothing without a listener. Commands go through Offer first, and the widget's own default
 * runs only when Offer answers false. The listener may run code that deletes the widget, so the
 * key handlers hold a QPointer and check it before they touch the widget again. The recents are
 * asked for each time the menu opens; no list is kept here.
 */
#include "platform/appkit/SearchLineEdit.h"

#include "platform/appkit/RecentSearches.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace appkit::internal {

namespace {

// The side in logical pixels; the coordinates in DrawnIcon are laid out for this size.
constexpr int kIconSize = 16;

QIcon DrawnIcon(const QColor& color, bool clear) {
    // The pixmap has 32 by 32 device pixels at a ratio of 2, so the painter works in 16 by 16
    // logical units and the icon stays sharp on dense screens.
    QPixmap pixmap(kIconSize * 2, kIconSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (clear) {
        // A filled circle with a cross cut out of it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(2, 2, 12, 12));
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    } else {
        // A magnifier with the small arrow of a menu.
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        painter.drawLine(QPointF(9, 9), QPointF(12.5, 12.5));
        QPainterPath arrow;
        arrow.moveTo(11, 4);
        arrow.lineTo(15, 4);
        arrow.lineTo(13, 6.5);
        arrow.closeSubpath();
        painter.fillPath(arrow, color);
    }
    return QIcon(pixmap);
}

// A search as a menu entry: "&" is no mnemonic and a tab starts no shortcut column.
QString MenuText(const std::string& search) {
    QString text = QString::fromStdString(search);
    // "R&D" becomes "R&&D", which the menu shows as "R&D".
    text.replace(u'&', QStringLiteral("&&"));
    text.replace(u'\t', u' ');
    return text;
}

// Shift-Tab may arrive as Key_Backtab or as Key_Tab with Shift, and both mean backward. With Ctrl,
// Alt or Meta held the key is left to Qt. The value of forward counts only when the answer is
// true.
bool IsTab(const QKeyEvent& key, bool& forward) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    if (key.key() == Qt::Key_Backtab ||
        (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier))) {
        forward = false;
        return true;
    }
    forward = true;
    return key.key() == Qt::Key_Tab;
}

} // namespace

SearchLineEdit::SearchLineEdit(Events* events) : mEvents(events) {
    const QColor iconColor = palette().color(QPalette::PlaceholderText);
    mRecentsAction = addAction(DrawnIcon(iconColor, false), QLineEdit::LeadingPosition);
    mRecentsAction->setToolTip(
        QString::fromStdString(LocalizedRecentsMenuText(RecentsMenuText::RecentSearches)));
    mClearAction = addAction(DrawnIcon(iconColor, true), QLineEdit::TrailingPosition);
    mClearAction->setVisible(false);
    mRecentsAction->setObjectName(QStringLiteral("recentSearchesButton"));
    mClearAction->setObjectName(QStringLiteral("clearButton"));
    setFocusPolicy(Qt::StrongFocus);
    connect(mRecentsAction, &QAction::triggered, this, [this] { PopUpRecentsMenu(); });
    connect(mClearAction, &QAction::triggered, this,
            [this] { Tell([](Events& events) { events.ClearRequested(); }); });
    // textEdited is emitted for the user's edits only, while textChanged also follows setText. The
    // listener therefore hears only the user, but the clear button is right after either.
    connect(this, &QLineEdit::textEdited, this,
            [this] { Tell([](Events& events) { events.TextEdited(); }); });
    connect(this, &QLineEdit::textChanged, this, [this] { UpdateClearButton(); });
}

SearchLineEdit::~SearchLineEdit() {
    // The listener is dropped first, so nothing that happens during the teardown can reach the
    // field.
    mEvents = nullptr;
    WidgetGoing(this);
}

// The pointer is tested at the time of the call, because the field may have gone since the signals
// were connected.
template <class F> void SearchLineEdit::Tell(F&& call) {
    ReportingFailures([&] {
        if (mEvents != nullptr) {
            call(*mEvents);
        }
    });
}

// Stays false when there is no listener, so the widget then behaves as if the command had been
// declined.
bool SearchLineEdit::Offer(const char* selector) {
    bool handled = false;
    Tell([&](Events& events) { handled = events.Command(selector); });
    return handled;
}

void SearchLineEdit::UpdateClearButton() {
    mClearAction->setVisible(!text().isEmpty());
}

QMenu* SearchLineEdit::PopUpRecentsMenu() {
    // At most one menu exists at a time. A menu that closed deletes itself, which empties the
    // QPointer, and deleting null does nothing.
    delete mMenu.data();
    auto* const menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recentSearchesMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    std::vector<std::string> searches;
    Tell([&](Events& events) { searches = events.RecentSearches(); });
    const auto text = [](RecentsMenuText which) {
        return QString::fromStdString(LocalizedRecentsMenuText(which));
    };
    if (searches.empty()) {
        menu->addAction(text(RecentsMenuText::NoRecentSearches))->setEnabled(false);
    } else {
        menu->addAction(text(RecentsMenuText::RecentSearches))->setEnabled(false);
        for (const std::string& search : searches) {
            // The search is captured by copy because the menu outlives this function and its local
            // list. The handler passes on the original text, not the escaped form from MenuText.
            connect(menu->addAction(MenuText(search)), &QAction::triggered, this, [this, search] {
                Tell([&](Events& events) { events.RecentSearchPicked(search); });
            });
        }
        menu->addSeparator();
        connect(menu->addAction(text(RecentsMenuText::ClearSearches)), &QAction::triggered, this,
                [this] { Tell([](Events& events) { events.RecentSearchesCleared(); }); });
    }
    mMenu = menu;
    // popup() returns at once, unlike exec(), so the caller gets a menu that is still open. The
    // point is the field's lower left corner.
    menu->popup(mapToGlobal(QPoint(0, height())));
    return menu;
}

bool SearchLineEdit::event(QEvent* event) {
    // Tab and Shift-Tab reach the field before Qt's own focus chain sees them.
    bool forward = true;
    // The type is tested before the cast, since only a key press is a QKeyEvent here. The event
    // counts as handled whatever the delegate answers, because TabPressed moves the focus itself.
    if (event->type() == QEvent::KeyPress && IsTab(*static_cast<QKeyEvent*>(event), forward)) {
        TabPressed(forward);
        return true;
    }
    return QLineEdit::event(event);
}

void SearchLineEdit::TabPressed(bool forward) {
    const QPointer<SearchLineEdit> alive(this);
    const bool handled = Offer(forward ? "insertTab:" : "insertBacktab:");
    // alive is tested first, as the delegate may have deleted the widget while handling the
    // command.
    if (alive && !handled && window()->focusWidget() == this) {
        focusNextPrevChild(forward);
    }
}

void SearchLineEdit::keyPressEvent(QKeyEvent* event) {
    const QPointer<SearchLineEdit> alive(this);
    // Arrows on the keypad carry KeypadModifier and still count as plain; Shift+Up does not and
    // goes straight to QLineEdit.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!Offer("insertNewline:") && alive) {
            Tell([](Events& events) { events.ReturnPressed(); });
        }
        return;
    case Qt::Key_Escape:
        if (Offer("cancelOperation:")) {
            return;
        }
        // With "abc" in the field the first Escape clears it, and a second one finds it empty and
        // passes to the window.
        if (alive && !text().isEmpty()) {
            Tell([](Events& events) { events.ClearRequested(); });
            return;
        }
        event->ignore(); // an empty field lets the window have Escape
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only Alt alone opens the menu; a further modifier makes the comparison fail.
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
            PopUpRecentsMenu();
            return;
        }
        if (plain && Offer(event->key() == Qt::Key_Up ? "moveUp:" : "moveDown:")) {
            return;
        }
        break;
    default:
        break;
    }
    // Reached by ordinary keys and by arrows that the delegate declined. Offering the arrow may
    // have deleted the widget, hence the test.
    if (alive) {
        QLineEdit::keyPressEvent(event);
    }
}

void SearchLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu that pops up, or another program's window, leaves the editing where it is.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        Tell([](Events& events) { events.FocusLeft(); });
    }
}

} // namespace appkit::internal
