// HexEditCore: the Edit menu's commands and their enabling, and the clipboard.
#include "hexedit/HexEditCore.h"

#include "hexedit/HexEditCanvasStatics.h"
#include "hexedit/HexKeyCodes.h"

#include <algorithm>

namespace hexedit {

namespace Statics = HexEditCanvasStatics;

// Works from the selection and the write flag alone. Paste needs no selection because it can go in
// at the caret, while cut and clear need both a selection and writeable data.
HexMenuState HexEditCore::EnableMenuItems() const {
    HexMenuState state;
    const bool selected = mSel.length != 0;
    state.copy = selected;
    state.cut = selected && mWriteable;
    state.clear = selected && mWriteable;
    state.paste = mWriteable;
    state.selectAll = true;
    return state;
}

bool HexEditCore::EditSelectAll() {
    mSel.start = 0;
    mSel.length = std::max<std::int64_t>(Total(), 0);
    mSel.direction = 0;
    Owner().SelectionChanged();
    Invalidate();
    return true;
}

bool HexEditCore::EditClear() {
    doClear();
    return true;
}

void HexEditCore::doClear() {
    if (mSel.length <= 0) {
        Beep();
        return;
    }
    // Takes the same path as the Delete key: one character with literal false reaches
    // HandleDeleteKey, which removes the selected bytes in insert mode and zeroes them in
    // overwrite mode.
    HandleTyping(std::string(1, static_cast<char>(HexKeyCodes::kDelete)), false);
}

bool HexEditCore::EditCopy() {
    doCopy();
    return true;
}

bool HexEditCore::EditCut() {
    if (mSel.length > 0) {
        // The copy has to come first. In insert mode doClear leaves only a caret, and doCopy would
        // then take the whole data.
        doCopy();
        doClear();
    } else {
        Beep();
    }
    return true;
}

bool HexEditCore::EditPaste() {
    return doPaste();
}

void HexEditCore::doCopy() {
    std::int64_t count = mSel.length;
    std::int64_t offset = mSel.start;
    // With only a caret, the whole data is copied from offset 0.
    if (count <= 0) {
        count = Total();
        offset = 0;
    }
    Statics::PutDataIntoClipboard(Owner().GetData(count, offset), mTextIsFocus);
}

bool HexEditCore::doPaste() {
    std::string text;
    bool literal = false;
    if (const auto flavour = Statics::HexData()) {
        // Bytes for the text column go in as they are, never read as a delete key.
        literal = TextIsFocus();
        text = mTextIsFocus ? *flavour : Statics::DataToHex(*flavour);
    } else {
        const std::string utf8 = Statics::ClipboardText();
        if (utf8.empty()) {
            Beep();
            return false;
        }
        const auto latin1 = Statics::Utf8ToLatin1(utf8);
        if (!latin1) {
            Beep();
            return true;
        }
        text = *latin1;
        // Text that does not read as hex goes in as characters even when the hex column has the
        // focus, and the focus then moves to the text column if that is shown.
        if (mTextIsFocus || !Statics::LooksLikeHexText(text)) {
            literal = true;
            mTextIsFocus = mShowText;
        }
    }
    if (!text.empty() && !HandleTyping(text, literal)) {
        Beep();
    }
    return true;
}

} // namespace hexedit
