#include "framework/ui/ListboxView.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/KeyText.h"
#include "framework/ui/LineEditLength.h"
#include "framework/ui/Listbox.h"
#include "framework/ui/Services.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace framework {

namespace {

// The keys the view keeps for itself when the list leaves them: moving the selection.
bool IsMovementKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// The length of UTF-8 text in UTF-16 units, as an editor counts it.
std::int64_t Utf16Length(std::string_view text) {
    std::int64_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// A check box in one colour, for a selected row: the style's own takes colours of the unselected
// list, which vanish on the selection.
void DrawCheckBox(QPainter& painter, const QRect& area, Qt::CheckState state, const QColor& color) {
    const int side = std::max(6, std::min(area.width(), area.height()) - 2);
    const QRectF box(area.x() + (area.width() - side) / 2.0 + 0.5,
                     area.y() + (area.height() - side) / 2.0 + 0.5, side - 1, side - 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1));
    painter.drawRect(box);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(
        QPen(color, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF inside = box.adjusted(side / 5.0, side / 5.0, -side / 5.0, -side / 5.0);
    if (state == Qt::Checked) {
        const QPointF tick[] = {
            {inside.left(), inside.top() + inside.height() * 0.55},
            {inside.left() + inside.width() * 0.4, inside.bottom()},
            {inside.right(), inside.top()},
        };
        painter.drawPolyline(tick, 3);
    } else if (state == Qt::PartiallyChecked) {
        painter.drawLine(QPointF(inside.left(), inside.center().y()),
                         QPointF(inside.right(), inside.center().y()));
    }
    painter.restore();
}

} // namespace

ListboxView::ListboxView(Listbox& list) : QTreeView(&list), mList(list) {
    setUniformRowHeights(true);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(SelectedClicked);
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setTabKeyNavigation(false);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
}

void ListboxView::ForceLayout() {
    executeDelayedItemsLayout();
}

void ListboxView::EditorCreated(QWidget* editor, const QModelIndex& index) {
    mEditor = editor;
    mEditIndex = index;
    mEditorCreated = true;
}

void ListboxView::CommitAndClose() {
    const QPointer<QWidget> editor = mEditor;
    if (editor == nullptr) {
        return;
    }
    commitData(editor);
    // The commit may have ended the edit itself, or opened another.
    if (editor != nullptr && editor == mEditor) {
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ListboxView::Abandon() {
    if (const QPointer<QWidget> editor = mEditor) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void ListboxView::DisposeEditor(QWidget* editor) {
    if (mCommitting) {
        mLetGoInCommit.emplace_back(editor);
    } else {
        editor->deleteLater();
    }
}

void ListboxView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* const sideways = horizontalScrollBar();
    const int before = sideways->value();
    const QRect cell = visualRect(index);
    // Enough of the cell to type in: all of it, or a part no narrower than a few characters.
    const int wanted = std::min(cell.width(), fontMetrics().averageCharWidth() * 12);
    const bool startInView =
        cell.isValid() && cell.left() >= 0 && viewport()->width() - cell.left() >= wanted;
    QTreeView::scrollTo(index, hint);
    if (startInView) {
        sideways->setValue(before);
    }
}

bool ListboxView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    mEditorCreated = false;
    const bool handled = QTreeView::edit(index, trigger, event);
    if (mEditorCreated) {
        mEditorCreated = false;
        mList.OnEditorOpened(index);
    }
    return handled;
}

void ListboxView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The editor of the cell that was current ends here, by the list, before Qt goes on: its
    // commit may change the rows, and the indexes Qt goes on with are asked for again after it.
    if (mEditor != nullptr && previous.isValid() && mEditIndex == previous) {
        const QPersistentModelIndex now(current);
        const QPersistentModelIndex before(previous);
        CommitAndClose();
        QTreeView::currentChanged(now, before);
        return;
    }
    QTreeView::currentChanged(current, previous);
}

void ListboxView::commitData(QWidget* editor) {
    // The open editor only, and once: a commit reached again from inside its own commit (a loss
    // of focus, the program ending the edit) commits nothing more.
    if (editor == nullptr || editor != mEditor || mCommitting) {
        return;
    }
    // The owner's handling of the commit may run anything; an event loop of a message box would
    // run timers and queued keys that end the edit in its middle. Its boxes wait until it has
    // returned, and the editor is asked for again afterwards, never assumed.
    const HeldMessages held;
    const QPointer<QWidget> committing(editor);
    QAbstractItemDelegate* const delegate = itemDelegate();
    // Its loss of focus meanwhile (a modal window taking it) is no end of the edit of its own.
    editor->removeEventFilter(delegate);
    {
        const QScopedValueRollback<bool> inCommit(mCommitting, true);
        delegate->setModelData(editor, model(), mEditIndex);
    }
    if (committing != nullptr && committing == mEditor) {
        committing->installEventFilter(delegate);
    }
    // Editors let go during the commit go on the next pass: whoever asked for the commit (Qt's
    // handling of a loss of focus, the view changing its current cell) may still hold them.
    for (const QPointer<QWidget>& letGo : std::exchange(mLetGoInCommit, {})) {
        if (letGo != nullptr) {
            letGo->deleteLater();
        }
    }
}

void ListboxView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Any other editor was let go already (its edit ended inside its own commit): the view knows
    // it no more, and it may be on its way out.
    if (editor == nullptr || editor != mEditor) {
        return;
    }
    const HeldMessages held;
    const std::int64_t row = mList.FlatRowOf(mEditIndex);
    const int column = mEditIndex.column();
    mEditor = nullptr;
    mEditIndex = QPersistentModelIndex();
    // The list's own hints: no moving on to another cell.
    QTreeView::closeEditor(editor, hint == QAbstractItemDelegate::RevertModelCache
                                       ? hint
                                       : QAbstractItemDelegate::NoHint);
    mList.OnEditorClosed(row, column);
}

bool ListboxView::event(QEvent* event) {
    // Tab reaches the list's key handling first instead of moving the focus at once.
    if (event->type() == QEvent::KeyPress) {
        auto* const key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            if (!key->isAccepted()) {
                const bool backward =
                    key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
                focusNextPrevChild(!backward);
                // Moved: an ignored key would go on to the parents, each moving the focus again.
                key->accept();
            }
            return true;
        }
    }
    return QTreeView::event(event);
}

void ListboxView::keyPressEvent(QKeyEvent* event) {
    mList.SyncView();
    const std::string key = KeyText(*event);
    if (!key.empty() && GuardOr(true, [&] { return mList.Event_KeyDown(key); })) {
        event->accept();
        return;
    }
    if (IsMovementKey(event->key())) {
        if (selectionModel()->selectedRows().isEmpty() &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            const int code = event->key();
            SelectFirstOrLast(code == Qt::Key_Up || code == Qt::Key_End ||
                              code == Qt::Key_PageDown);
        } else {
            QTreeView::keyPressEvent(event);
        }
        return;
    }
    event->ignore();
}

void ListboxView::SelectFirstOrLast(bool last) {
    // Not from the row Qt made current, unselected, when the view got the focus.
    QModelIndex target = model()->index(0, 0);
    if (last && target.isValid()) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        target = moveCursor(MoveEnd, Qt::NoModifier);
    }
    if (target.isValid()) {
        setCurrentIndex(target);
    }
}

bool ListboxView::CellClickConsumes(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) {
        return false;
    }
    const QPoint position = event.position().toPoint();
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) {
        return false;
    }
    const std::int64_t row = mList.FlatRowOf(index);
    const int column = index.column();
    const std::int64_t x = position.x() - columnViewportPosition(column);
    const std::int64_t y = position.y() - visualRect(index).top();
    return GuardOr(true, [&] { return mList.Event_CellClick(row, column, x, y); });
}

void ListboxView::mousePressEvent(QMouseEvent* event) {
    mList.SyncView();
    mPressConsumed = CellClickConsumes(*event);
    if (mPressConsumed) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ListboxView::mouseMoveEvent(QMouseEvent* event) {
    if (mPressConsumed) {
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void ListboxView::mouseReleaseEvent(QMouseEvent* event) {
    if (mPressConsumed) {
        mPressConsumed = false;
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void ListboxView::mouseDoubleClickEvent(QMouseEvent* event) {
    mList.SyncView();
    mPressConsumed = CellClickConsumes(*event);
    if (mPressConsumed) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        Guard([this] { mList.Event_DoubleClick(); });
    }
}

void ListboxView::paintEvent(QPaintEvent* event) {
    Guard([this] { mList.SyncView(); });
    QTreeView::paintEvent(event);
}

void ListboxView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    Guard([this] { mList.ApplyColumnWidths(); });
}

// The delegate.

ListboxDelegate::ListboxDelegate(Listbox& list, ListboxView& view)
    : QStyledItemDelegate(&view), mList(list), mView(view) {}

void ListboxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* const widget = opt.widget;
    QStyle* const style = widget != nullptr ? widget->style() : QApplication::style();
    const std::int64_t row = mList.FlatRowOf(index);
    const int column = index.column();

    // The list's own background (the selection), then the owner's painting over it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QColor textColor =
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    {
        Graphics g(*painter, opt.rect, opt.font, Graphics::FromQColor(textColor));
        GuardOr(false, [&] { return mList.Event_CellBackgroundPaint(g, row, column); });
    }

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const QFontMetrics metrics(opt.font);
    const int x = textRect.left() - opt.rect.left() + 1;
    const int y = textRect.top() - opt.rect.top() +
                  (textRect.height() + metrics.ascent() - metrics.descent()) / 2;
    bool handled = false;
    Color foreColor = Graphics::FromQColor(textColor);
    QFont font = opt.font;
    {
        Graphics g(*painter, opt.rect, opt.font, foreColor);
        handled = GuardOr(false, [&] { return mList.Event_CellTextPaint(g, row, column, x, y); });
        foreColor = g.ForeColor();
        font = g.Font();
    }

    // Check box and text in the colour the painting event left, with no second background.
    QStyleOptionViewItem textOpt = opt;
    textOpt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    textOpt.backgroundBrush = Qt::NoBrush;
    textOpt.features &= ~QStyleOptionViewItem::Alternate;
    if (handled) {
        textOpt.text.clear();
    }
    const QColor color = Graphics::ToQColor(foreColor);
    for (const QPalette::ColorGroup each :
         {QPalette::Normal, QPalette::Inactive, QPalette::Disabled}) {
        textOpt.palette.setColor(each, QPalette::Text, color);
    }
    textOpt.font = font;
    if (!selected || !textOpt.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) {
        style->drawControl(QStyle::CE_ItemViewItem, &textOpt, painter, widget);
        return;
    }
    // On a selected row the check box takes the text's colour too: the style draws everything
    // else, where its check box would be it draws nothing.
    const QRect checkArea =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &textOpt, widget);
    painter->save();
    painter->setClipRegion(QRegion(opt.rect).subtracted(checkArea), Qt::IntersectClip);
    style->drawControl(QStyle::CE_ItemViewItem, &textOpt, painter, widget);
    painter->restore();
    DrawCheckBox(*painter, checkArea, textOpt.checkState, color);
}

QSize ListboxDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    // Every row is one line high (the view takes all rows' height from the first row): a cell
    // shows the first line of its text only.
    initStyleOption(&opt, index);
    const QWidget* const widget = opt.widget;
    QStyle* const style = widget != nullptr ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
}

std::optional<QString> ListboxDelegate::EditText(const QModelIndex& index,
                                                 std::int64_t& length) const {
    length = 0;
    const auto text = GuardOr(std::optional<std::string>(), [&] {
        return std::optional<std::string>(
            mList.Event_CellEditText(mList.FlatRowOf(index), index.column()));
    });
    if (!text) {
        return std::nullopt;
    }
    length = Utf16Length(*text);
    if (length > Listbox::kLongestEditText) {
        return std::nullopt;
    }
    return QString::fromStdString(*text);
}

QWidget* ListboxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    // An editor that started from anything but the whole text would commit it in its place.
    std::int64_t length = 0;
    if (!EditText(index, length)) {
        if (length > Listbox::kLongestEditText) {
            Services::Refuse(QStringLiteral("Too long to edit here: %1 characters (%2 at most)")
                                 .arg(length)
                                 .arg(Listbox::kLongestEditText));
        }
        return nullptr;
    }
    auto* const editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setMaxLength(static_cast<int>(Listbox::kLongestEditText));
    GuardLineEditLength(*editor);
    const QPersistentModelIndex cell(index);
    ListboxView* const view = &mView;
    Listbox* const list = &mList;
    connect(editor, &QLineEdit::textEdited, editor, [list, cell] {
        if (cell.isValid()) {
            list->OnEditorTextEdited(cell);
        }
    });
    view->EditorCreated(editor, index);
    return editor;
}

void ListboxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* const line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) {
        return;
    }
    // The cell changes as its editor commits: the editor, about to close, stays as it is. So does
    // the editor of a cell that can no longer tell its whole text, or whose text grew past what an
    // editor takes while it was open.
    if (mView.Committing()) {
        return;
    }
    std::int64_t length = 0;
    if (const std::optional<QString> text = EditText(index, length);
        text && *text != line->text()) {
        line->setText(*text);
    }
}

void ListboxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    if (auto* const line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    }
}

void ListboxDelegate::destroyEditor(QWidget* editor, const QModelIndex&) const {
    mView.DisposeEditor(editor);
}

bool ListboxDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* const editor = qobject_cast<QWidget*>(object);
    if (editor == nullptr || event->type() != QEvent::KeyPress) {
        return QStyledItemDelegate::eventFilter(object, event);
    }
    auto* const keyEvent = static_cast<QKeyEvent*>(event);
    const QModelIndex cell = mView.EditorIndex();
    const std::string key = KeyText(*keyEvent);
    // The owner's handling of the key may run anything, the end of this edit included.
    const HeldMessages held;
    const QPointer<QWidget> guarded(editor);
    if (!key.empty() && cell.isValid() && GuardOr(true, [&] {
            return mList.Event_CellKeyDown(mList.FlatRowOf(cell), cell.column(), key);
        })) {
        return true;
    }
    if (guarded == nullptr || guarded != mView.OpenEditor()) {
        return true;
    }
    switch (keyEvent->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        mView.CommitAndClose();
        return true;
    case Qt::Key_Escape:
        mView.Abandon();
        return true;
    default:
        return QStyledItemDelegate::eventFilter(object, event);
    }
}

} // namespace framework
