#pragma once
// Turns a shortcut text ("Cmd+Option+C") into a Qt key sequence. Cmd becomes Ctrl, Option becomes
// Alt and Control becomes Meta; an unknown word gives an empty sequence.

#include <QKeySequence>

#include <string_view>

namespace framework {

QKeySequence KeySequenceFromShortcut(std::string_view shortcut);

} // namespace framework
