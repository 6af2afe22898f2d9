/*
 * Turns a Qt key event into text by trying three sources in order: the table of special keys, the
 * key code itself while Ctrl is held, and the text Qt supplies.
 */
#include "framework/ui/KeyText.h"

#include <QKeyEvent>

#include <map>

namespace framework {

namespace {

const std::map<int, char>& SpecialKeys() {
    using namespace KeyCodes;
    static const std::map<int, char> keys{
        {Qt::Key_Home, kHome},
        {Qt::Key_End, kEnd},
        {Qt::Key_Left, kLeft},
        {Qt::Key_Right, kRight},
        {Qt::Key_Up, kUp},
        {Qt::Key_Down, kDown},
        {Qt::Key_Backspace, kBackspace},
        {Qt::Key_Delete, kDelete},
        {Qt::Key_Insert, kInsert},
        {Qt::Key_Help, kInsert},
        {Qt::Key_Tab, kTab},
        {Qt::Key_Backtab, kTab},
        {Qt::Key_PageUp, kPageUp},
        {Qt::Key_PageDown, kPageDown},
        {Qt::Key_Return, kReturn},
        {Qt::Key_Enter, kEnter},
        {Qt::Key_Escape, kEscape},
    };
    return keys;
}

} // namespace

std::string KeyText(const QKeyEvent& event) {
    const auto special = SpecialKeys().find(event.key());
    if (special != SpecialKeys().end()) {
        return std::string(1, special->second);
    }
    const int key = event.key();
    // Qt codes letters as capitals, so Ctrl+M arrives as 77 and is lowered to "m", while
    // Ctrl+Shift+M stays "M". Special keys were answered above, so Ctrl does not change them.
    if (event.modifiers().testFlag(Qt::ControlModifier) && key >= Qt::Key_Space &&
        key <= Qt::Key_AsciiTilde) {
        const QChar c(key);
        return QString(event.modifiers().testFlag(Qt::ShiftModifier) ? c : c.toLower())
            .toStdString();
    }
    return event.text().toStdString();
}

} // namespace framework
