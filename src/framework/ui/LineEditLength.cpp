/*
 * Stops an insertion before the line edit sees it when the result would be too long. An event
 * filter picks out the key presses, drops, middle clicks and context menus that can insert text,
 * works out how much each would add, and asks LineEditTakes. That function both decides and tells
 * the user, so it is to be asked once for each attempt.
 */
#include "framework/ui/LineEditLength.h"

#include "framework/ui/Services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace framework {

namespace {

qsizetype ClipboardLength(QClipboard::Mode mode) {
    return QApplication::clipboard()->text(mode).size();
}

class LengthGuard : public QObject {
public:
    // The line edit is the parent and deletes the guard with itself, so mLine needs no check for
    // null.
    explicit LengthGuard(QLineEdit& line) : QObject(&line), mLine(line) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: the line edit is no longer one while it is being destroyed.
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ContextMenu && type != QEvent::Drop &&
             type != QEvent::MouseButtonRelease) ||
            watched != &mLine || mLine.isReadOnly()) {
            return false;
        }
        switch (type) {
        case QEvent::KeyPress:
            // True from an event filter swallows the event, hence the negation: a key that is not
            // taken never reaches the line edit.
            return !TakesKey(*static_cast<QKeyEvent*>(event));
        case QEvent::ContextMenu:
            ShowContextMenu(*static_cast<QContextMenuEvent*>(event));
            return true;
        case QEvent::Drop: {
            auto* const drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasText() &&
                !LineEditTakes(mLine, drop->mimeData()->text().size())) {
                drop->ignore();
                return true;
            }
            return false;
        }
        default:
            // The middle button pastes the selection where the system keeps one.
            return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                   QApplication::clipboard()->supportsSelection() &&
                   !LineEditTakes(mLine, ClipboardLength(QClipboard::Selection));
        }
    }

private:
    bool TakesKey(const QKeyEvent& key) {
        // Paste is tested first because the key's own text says nothing of the clipboard's length.
        if (key.matches(QKeySequence::Paste)) {
            return LineEditTakes(mLine, ClipboardLength(QClipboard::Clipboard));
        }
        const QString text = key.text();
        // Keys that type nothing printable, such as Backspace and the arrows, pass unasked, so a
        // full field can still be edited.
        const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                           !(key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        return !typed || LineEditTakes(mLine, text.size());
    }
    // The line edit's own menu, whose Paste asks first.
    void ShowContextMenu(const QContextMenuEvent& event) {
        QMenu* const menu = mLine.createStandardContextMenu();
        QLineEdit* const line = &mLine;
        for (QAction* const action : menu->actions()) {
            // The one action that pastes is found by its connection, made in either form.
            if (QObject::disconnect(action, &QAction::triggered, line, &QLineEdit::paste) ||
                QObject::disconnect(action, SIGNAL(triggered()), line, SLOT(paste()))) {
                // The clipboard is measured when Paste is chosen, not when the menu opens, as it
                // may change in between.
                QObject::connect(action, &QAction::triggered, line, [line] {
                    if (LineEditTakes(*line, ClipboardLength(QClipboard::Clipboard))) {
                        line->paste();
                    }
                });
            }
        }
        // The caller owns a standard context menu, and popup() returns at once, so the menu has to
        // delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event.globalPos());
    }

    QLineEdit& mLine;
};

} // namespace

bool LineEditTakes(QLineEdit& line, qsizetype inserted) {
    // The selection is replaced, so its length is taken off first: with a limit of 10, a text of 8
    // and 3 selected, 5 more characters fit exactly and 6 are refused.
    const qsizetype length = line.text().size() - line.selectedText().size() + inserted;
    if (length <= line.maxLength()) {
        return true;
    }
    Services::Refuse(
        QStringLiteral("Not added: this field takes %1 characters at most").arg(line.maxLength()));
    return false;
}

void GuardLineEditLength(QLineEdit& line) {
    line.installEventFilter(new LengthGuard(line));
}

} // namespace framework
