#pragma once
// The hex edit control bound to one byte buffer: the viewer answers the control's data requests
// from the caller's MemoryBlock and applies its edits there at once, couples it to a vertical
// scroll bar both ways, blinks its caret while it has the focus and draws a frame around it.

#include "hexedit/HexBlockData.h"
#include "hexedit/HexBlockViewerOwner.h"
#include "hexedit/HexEditOwner.h"

#include "framework/MemoryBlock.h"

#include <QWidget>

#include <cstdint>
#include <utility>

class QScrollBar;
class QTimer;

namespace hexedit {

class HexEditCanvas;

class HexBlockViewer : public QWidget, private HexEditOwner {
    Q_OBJECT
public:
    static constexpr int kBlinkMilliseconds = 400;

    explicit HexBlockViewer(QWidget* parent = nullptr, HexBlockViewerOwner* owner = nullptr);
    ~HexBlockViewer() override;

    void SetOwner(HexBlockViewerOwner* owner) { mOwner = owner; }

    // Shows the buffer (the caller's, not a copy). Unless keepView, the caret goes to the start
    // with nothing selected.
    void ShowData(framework::MemoryBlock buffer, bool writeable, bool keepView);
    // Gives the keyboard focus to the control.
    void SetFocus();
    // Selects in the control and reports Selected once, with the values given.
    void SetSelection(std::int64_t start, std::int64_t length);
    // The control's selection start and length.
    std::pair<std::int64_t, std::int64_t> Selection() const;
    std::string GetBytes(std::int64_t offset, std::int64_t count) const;
    void doInsertData(const std::string& bytes, std::int64_t offset);
    void doDeleteData(std::int64_t count, std::int64_t offset);
    // Replaces every selected big-endian 16-bit unit that is not printable ASCII, and every colon,
    // by an underscore; an empty or odd selection beeps and says so.
    void FixSelectedUTF16BEText();

    HexEditCanvas* hexCanvas() const { return mCanvas; }
    QScrollBar* vScroll() const { return mScroll; }
    QTimer* insertionBlinker() const { return mBlinker; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The control's requests and reports.
    std::int64_t GetTotalDataLength() override { return mData.Size(); }
    std::string GetData(std::int64_t count, std::int64_t offset) override;
    void InsertData(const std::string& bytes, std::int64_t offset) override;
    void DeleteData(std::int64_t count, std::int64_t offset) override;
    void ReplaceData(const std::string& bytes, std::int64_t offset, std::int64_t count) override;
    bool KeyDown(const std::string& key) override;
    bool MouseDown(std::int64_t x, std::int64_t y) override;
    void MouseMove(std::int64_t x, std::int64_t y) override;
    void MouseExit() override;
    bool MouseWheel(std::int64_t x, std::int64_t y, std::int64_t deltaX,
                    std::int64_t deltaY) override;
    void Open() override;
    void SelectionChanged() override;
    void SetScrollMaximum(std::int64_t rows) override;
    void SetScrollPageIncrement(std::int64_t rows) override;
    void SetScrollPosition(std::int64_t row) override;
    void ViewChanged() override;
    bool ReadOnlyModificationAttempt() override;

    void vScroll_ValueChanged(int value);
    void insertionBlinker_Action();
    HexBlockViewerOwner& Owner() { return mOwner != nullptr ? *mOwner : mNoOwner; }

    HexBlockViewerOwner* mOwner = nullptr;
    HexBlockViewerOwner mNoOwner;
    HexBlockData mData;
    bool mIgnoreEvents = false;
    QScrollBar* mScroll = nullptr;
    HexEditCanvas* mCanvas = nullptr;
    QTimer* mBlinker = nullptr;
};

} // namespace hexedit
