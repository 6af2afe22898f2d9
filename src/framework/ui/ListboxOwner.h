#pragma once
// What a list tells the window (or other owner) that holds it. The list raises each event through
// its Event_ hook, whose default passes the event on to the owner; a subclass of the list that
// handles an event itself decides whether its owner hears of it. Rows and columns are the list's
// flat indexes. Every call has a default for an owner that does not care.

#include <cstdint>
#include <string>

namespace framework {

class Graphics;

class ListboxOwner {
public:
    virtual ~ListboxOwner() = default;

    virtual void Open() {}
    virtual void Close() {}
    // The selection changed.
    virtual void Change() {}
    // A key while no cell is edited; true: handled, the list does nothing more with it.
    virtual bool KeyDown(const std::string& /*key*/) { return false; }
    // A mouse press in a cell (x and y from the cell's top-left corner); true: ignore the click.
    virtual bool CellClick(std::int64_t /*row*/, std::int64_t /*column*/, std::int64_t /*x*/,
                           std::int64_t /*y*/) {
        return false;
    }
    virtual void DoubleClick() {}
    // A folder is being expanded: rows added now become its children.
    virtual void ExpandRow(std::int64_t /*row*/) {}
    // A folder was collapsed; its children are gone.
    virtual void CollapseRow(std::int64_t /*row*/) {}
    // The user changed a check box, or an edit of a text cell ended with Return, Tab or a loss
    // of focus (changed or not).
    virtual void CellAction(std::int64_t /*row*/, std::int64_t /*column*/) {}
    virtual void CellGotFocus(std::int64_t /*row*/, std::int64_t /*column*/) {}
    virtual void CellLostFocus(std::int64_t /*row*/, std::int64_t /*column*/) {}
    // The text the editor of a cell starts from; true when text holds it, false for the cell's
    // own text. A list that shows texts shortened (framework/ShownLine.h) answers the whole one.
    virtual bool CellEditText(std::int64_t /*row*/, std::int64_t /*column*/,
                              std::string& /*text*/) {
        return false;
    }
    // The user changed the text of the open editor.
    virtual void CellTextChange(std::int64_t /*row*/, std::int64_t /*column*/) {}
    // A key in the open editor; true: handled.
    virtual bool CellKeyDown(std::int64_t /*row*/, std::int64_t /*column*/,
                             const std::string& /*key*/) {
        return false;
    }
    // Before the rows are sorted by column (-1: none chosen); true: do not sort.
    virtual bool SortColumn(std::int64_t /*column*/) { return false; }
    // true when result holds the order of the two rows (negative, 0, positive).
    virtual bool CompareRows(std::int64_t /*row1*/, std::int64_t /*row2*/, std::int64_t /*column*/,
                             std::int64_t& /*result*/) {
        return false;
    }
    // Painting of a cell (g covers the cell); true: the list draws nothing more there.
    virtual bool CellBackgroundPaint(Graphics& /*g*/, std::int64_t /*row*/,
                                     std::int64_t /*column*/) {
        return false;
    }
    // Before the text is drawn at (x, y), the baseline; g's ForeColor is the text colour.
    virtual bool CellTextPaint(Graphics& /*g*/, std::int64_t /*row*/, std::int64_t /*column*/,
                               std::int64_t /*x*/, std::int64_t /*y*/) {
        return false;
    }
    // The enabling pass of the menus while the list has the focus.
    virtual void EnableMenuItems() {}
};

} // namespace framework
