#pragma once
// A line edit's maximum length kept with a word: Qt cuts an insertion that would pass it (a paste,
// a drop, typing) to what fits, without telling anyone. A guarded line edit refuses such an
// insertion whole instead, with the beep and the reason (Services::Refuse), and keeps its text.

#include <QtGlobal>

class QLineEdit;

namespace framework {

// Whether the line edit takes an insertion of this many characters (UTF-16 units) in place of
// its selection; refuses it with the reason when not.
bool LineEditTakes(QLineEdit& line, qsizetype inserted);
// Makes the line edit refuse what would pass its maximum length: typed text, pastes by key, by its
// context menu or by the middle button, and drops. (The Edit menu's Paste asks LineEditTakes.)
void GuardLineEditLength(QLineEdit& line);

} // namespace framework
