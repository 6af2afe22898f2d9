/*
 * Keeps the caret, selection and scroll position and changes them in answer to keys and the mouse,
 * asking the owner for the data length whenever it is needed. Input updates this state, tells the
 * owner and requests a repaint. The paint has to run CalculateDisplayedText first, which settles
 * the row width and top line and fills the rows, because CaretForPaint places the caret with that
 * width. SetTopLine and SanityChecks keep the first displayed offset on a multiple of the row
 * width.
 */
#include "hexedit/HexEditCore.h"

#include "hexedit/HexEditCanvasStatics.h"
#include "hexedit/HexKeyCodes.h"

#include <algorithm>

namespace hexedit {

namespace Statics = HexEditCanvasStatics;

HexEditCore::HexEditCore() = default;
HexEditCore::~HexEditCore() = default;

// The defaults and font metrics come before the owner's Open so that the owner can override them
// there. Reset comes last and works on whatever the owner has set up.
void HexEditCore::Open() {
    mGeometry.bytesPerGroup = 1;
    mShowText = true;
    mCharactersForOffset = -1;
    mSel = HexSelection{};
    mWriteable = false;
    MeasureFont();
    Owner().Open();
    Reset();
}

void HexEditCore::SetFocusOnText(bool value) {
    HideCaret();
    mTextIsFocus = value;
    Invalidate();
}

void HexEditCore::SanityChecks() {
    if (mSel.Clamp(Total())) {
        Owner().SelectionChanged();
    }
    const std::int64_t w = mGeometry.bytesPerLine;
    // Rounds down to the start of a row: with 16 bytes per row, offset 37 becomes 32. This matters
    // after a resize, when the old offset may fall inside a new row.
    mFirstDisplayedOffset = w > 0 ? (std::max<std::int64_t>(mFirstDisplayedOffset, 0) / w) * w : 0;
}

void HexEditCore::Reset() {
    mSel.start = -1;
    mSel.length = 0;
    mOnLowNibble = false;
    SanityChecks();
}

void HexEditCore::SetSelection(std::int64_t start, std::int64_t length) {
    mSel.Set(start, length, Total());
    Owner().SelectionChanged();
    Invalidate();
}

std::int64_t HexEditCore::GetTopLine() const {
    const std::int64_t w = mGeometry.bytesPerLine;
    return w > 0 ? mFirstDisplayedOffset / w : 0;
}

// Counts whole rows only, so a byte in a partly shown bottom row is not visible in this sense.
bool HexEditCore::ByteIsVisible(std::int64_t offset) const {
    return mFirstDisplayedOffset <= offset &&
           offset < LinesDisplayed(true) * mGeometry.bytesPerLine + mFirstDisplayedOffset;
}

std::int64_t HexEditCore::ClampedTopLine(std::int64_t line) {
    const std::int64_t w = mGeometry.bytesPerLine;
    if (w < 1) {
        return 0;
    }
    const std::int64_t total = std::max<std::int64_t>(Total(), 0);
    const std::int64_t rows = (total + w - 1) / w;
    // 100 bytes at 16 per row make 7 rows; with 5 whole rows in view the top line is at most 2.
    // The outer max gives 0 when the data is shorter than the view.
    return std::max<std::int64_t>(std::min(rows - LinesDisplayed(true), line), 0);
}

// Neither repaints nor moves the scroll bar; callers that need this do it themselves.
void HexEditCore::SetTopLine(std::int64_t line) {
    mFirstDisplayedOffset =
        ClampedTopLine(line) * std::max<std::int64_t>(mGeometry.bytesPerLine, 0);
    Owner().ViewChanged();
}

void HexEditCore::RevealByte(std::int64_t p) {
    const std::int64_t w = mGeometry.bytesPerLine;
    if (w < 1) {
        return;
    }
    const std::int64_t full = LinesDisplayed(true);
    if (p < mFirstDisplayedOffset) {
        SetTopLine(p / w);
        Invalidate();
    } else if (p > mFirstDisplayedOffset + (full - 1) * w) {
        SetTopLine((p - (full - 1) * w) / w);
        Invalidate();
    }
}

std::int64_t HexEditCore::GetOffsetCharLength() {
    return HexGeometry::OffsetDigitsFor(mCharactersForOffset, Total());
}

std::int64_t HexEditCore::PointToByteOffset(int x, int y) {
    const std::int64_t total = Total();
    // The geometry holds copies of these two settings, so they are refreshed before the hit test
    // rather than left as the last paint set them.
    mGeometry.showText = mShowText;
    mGeometry.offsetDigits = HexGeometry::OffsetDigitsFor(mCharactersForOffset, total);
    return mGeometry.PointToByteOffset(x, y, mFirstDisplayedOffset, total);
}

// Tries widths in steps of 4 until one yields the wanted row length, then returns the difference
// from the current width plus 4 spare pixels. The result is negative when the control is wider
// than needed, and 0 when no width fits.
std::int64_t HexEditCore::AddPixelsForByteColumns(std::int64_t bytes) {
    mGeometry.offsetDigits = GetOffsetCharLength();
    for (int w = 8; w < 1 << 20; w += 4) {
        if (mGeometry.BytesPerLineForWidth(w) == bytes) {
            return w + 4 - mGeometry.width;
        }
    }
    return 0;
}

std::int64_t HexEditCore::AddPixelsForFullHeight(std::int64_t bytesPerLine) {
    if (bytesPerLine < 1) {
        return 0;
    }
    const std::int64_t total = std::max<std::int64_t>(Total(), 0);
    // The row count is rounded up before the multiplication: 100 bytes at 16 per row and 12 pixels
    // a row need 84 pixels.
    const std::int64_t full = (total + bytesPerLine - 1) / bytesPerLine * mGeometry.rowHeight;
    return full > 0 ? full - mGeometry.height + 2 : 0;
}

void HexEditCore::CalculateDisplayedText() {
    mGeometry.showText = mShowText;
    mGeometry.offsetDigits = GetOffsetCharLength();
    const std::int64_t bpl = mGeometry.BytesPerLineForWidth(mGeometry.width);
    mGeometry.bytesPerLine = bpl;
    SanityChecks();
    // The top line is settled before anything is read, for the whole pass: when the view has
    // grown, the scroll bar's own clamp below must find nothing left to move, or the bytes read at
    // the old top would be painted under the new offsets.
    if (const std::int64_t top = ClampedTopLine(GetTopLine()); top != GetTopLine()) {
        SetTopLine(top);
    }
    // A partly visible bottom row has to be read and painted, but the scroll range counts whole
    // rows only, so that the last row can be scrolled fully into view.
    const std::int64_t rowsShown = LinesDisplayed(false);
    const std::int64_t wholeRows = LinesDisplayed(true);
    const std::string data = Owner().GetData(rowsShown * bpl, mFirstDisplayedOffset);
    const std::int64_t total = std::max<std::int64_t>(Total(), 0);
    const std::int64_t totalRows = (total + bpl - 1) / bpl;
    Owner().SetScrollMaximum(std::max<std::int64_t>(totalRows - wholeRows, 0));
    Owner().SetScrollPageIncrement(wholeRows - 1);
    Owner().SetScrollPosition(GetTopLine());

    mRows = HexRows{};
    const std::int64_t g = mGeometry.bytesPerGroup;
    const std::int64_t digits = mGeometry.offsetDigits;
    for (std::int64_t i = 0; i < rowsShown; ++i) {
        const auto from = static_cast<std::size_t>(i * bpl);
        // The owner may deliver fewer bytes than asked for, as at the end of the data: 40 bytes at
        // 16 per row give rows of 16, 16 and 8.
        if (from >= data.size()) {
            break;
        }
        const std::string row = data.substr(from, static_cast<std::size_t>(bpl));
        mRows.offsets.push_back(
            HexGeometry::OffsetTextForPosition(mFirstDisplayedOffset + i * bpl, digits));
        std::string hex;
        for (std::size_t k = 0; k < row.size(); k += static_cast<std::size_t>(g)) {
            // Each group ends with a blank, the last one too: 00 0F A0 in groups of 2 becomes
            // "000F A0 ".
            hex += Statics::DataToHex(row.substr(k, static_cast<std::size_t>(g))) + ' ';
        }
        mRows.hex.push_back(std::move(hex));
        if (mShowText) {
            std::string text = row;
            // Only this copy is altered; the hex column still shows the byte's real digits.
            for (char& c : text) {
                if (mBadChars[static_cast<unsigned char>(c)]) {
                    c = '.';
                }
            }
            mRows.text.push_back(std::move(text));
        }
    }
}

void HexEditCore::HideCaret() {
    mEraseInsertion = true;
    Invalidate();
}

void HexEditCore::ShowCaret() {
    mEraseInsertion = false;
    Invalidate();
}

void HexEditCore::BlinkInsertion() {
    // A caret that was drawn is erased by the next paint, and one that was not is drawn.
    // CaretForPaint records the outcome in mInsertionOn, which drives the next flip.
    mEraseInsertion = mInsertionOn;
    Invalidate();
}

bool HexEditCore::CaretForPaint(HexCaretSpot& spot) {
    const std::int64_t s = mSel.start;
    if (mSel.length == 0) {
        mInsertionOn = false;
    }
    if (mEraseInsertion) {
        mInsertionOn = false;
        return false;
    }
    const std::int64_t w = mGeometry.bytesPerLine;
    if (mSel.length != 0 || w < 1 || !ByteIsVisible(s)) {
        return false;
    }
    // Between the digits, the selection start already lies after the half-typed byte, so the caret
    // belongs to the byte before. With the view at 0 and 16 per row, start 21 is drawn in row 1,
    // column 4.
    std::int64_t pos = s;
    const bool lowDigit = HexIsFocus() && mOnLowNibble && pos > 0;
    if (lowDigit) {
        --pos;
    }
    spot.row = (pos - mFirstDisplayedOffset) / w;
    spot.column = (pos - mFirstDisplayedOffset) % w;
    spot.betweenDigits = HexIsFocus() && mOnLowNibble;
    spot.inText = TextIsFocus();
    spot.underline = mOverwriteMode && mWriteable;
    mInsertionOn = true;
    return true;
}

// The range is not used: any change repaints the whole control.
void HexEditCore::UpdateByteRange(std::int64_t, std::int64_t, bool) {
    Owner().SelectionChanged();
    Invalidate();
}

// The owner sees each key first and can consume it. False leaves the key to the caller; a key that
// cannot be typed beeps but still counts as handled.
bool HexEditCore::KeyDown(const std::string& key, bool shift, bool command) {
    if (Owner().KeyDown(key)) {
        return true;
    }
    const char32_t code = Statics::FirstCharacterCode(key);
    if (key.empty() || command || code == HexKeyCodes::kTab) {
        return false;
    }
    if (HexKeyCodes::IsMovement(code)) {
        HandleKeyMovement(code, shift);
        return true;
    }
    const auto bytes = Statics::Utf8ToLatin1(key);
    if (!bytes || !HandleTyping(*bytes, false)) {
        Beep();
    }
    return true;
}

void HexEditCore::HandleKeyMovement(char32_t key, bool extend) {
    if (!extend) {
        MoveCaret(key);
        return;
    }
    if (mInsertionOn) {
        HideCaret();
    }
    mOnLowNibble = false;
    // Copied before Extend changes the selection in place, since the update below spans the old
    // and the new state.
    const HexSelection old = mSel;
    const std::int64_t movingEnd = mSel.Extend(key, mGeometry.bytesPerLine, Total());
    RevealByte(movingEnd);
    UpdateByteRange(std::min(old.start, mSel.start), std::max(old.length, mSel.length), true);
}

void HexEditCore::MoveCaret(char32_t key) {
    using namespace HexKeyCodes;
    if (mInsertionOn) {
        HideCaret();
    }
    const std::int64_t s = mSel.start;
    const std::int64_t n = mSel.length;
    const std::int64_t w = mGeometry.bytesPerLine;
    // On the low nibble the start is one past the byte being edited, and this takes that one back.
    // From start 21 at 16 per row, Up goes to 4 and Down to 36, the neighbours of byte 20.
    const std::int64_t low = mOnLowNibble ? 1 : 0;
    const std::int64_t total = Total();
    std::int64_t p = s;
    switch (key) {
    case kHome:
        p = 0;
        break;
    case kEnd:
        p = total;
        break;
    case kLeft:
        // With a selection, Left and Right collapse it to its ends: start 10, length 4 gives 10 or
        // 14. On the low nibble Right stays at the start, which is already past the byte.
        p = n > 0 ? s : s - 1;
        break;
    case kRight:
        p = n > 0 ? s + n : (mOnLowNibble ? s : s + 1);
        break;
    case kUp:
        p = s - w - low;
        break;
    case kDown:
        p = s + n + w - low;
        break;
    default:
        break;
    }
    mOnLowNibble = false;
    // The total itself is allowed, which puts the caret after the last byte. Up from the first row
    // ends at 0, and Down from the last row ends at the total.
    p = std::clamp<std::int64_t>(p, 0, std::max<std::int64_t>(total, 0));
    mSel.start = p;
    mSel.length = 0;
    UpdateByteRange(n > 0 ? s : 0, n > 0 ? n : 0, n > 0);
    RevealByte(p);
    // Has to come after HideCaret above, whose erase flag would otherwise keep the caret out of
    // the next paint.
    ShowCaret();
}

bool HexEditCore::MouseDown(int x, int y, bool shift) {
    if (Owner().MouseDown(x, y)) {
        // A press the owner has taken must not start a selection, so the drags that follow are
        // ignored until the next press.
        mIgnoreDrag = true;
        return true;
    }
    mIgnoreDrag = false;
    HideCaret();
    mTextIsFocus = PointInText(x, y);
    const std::int64_t p = PointToByteOffset(x, y);
    if (shift) {
        // Drags come only with movement here, so the shift-click selects at the press itself.
        mClickStartOffset = mSel.start < p ? mSel.start : mSel.start + mSel.length;
        SelectByDrag(p);
    } else {
        const std::int64_t n = mSel.length;
        const std::int64_t oldStart = n > 0 ? mSel.start : 0;
        mClickStartOffset = p;
        mSel.start = p;
        mSel.length = 0;
        UpdateByteRange(oldStart, std::max<std::int64_t>(n, 0), n > 0);
    }
    // Lets MouseDrag drop a move event that reports the same point as the press.
    mLastMouseX = x;
    mLastMouseY = y;
    return true;
}

void HexEditCore::MouseDrag(int x, int y) {
    if (mIgnoreDrag || (x == mLastMouseX && y == mLastMouseY)) {
        return;
    }
    mLastMouseX = x;
    mLastMouseY = y;
    const int h = std::max(mGeometry.rowHeight, 1);
    // Outside the view, each move event scrolls one line and then selects as if the pointer were
    // at the near edge: the left of the first row, or the right of the last whole row. With height
    // 100 and rows of 12, y becomes 94.
    if (y < 0) {
        SetTopLine(GetTopLine() - 1);
        Owner().SetScrollPosition(GetTopLine());
        x = HexLeftSide();
        y = 1;
    } else if (y > mGeometry.height) {
        SetTopLine(GetTopLine() + 1);
        Owner().SetScrollPosition(GetTopLine());
        x = mGeometry.width;
        y = h * (mGeometry.height / h) - 2;
    }
    SelectByDrag(PointToByteOffset(x, y));
}

// The anchor stays fixed while p moves: anchor 10 and p 7 give start 7, length 3 and direction -1.
// When p equals the anchor the selection is empty and the direction is 1.
void HexEditCore::SelectByDrag(std::int64_t p) {
    if (p < mClickStartOffset) {
        mSel.start = p;
        mSel.length = mClickStartOffset - p;
        mSel.direction = -1;
    } else {
        mSel.start = mClickStartOffset;
        mSel.length = p - mClickStartOffset;
        mSel.direction = 1;
    }
    Owner().SelectionChanged();
    Invalidate();
}

} // namespace hexedit
