// HexEditCore: typing, deleting and the zero-byte key, in either column and either mode.
#include "hexedit/HexEditCore.h"

#include "hexedit/HexEditCanvasStatics.h"
#include "hexedit/HexKeyCodes.h"

namespace hexedit {

namespace {

// The count must not be negative, since the cast would turn it into a huge size.
std::string Zeros(std::int64_t count) {
    return std::string(static_cast<std::size_t>(count), '\0');
}

} // namespace

// Sends input to one of three handlers, and false tells the caller that nothing was changed. The
// read-only test comes first, so the owner's answer is returned even for empty text.
bool HexEditCore::HandleTyping(const std::string& text, bool literal) {
    if (!mWriteable) {
        return Owner().ReadOnlyModificationAttempt();
    }
    if (text.empty()) {
        return false;
    }
    const auto code = static_cast<unsigned char>(text[0]);
    // Only a lone character can be an editing key. Longer text and literal input keep these codes
    // as plain bytes, so a pasted 127 is stored and deletes nothing.
    if (text.size() == 1 && !literal &&
        (code == HexKeyCodes::kBackspace || code == HexKeyCodes::kDelete ||
         code == HexKeyCodes::kInsertZero)) {
        return HandleDeleteKey(code);
    }
    if (literal || TextIsFocus()) {
        return TypeText(text);
    }
    return TypeHex(text);
}

// With 10 bytes and the caret at 8, two bytes fit and three are refused.
bool HexEditCore::FitsForOverwrite(std::int64_t count) {
    // Overwriting never grows the data: bytes that would run past the end are refused.
    return mSel.start >= 0 && mSel.start + count <= Total();
}

// With a selection, Backspace and Delete do the same thing. Overwrite mode never changes the
// length of the data here: it writes zeros where insert mode removes bytes.
bool HexEditCore::HandleDeleteKey(char32_t code) {
    using namespace HexKeyCodes;
    const std::int64_t s = mSel.start;
    const std::int64_t n = mSel.length;
    if (n > 0) {
        if (code == kInsertZero) {
            return false;
        }
        if (mOverwriteMode) {
            Owner().ReplaceData(Zeros(n), s, n);
        } else {
            Owner().DeleteData(n, s);
            // The bytes are gone, so the selection shrinks to a caret at its old start. The
            // overwrite branch keeps the selection, because its bytes still exist.
            mSel.length = 0;
        }
    } else if (code == kBackspace) {
        // At offset 0 there is no byte before the caret to remove.
        if (s <= 0 || s > Total()) {
            return false;
        }
        if (mOverwriteMode) {
            Owner().ReplaceData(Zeros(1), s - 1, 1);
        } else {
            Owner().DeleteData(1, s - 1);
        }
        mSel.start = s - 1;
    } else if (code == kDelete) {
        if (s < 0 || s >= Total()) {
            return false;
        }
        if (mOverwriteMode) {
            Owner().ReplaceData(Zeros(1), s, 1);
            // Stepping on lets repeated presses zero one byte after another. In insert mode the
            // following bytes close up to the caret, so it can stay where it is.
            mSel.start = s + 1;
        } else {
            Owner().DeleteData(1, s);
        }
    } else {
        if (mOverwriteMode) {
            return false;
        }
        // The caret stays in front of the new zero byte.
        Owner().InsertData(Zeros(1), s);
    }
    RevealByte(mSel.start);
    UpdateByteRange(mSel.start, kToTheEnd, true);
    mOnLowNibble = false;
    return true;
}

// A byte is typed as two digits. Typing 4 in insert mode stores 0x40, moves the caret past it and
// sets mOnLowNibble; typing 1 then reads that byte back, keeps its high half and stores 0x41.
// Longer text is converted as a whole and leaves no digit pending.
bool HexEditCore::TypeHex(const std::string& text) {
    const std::int64_t s = mSel.start;
    const std::int64_t n = mSel.length;
    bool lowNibble = mOnLowNibble;
    bool singleDigit = false;
    int value = 0;
    std::string bytes;
    if (text.size() == 1) {
        value = HexEditCanvasStatics::HexDigitValue(text[0]);
        if (value < 0) {
            return false;
        }
        // A pending low digit belongs to the byte before a caret; a digit typed over a
        // selection always starts a new byte.
        if (mLastInsertion != s || n > 0) {
            lowNibble = false;
        }
        bytes.assign(1, static_cast<char>(lowNibble ? value : 16 * value));
        singleDigit = true;
    } else {
        bytes = HexEditCanvasStatics::ConvertTextToBinary(text);
        if (bytes.empty()) {
            return false;
        }
        lowNibble = false;
    }
    auto length = static_cast<std::int64_t>(bytes.size());
    const bool completesByte = n < 1 && lowNibble && length == 1 && s > 0;
    // Completing a byte rewrites one that already exists, so it skips the fit test. Without this
    // exception, the second digit of the last byte would be refused, as the caret then stands at
    // the end of the data.
    if (!completesByte && mOverwriteMode && !FitsForOverwrite(length)) {
        return false;
    }
    if (completesByte) {
        const std::string prev = Owner().GetData(1, s - 1);
        const auto high = prev.empty() ? 0 : static_cast<unsigned char>(prev[0]) & 0xF0;
        Owner().ReplaceData(std::string(1, static_cast<char>(high | value)), s - 1, 1);
        // The caret already stands behind the completed byte. A length of 0 keeps it there, and
        // clearing singleDigit makes the next digit start a new byte.
        length = 0;
        singleDigit = false;
    } else if (n < 1) {
        if (mOverwriteMode) {
            Owner().ReplaceData(bytes, s, length);
        } else {
            Owner().InsertData(bytes, s);
        }
    } else if (mOverwriteMode) {
        // The whole selection is zeroed before the new bytes go over its start, so typing A over
        // four selected bytes leaves A0 00 00 00.
        Owner().ReplaceData(Zeros(n), s, n);
        Owner().ReplaceData(bytes, s, length);
    } else {
        Owner().ReplaceData(bytes, s, n);
    }
    mOnLowNibble = singleDigit && length == 1;
    mSel.length = 0;
    RevealByte(s);
    mSel.start = s + length;
    RevealByte(mSel.start);
    UpdateByteRange(mSel.start - length, kToTheEnd, true);
    // Remembered so that a pending low digit counts only while the caret is still here; once it
    // has moved, the next digit starts a new byte.
    mLastInsertion = mSel.start;
    return true;
}

bool HexEditCore::TypeText(const std::string& text) {
    const std::int64_t s = mSel.start;
    const std::int64_t n = mSel.length;
    const auto length = static_cast<std::int64_t>(text.size());
    // The fit test runs before the selection is zeroed, so refused text leaves the data untouched.
    // It counts the typed bytes, which may run past the end of the selection.
    if (mOverwriteMode) {
        if (!FitsForOverwrite(length)) {
            return false;
        }
        if (n > 0) {
            Owner().ReplaceData(Zeros(n), s, n);
        }
        Owner().ReplaceData(text, s, length);
    } else if (n > 0) {
        // Replaces n bytes by length bytes, so the data grows or shrinks by the difference.
        Owner().ReplaceData(text, s, n);
    } else {
        Owner().InsertData(text, s);
    }
    // Text input ends a half-typed hex byte.
    mOnLowNibble = false;
    mSel.length = 0;
    RevealByte(s);
    UpdateByteRange(s, kToTheEnd, true);
    mSel.start = s + length;
    RevealByte(mSel.start);
    mLastInsertion = mSel.start;
    return true;
}

} // namespace hexedit
