#pragma once
// The Qt side of the list control (private to Listbox): the tree view, which hands keys, clicks,
// editing and painting to the list first, and the delegate that paints cells through the list's
// painting events and edits text cells.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstdint>
#include <optional>
#include <vector>

namespace framework {

class Listbox;

class ListboxView : public QTreeView {
    Q_OBJECT
public:
    explicit ListboxView(Listbox& list);
    using QTreeView::edit;

    // Lays the rows out now, so that the scroll bar covers every row shown.
    void ForceLayout();

    bool HasEditor() const { return mEditor != nullptr; }
    // The open editor, nullptr when none is open.
    QWidget* OpenEditor() const { return mEditor; }
    QModelIndex EditorIndex() const { return mEditIndex; }
    // Commits the open editor and closes it: the cell's action comes before its loss of focus.
    void CommitAndClose();
    // True while the open editor's text is being committed.
    bool Committing() const { return mCommitting; }
    // Closes the open editor without committing it.
    void Abandon();
    // Called by the delegate when it made an editor.
    void EditorCreated(QWidget* editor, const QModelIndex& index);
    // Called by the delegate for an editor the view has let go: it is deleted later, and not
    // before the commit under way (which may still hold it) has returned.
    void DisposeEditor(QWidget* editor);

    void keyboardSearch(const QString&) override {}
    // Scrolls sideways only when the cell's start is out of view: a cell wider than the view (a
    // value column sized for a long value) would otherwise push the columns before it out.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // With nothing selected, a key that moves selects the first row, or the last for Up, End and
    // Page Down.
    void SelectFirstOrLast(bool last);
    // Raises the list's CellClick for a press; true when it consumed the press.
    bool CellClickConsumes(const QMouseEvent& event);

    Listbox& mList;
    QPointer<QWidget> mEditor;
    QPersistentModelIndex mEditIndex;
    // Editors let go while a commit was under way, deleted once it has returned.
    std::vector<QPointer<QWidget>> mLetGoInCommit;
    bool mEditorCreated = false;
    bool mPressConsumed = false;
    bool mCommitting = false;
};

class ListboxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ListboxDelegate(Listbox& list, ListboxView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The whole text the cell's editor starts from; nothing when the list failed to tell it (the
    // failure is reported) or when the text is longer than an editor takes (length holds its
    // length in UTF-16 units then).
    std::optional<QString> EditText(const QModelIndex& index, std::int64_t& length) const;

    Listbox& mList;
    ListboxView& mView;
};

} // namespace framework
