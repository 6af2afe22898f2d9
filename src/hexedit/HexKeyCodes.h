#pragma once
// Character codes by which the hex editor reads keys: the first character of a key's text. Special
// keys carry these control codes whatever the keyboard, so that one table serves every platform.

namespace hexedit::HexKeyCodes {

inline constexpr char32_t kHome = 1;
inline constexpr char32_t kEnter = 3;
inline constexpr char32_t kEnd = 4;
inline constexpr char32_t kInsertZero = 5; // Help, the Insert key of PC keyboards
inline constexpr char32_t kBackspace = 8;
inline constexpr char32_t kTab = 9;
inline constexpr char32_t kPageUp = 11;
inline constexpr char32_t kPageDown = 12;
inline constexpr char32_t kReturn = 13;
inline constexpr char32_t kEscape = 27;
inline constexpr char32_t kLeft = 28;
inline constexpr char32_t kRight = 29;
inline constexpr char32_t kUp = 30;
inline constexpr char32_t kDown = 31;
inline constexpr char32_t kDelete = 127;

inline constexpr bool IsMovement(char32_t code) {
    return code == kHome || code == kEnd || (code >= kLeft && code <= kDown);
}

} // namespace hexedit::HexKeyCodes
