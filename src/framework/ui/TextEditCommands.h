#pragma once
// The Edit commands of Qt's own text fields (QLineEdit, QTextEdit, QPlainTextEdit), so that a
// focused text field answers Undo, Redo, Cut, Copy, Paste, Clear and Select All from the menu
// bar and its shortcuts like any other control.

#include <string_view>

class QWidget;

namespace framework {

class MenuBar;

bool TextWidgetHandles(const QWidget* widget, std::string_view itemName);
// Answers false when widget is not a text field or the command is not one of its own.
bool RunTextWidgetCommand(QWidget* widget, std::string_view itemName);
// The text field's enabling event: Cut, Copy and Clear need a selection, the changing commands a
// writable field, Undo and Redo something to undo or redo.
void EnableTextWidgetItems(QWidget* widget, MenuBar& bar);

} // namespace framework
