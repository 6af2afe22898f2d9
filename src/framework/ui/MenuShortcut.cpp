/*
 * Splits a shortcut text at "+", reads the words before the last as modifiers and lets Qt parse
 * the last one as the key.
 */
#include "framework/ui/MenuShortcut.h"

#include <QString>
#include <QStringList>

namespace framework {

QKeySequence KeySequenceFromShortcut(std::string_view shortcut) {
    if (shortcut.empty()) {
        return {};
    }
    // "Cmd+Shift+O" gives Cmd, Shift and O, and so Ctrl+Shift+O. "Cmd++" gives an empty middle
    // word, which is no modifier, and the result is empty.
    const QStringList words =
        QString::fromUtf8(shortcut.data(), static_cast<qsizetype>(shortcut.size())).split('+');
    Qt::KeyboardModifiers modifiers;
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString& word = words[i];
        if (word == QLatin1String("Cmd")) {
            modifiers |= Qt::ControlModifier;
        } else if (word == QLatin1String("Shift")) {
            modifiers |= Qt::ShiftModifier;
        } else if (word == QLatin1String("Option")) {
            modifiers |= Qt::AltModifier;
        } else if (word == QLatin1String("Control")) {
            modifiers |= Qt::MetaModifier;
        } else {
            return {};
        }
    }
    const QKeySequence key = QKeySequence::fromString(words.last(), QKeySequence::PortableText);
    // Exactly one bare key is accepted: "O, P" would parse as two and is refused.
    if (key.count() != 1 || key[0].keyboardModifiers() != Qt::NoModifier) {
        return {};
    }
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

} // namespace framework
