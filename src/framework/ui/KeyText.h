#pragma once
// A key press as the program's key handlers read it: one text per key. Special keys carry control
// codes whatever the keyboard, so that one table serves every platform: 1 Home, 3 Enter, 4 End,
// 5 Insert (and Help), 8 Backspace, 9 Tab, 11 Page Up, 12 Page Down, 13 Return, 27 Escape,
// 28 to 31 the left, right, up and down arrows, 127 forward delete. Every other key is its text.

#include <string>

class QKeyEvent;

namespace framework {

namespace KeyCodes {
inline constexpr char kHome = 1;
inline constexpr char kEnter = 3;
inline constexpr char kEnd = 4;
inline constexpr char kInsert = 5;
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kPageUp = 11;
inline constexpr char kPageDown = 12;
inline constexpr char kReturn = 13;
inline constexpr char kEscape = 27;
inline constexpr char kLeft = 28;
inline constexpr char kRight = 29;
inline constexpr char kUp = 30;
inline constexpr char kDown = 31;
inline constexpr char kSpace = 32;
inline constexpr char kDelete = 127;
} // namespace KeyCodes

// The text of the key; empty for keys that type nothing (a modifier alone). With Ctrl (the command
// key) held the key itself, never the control character the platform types for it, so that
// Ctrl+M is not read as Return.
std::string KeyText(const QKeyEvent& event);

} // namespace framework
