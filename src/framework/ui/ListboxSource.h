#pragma once
// What a list asks its source for the rows of items (Listbox::AddItemRow): such a row keeps no
// cells, so its texts, types, check states and tags are made when they are asked for (to paint
// the row, sort, or answer Cell, CellTag and the others) from the row's item. Setting a cell of
// such a row makes the row keep all its cells from then on, as told at that moment, until
// Listbox::RefreshRow lets the source tell them again.
//
// A source answers for rows of its own list only; the row is handed over as it stands in the list
// (its item, number, flags, parent and position).

#include "framework/Variant.h"
#include "framework/ui/ListboxRows.h"

#include <cstddef>
#include <string>

namespace framework {

class ListboxSource {
public:
    virtual ~ListboxSource() = default;

    // The cell's text, as a row that keeps its cells would hold it.
    virtual std::string SourceCellText(const ListboxRow& row, std::size_t column) = 0;
    virtual int SourceCellType(const ListboxRow& row, std::size_t column) = 0;
    virtual bool SourceCellCheck(const ListboxRow& row, std::size_t column) = 0;
    virtual Variant SourceCellTag(const ListboxRow& row, std::size_t column) = 0;
    virtual Variant SourceRowTag(const ListboxRow& row) = 0;
    // Whether the children of parent are known to stand in ascending order of their texts in
    // column, ignoring case, rows of equal texts as SourceCompareEqualRows orders them, so that a
    // sort need not look at them: a source that has just put them in that order knows.
    virtual bool SourceChildrenInOrder(const ListboxRow& parent, std::size_t column) {
        (void)parent;
        (void)column;
        return false;
    }
    // The order of two sibling rows that a sort finds equal: negative when a goes first, positive
    // when b does. A source whose rows have an order of their own answers it, so that every sort
    // puts the rows where a sort of them in that order would, whatever order they stood in; 0
    // leaves them as they stand.
    virtual int SourceCompareEqualRows(const ListboxRow& a, const ListboxRow& b) {
        (void)a;
        (void)b;
        return 0;
    }
};

} // namespace framework
