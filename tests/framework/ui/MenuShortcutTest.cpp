/*
 * Checks with a table of cases how KeySequenceFromShortcut turns the shortcut text of a menu item
 * into a Qt key sequence.
 */
#include "framework/ui/MenuShortcut.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuShortcutTest, ModifierWordsMapToQtModifiers) {
    struct Case {
        const char* text;
        QKeySequence keys;
    };
    // Cmd becomes Qt::CTRL, while Control becomes Qt::META. The last three rows must give an empty
    // sequence: no text, an unknown word, and a modifier with no key after it.
    const Case cases[] = {
        {"Cmd+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Cmd+Shift+O", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"Cmd+Option+C", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {"Cmd+Control+C", QKeySequence(Qt::CTRL | Qt::META | Qt::Key_C)},
        {"Cmd+M", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"", QKeySequence()},
        {"Hyper+C", QKeySequence()},
        {"Cmd+", QKeySequence()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framework::KeySequenceFromShortcut(c.text), c.keys) << c.text;
    }
}

} // namespace
