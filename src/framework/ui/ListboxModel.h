#pragma once
// The item model that presents a list's rows (ListboxRows) to its view. It includes no widget
// headers. Every structural change is bracketed by the begin/end calls; rows added one by one are
// announced together: they wait, invisible to the view, until Publish() (which the list calls
// before anything reaches the view), so that building a large list costs one insertion.
//
// A QModelIndex points at its row (internalPointer); rows are owned by ListboxRows.

#include "framework/ui/ListboxRows.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <string>

namespace framework {

class ListboxModel : public QAbstractItemModel {
public:
    // The cells of the rows as the list tells them: kept by the row, or made by its source.
    class Cells {
    public:
        virtual ~Cells() = default;
        virtual std::string Text(const ListboxRow& row, std::size_t column) = 0;
        virtual int Type(const ListboxRow& row, std::size_t column) = 0;
        virtual bool Check(const ListboxRow& row, std::size_t column) = 0;
        // The cell as the row keeps it from now on.
        virtual ListboxCell& Kept(ListboxRow& row, std::size_t column) = 0;
    };

    // Cell types: plain text (0 and 1), a check box (2) and editable text (3).
    static constexpr int kCheckBox = 2;
    static constexpr int kEditable = 3;

    ListboxModel(ListboxRows& rows, Cells& cells, QObject* parent = nullptr);

    // What the user did to a cell, reported to the list.
    std::function<void(ListboxRow& row, int column, bool checked)> onUserCheck;
    std::function<void(ListboxRow& row, int column, const std::string& text)> onCommit;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    static ListboxRow* RowOf(const QModelIndex& index);
    // The index of a published row.
    QModelIndex IndexOf(const ListboxRow& row, int column = 0) const;

    // Announces the rows added since the last call (they are the last children of one row).
    void Publish();
    // Call before adding a row under parent: announces rows still waiting under another row.
    void WillAppend(const ListboxRow& parent);
    void SetColumnCount(int columns);
    void SetHeading(int column, const QString& text);
    QString Heading(int column) const;

    // Structural changes, done by fn between the begin and end calls.
    void RemoveChildren(ListboxRow& row, const std::function<void()>& fn);
    void RemoveRow(ListboxRow& row, const std::function<void()>& fn);
    // fn inserts one row as the position-th child of parent, which is published and expanded
    // (or the root).
    void InsertRow(ListboxRow& parent, int position, const std::function<void()>& fn);
    // fn removes the children first to last of parent, each with every row below it.
    void RemoveRows(ListboxRow& parent, int first, int last, const std::function<void()>& fn);
    // fn inserts count rows as the children of parent from position on; parent is published and
    // expanded (or the root).
    void InsertRows(ListboxRow& parent, int position, int count, const std::function<void()>& fn);
    // fn removes the rows for which going answers true (with every row below them) and inserts
    // rows among the children of parent, which is published and expanded (or the root): one
    // change of layout, whatever the number of rows. Persistent indexes follow their rows; those
    // of rows that went become invalid.
    void ReplaceChildren(ListboxRow& parent, const std::function<bool(const ListboxRow&)>& going,
                         const std::function<void()>& fn);
    void Reset(const std::function<void()>& fn);
    // fn reorders children; persistent indexes follow their rows.
    void Reorder(const std::function<void()>& fn);
    // The cell's text, type or check changed.
    void CellChanged(const ListboxRow& row, int column);
    // Any cell of the row changed.
    void RowChanged(const ListboxRow& row);

private:
    ListboxRows& mRows;
    Cells& mCells;
    const ListboxRow* mPending = nullptr;
    int mColumns = 1;
    QStringList mHeadings;
};

} // namespace framework
