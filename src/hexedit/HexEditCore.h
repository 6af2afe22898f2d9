#pragma once
// The hex edit control without its widget: caret, selection, column focus, modes, scrolling,
// the layout pass, key and mouse handling, typing and the Edit commands. It holds no bytes; it
// asks its owner (HexEditOwner) and reports every edit to it. The widget that shows it supplies
// the size, the font metrics, the beep and the repaint (the virtual hooks below).

#include "hexedit/HexEditOwner.h"
#include "hexedit/HexGeometry.h"
#include "hexedit/HexSelection.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hexedit {

// The text of the shown rows, one entry per row that holds at least one byte.
struct HexRows {
    std::vector<std::string> offsets;
    std::vector<std::string> hex;
    std::vector<std::string> text; // Latin-1, bad characters already shown as "."
};

// Where the caret is to be drawn: the shown row, the byte column and whether it stands between
// the two digits of that byte.
struct HexCaretSpot {
    std::int64_t row = 0;
    std::int64_t column = 0;
    bool betweenDigits = false;
    bool inText = false;
    bool underline = false;
};

// The Edit menu items as the control wants them while it has the focus.
struct HexMenuState {
    bool copy = false;
    bool cut = false;
    bool paste = false;
    bool clear = false;
    bool selectAll = false;
};

using HexBadCharacters = std::array<bool, 256>;

class HexEditCore {
public:
    // Length passed to UpdateByteRange for a range that runs to the end of the data.
    static constexpr std::int64_t kToTheEnd = 2147483647;

    HexEditCore();
    virtual ~HexEditCore();
    HexEditCore(const HexEditCore&) = delete;
    HexEditCore& operator=(const HexEditCore&) = delete;

    void SetOwner(HexEditOwner* owner) { mOwner = owner; }

    // Opening: defaults, the font metrics, the owner's Open, then Reset.
    void Open();

    // State.
    bool HasSelection() const { return mSel.length > 0; }
    bool HexIsFocus() const { return !TextIsFocus(); }
    bool TextIsFocus() const { return mShowText && mTextIsFocus; }
    bool IsOverwriteMode() const { return mOverwriteMode; }
    bool IsWriteable() const { return mWriteable; }
    std::int64_t SelectionStart() const { return mSel.start; }
    std::int64_t SelectionLength() const { return mSel.length; }
    bool VisibilityOfText() const { return mShowText; }
    bool DrawsStripes() const { return mDrawStripes; }
    bool OnLowNibble() const { return mOnLowNibble; }
    std::int64_t CharactersForOffset() const { return mCharactersForOffset; }
    std::int64_t FirstDisplayedOffset() const { return mFirstDisplayedOffset; }
    std::int64_t BytesPerLine() const { return mGeometry.bytesPerLine; }

    void SetDrawStripes(bool value) { mDrawStripes = value; }
    void SetNumberOfCharactersForOffset(std::int64_t digits) { mCharactersForOffset = digits; }
    void SetOverwriteMode(bool value) { mOverwriteMode = value; }
    void SetVisibilityOfText(bool value) { mShowText = value; }
    void SetWriteable(bool value) { mWriteable = value; }
    void SetFocusOnText(bool value);

    // Caret and selection.
    void Reset();
    void SetSelection(std::int64_t start, std::int64_t length);
    void RevealByte(std::int64_t offset);
    void SetTopLine(std::int64_t line);
    // The line, kept between the first line and the last top line that still fills the view.
    std::int64_t ClampedTopLine(std::int64_t line);
    std::int64_t GetTopLine() const;
    bool ByteIsVisible(std::int64_t offset) const;

    // Geometry (the widget keeps size and metrics up to date).
    HexGeometry& Geometry() { return mGeometry; }
    const HexGeometry& Geometry() const { return mGeometry; }
    void SetBadCharacters(const HexBadCharacters& bad) { mBadChars = bad; }
    int LeftHandWidth() const { return mGeometry.LeftHandWidth(); }
    int HexLeftSide() const { return mGeometry.HexLeftSide(); }
    int TextLeftSide() const { return mGeometry.TextLeftSide(); }
    int TextAreaWidth() const { return mGeometry.TextAreaWidth(); }
    int HexAreaWidth() const { return mGeometry.HexAreaWidth(); }
    static int OffsetLeftSide() { return HexGeometry::kOffsetLeftSide; }
    std::int64_t LinesDisplayed(bool fullOnly) const { return mGeometry.LinesDisplayed(fullOnly); }
    bool PointInText(int x, int /*y*/) const { return mGeometry.PointInText(x); }
    std::int64_t PointToByteOffset(int x, int y);
    std::int64_t AddPixelsForByteColumns(std::int64_t bytes);
    std::int64_t AddPixelsForFullHeight(std::int64_t bytesPerLine);

    // The layout pass of every paint: row width, clamping, the shown rows' bytes and the owner's
    // scroll range.
    void CalculateDisplayedText();
    const HexRows& Rows() const { return mRows; }

    // Caret blinking. BlinkInsertion flips the phase for the next paint; the paint asks
    // CaretForPaint, which answers whether and where to draw the caret.
    void BlinkInsertion();
    bool CaretForPaint(HexCaretSpot& spot);
    bool InsertionOn() const { return mInsertionOn; }

    // Input from the widget. The key is its text in UTF-8, special keys as their control codes.
    bool KeyDown(const std::string& key, bool shift, bool command);
    bool MouseDown(int x, int y, bool shift);
    void MouseDrag(int x, int y);
    void LostFocus() { HideCaret(); }

    // Edit commands; each answers whether it handled the command.
    bool EditCopy();
    bool EditCut();
    bool EditPaste();
    bool EditClear();
    bool EditSelectAll();
    HexMenuState EnableMenuItems() const;

protected:
    // What the widget supplies.
    virtual void Beep() = 0;
    virtual void Invalidate() = 0;
    // Chooses the font and computes the metrics (and bad characters) while the control opens.
    virtual void MeasureFont() {}

    HexEditOwner& Owner() { return mOwner != nullptr ? *mOwner : mNoOwner; }
    std::int64_t Total() { return Owner().GetTotalDataLength(); }

    void SanityChecks();
    void HandleKeyMovement(char32_t key, bool extend);
    bool HandleTyping(const std::string& text, bool literal);
    std::int64_t GetOffsetCharLength();

private:
    void MoveCaret(char32_t key);
    bool HandleDeleteKey(char32_t code);
    bool TypeHex(const std::string& text);
    bool TypeText(const std::string& text);
    bool FitsForOverwrite(std::int64_t count);
    void UpdateByteRange(std::int64_t offset, std::int64_t count, bool wasSelection);
    void HideCaret();
    void ShowCaret();
    void SelectByDrag(std::int64_t p);
    void doClear();
    void doCopy();
    bool doPaste();

    HexEditOwner* mOwner = nullptr;
    HexEditOwner mNoOwner;
    HexGeometry mGeometry;
    HexSelection mSel;
    HexRows mRows;
    HexBadCharacters mBadChars{};

    std::int64_t mCharactersForOffset = -1;
    std::int64_t mClickStartOffset = 0;
    std::int64_t mFirstDisplayedOffset = 0;
    std::int64_t mLastInsertion = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    bool mDrawStripes = false;
    bool mEraseInsertion = false;
    bool mInsertionOn = false;
    bool mOnLowNibble = false;
    bool mOverwriteMode = false;
    bool mShowText = true;
    bool mTextIsFocus = false;
    bool mWriteable = false;
    bool mIgnoreDrag = false;
};

} // namespace hexedit
