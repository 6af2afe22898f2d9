/*
 * Joins a hex edit canvas, a scroll bar and a blink timer to one byte buffer and passes events on
 * to an owner. The canvas asks for bytes and sends edits through the private overrides, which hand
 * them to mData; mData then tells the owner about changes. Scrolling runs through the scroll bar:
 * keys, wheel and canvas set its value, and its valueChanged signal moves the canvas. Without an
 * owner, calls land in mNoOwner and its defaults, so no caller has to test for null.
 */
#include "hexedit/HexBlockViewer.h"

#include "hexedit/HexEditCanvas.h"
#include "hexedit/HexEditCanvasStatics.h"
#include "hexedit/HexKeyCodes.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/MenuLayer.h"
#include "framework/ui/Services.h"

#include <QCursor>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace hexedit {

namespace {

// Width of the scroll bar and the frame around the control.
constexpr int kScrollWidth = 16;
constexpr int kFrame = 1;

// Narrows 64-bit rows and coordinates for Qt by pinning them to the int range; a plain cast of a
// huge row count could turn negative.
int ToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Ties the edit commands to this canvas. The lambdas hold the bare pointer, so they may run only
// while the canvas lives.
void BindEditMenu(HexEditCanvas* canvas) {
    auto& menus = framework::MenuLayer::Instance();
    menus.BindControl(canvas, "EditCopy", [canvas] { return canvas->EditCopy(); });
    menus.BindControl(canvas, "EditCut", [canvas] { return canvas->EditCut(); });
    menus.BindControl(canvas, "EditPaste", [canvas] { return canvas->EditPaste(); });
    menus.BindControl(canvas, "EditClear", [canvas] { return canvas->EditClear(); });
    menus.BindControl(canvas, "EditSelectAll", [canvas] { return canvas->EditSelectAll(); });
    menus.BindControlEnabler(canvas, [canvas] {
        const HexMenuState state = canvas->EnableMenuItems();
        const auto set = [](const char* name, bool enabled) {
            // A menu bar need not contain every command; an item that is not found is skipped.
            if (framework::MenuItem* item = framework::FindMenuItem(name)) {
                item->SetEnabled(enabled);
            }
        };
        set("EditCopy", state.copy);
        set("EditCut", state.cut);
        set("EditPaste", state.paste);
        set("EditClear", state.clear);
        set("EditSelectAll", state.selectAll);
    });
}

} // namespace

// The callback looks up Owner() at each change, so a later SetOwner takes effect without touching
// mData. The canvas must be assigned to mCanvas before its Open runs, because the viewer's own
// Open works through that pointer.
HexBlockViewer::HexBlockViewer(QWidget* parent, HexBlockViewerOwner* owner)
    : QWidget(parent), mOwner(owner), mData([this] { Owner().Modified(); }) {
    setObjectName(QStringLiteral("hexView"));
    setFocusPolicy(Qt::NoFocus);
    resize(170, 151);

    mScroll = new QScrollBar(Qt::Vertical, this);
    mScroll->setObjectName(QStringLiteral("vScroll"));
    mScroll->setRange(0, 100);
    mScroll->setSingleStep(1);
    mScroll->setPageStep(20);
    mScroll->setTracking(true);
    mScroll->setFocusPolicy(Qt::NoFocus);
    connect(mScroll, &QScrollBar::valueChanged, this,
            framework::Guarded([this](int value) { vScroll_ValueChanged(value); }));

    mCanvas = new HexEditCanvas(this, this);
    mCanvas->Open();
    BindEditMenu(mCanvas);
    setFocusProxy(mCanvas);

    mBlinker = new QTimer(this);
    mBlinker->setObjectName(QStringLiteral("insertionBlinker"));
    mBlinker->setInterval(kBlinkMilliseconds);
    connect(mBlinker, &QTimer::timeout, this,
            [this] { framework::Guard([this] { insertionBlinker_Action(); }); });
    mBlinker->start();
    // The resize above came before the children existed, so they are laid out here by hand; the
    // handler does not use its event argument.
    resizeEvent(nullptr);
}

HexBlockViewer::~HexBlockViewer() = default;

// At 170 by 151 the canvas gets 152 by 149 pixels at (1, 1) and the scroll bar starts at x 154.
// The max keeps a very small window from giving the canvas a negative size.
void HexBlockViewer::resizeEvent(QResizeEvent*) {
    mCanvas->setGeometry(kFrame, kFrame, std::max(width() - kScrollWidth - 2 * kFrame, 0),
                         std::max(height() - 2 * kFrame, 0));
    mScroll->setGeometry(width() - kScrollWidth, 0, kScrollWidth, height());
}

void HexBlockViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(160, 160, 160));
    // A one-pixel pen draws the right and bottom edges at width + 1 and height + 1, just outside
    // the canvas: a 152 pixel wide canvas fills columns 1 to 152 and the frame takes 0 and 153.
    painter.drawRect(0, 0, mCanvas->width() + 1, mCanvas->height() + 1);
}

void HexBlockViewer::ShowData(framework::MemoryBlock buffer, bool writeable, bool keepView) {
    mData.SetBuffer(std::move(buffer));
    if (!keepView) {
        mCanvas->Reset();
    }
    mCanvas->SetWriteable(writeable);
    mCanvas->update();
}

void HexBlockViewer::SetFocus() {
    mCanvas->setFocus(Qt::OtherFocusReason);
}

// The flag silences SelectionChanged while the canvas takes the new selection, so the owner hears
// of it once, from the direct call.
void HexBlockViewer::SetSelection(std::int64_t start, std::int64_t length) {
    mIgnoreEvents = true;
    mCanvas->SetSelection(start, length);
    Owner().Selected(start, length);
    mIgnoreEvents = false;
}

std::pair<std::int64_t, std::int64_t> HexBlockViewer::Selection() const {
    return {mCanvas->SelectionStart(), mCanvas->SelectionLength()};
}

std::string HexBlockViewer::GetBytes(std::int64_t offset, std::int64_t count) const {
    return mData.GetBytes(offset, count);
}

void HexBlockViewer::doInsertData(const std::string& bytes, std::int64_t offset) {
    mData.Insert(bytes, offset);
}

void HexBlockViewer::doDeleteData(std::int64_t count, std::int64_t offset) {
    mData.Delete(count, offset);
}

// Units are two bytes long, so an odd length would leave half a unit. The buffer reports its own
// change; only the repaint is left to do here.
void HexBlockViewer::FixSelectedUTF16BEText() {
    const auto [start, length] = Selection();
    if (length == 0 || length % 2 != 0) {
        framework::Services::Beep();
        framework::Services::MessageBox(QStringLiteral("Selection length must be a multiple of 2"),
                                        this);
        return;
    }
    if (mData.FixUTF16BEText(start, length)) {
        mCanvas->update();
    }
}

// The control passes count before offset, the reverse of GetBytes, so the arguments are swapped
// here.
std::string HexBlockViewer::GetData(std::int64_t count, std::int64_t offset) {
    return GetBytes(offset, count);
}

void HexBlockViewer::InsertData(const std::string& bytes, std::int64_t offset) {
    doInsertData(bytes, offset);
}

void HexBlockViewer::DeleteData(std::int64_t count, std::int64_t offset) {
    doDeleteData(count, offset);
}

void HexBlockViewer::ReplaceData(const std::string& bytes, std::int64_t offset,
                                 std::int64_t count) {
    mData.Replace(bytes, offset, count);
}

// The owner comes first and can keep a key from everything below. The page keys move the scroll
// bar, which holds the value within its range and scrolls the canvas through its signal; false
// leaves other keys to the control.
bool HexBlockViewer::KeyDown(const std::string& key) {
    if (Owner().KeyDown(key)) {
        return true;
    }
    const char32_t code = HexEditCanvasStatics::FirstCharacterCode(key);
    if (code == HexKeyCodes::kPageUp) {
        mScroll->setValue(mScroll->value() - mScroll->pageStep());
        return true;
    }
    if (code == HexKeyCodes::kPageDown) {
        mScroll->setValue(mScroll->value() + mScroll->pageStep());
        return true;
    }
    return false;
}

bool HexBlockViewer::MouseDown(std::int64_t x, std::int64_t y) {
    mCanvas->setFocus(Qt::MouseFocusReason);
    return Owner().MouseDown(x, y);
}

void HexBlockViewer::MouseMove(std::int64_t x, std::int64_t y) {
    Owner().MouseOver(mCanvas->PointToByteOffset(ToInt(x), ToInt(y)));
}

void HexBlockViewer::MouseExit() {
    Owner().MouseOver(-1);
}

// The vertical delta is already in rows, positive meaning down. The answer is true even when the
// bar is at its end and cannot move.
bool HexBlockViewer::MouseWheel(std::int64_t, std::int64_t, std::int64_t, std::int64_t deltaY) {
    mScroll->setValue(ToInt(mScroll->value() + deltaY));
    return true;
}

void HexBlockViewer::Open() {
    mCanvas->SetDrawStripes(true);
    mCanvas->SetOverwriteMode(true);
}

void HexBlockViewer::SelectionChanged() {
    if (!mIgnoreEvents) {
        Owner().Selected(mCanvas->SelectionStart(), mCanvas->SelectionLength());
    }
}

void HexBlockViewer::SetScrollMaximum(std::int64_t rows) {
    const bool show = rows > 0;
    // isVisibleTo tells whether the bar would show once the viewer does; isVisible would be false
    // for as long as the viewer itself is hidden.
    if (mScroll->isVisibleTo(this) == show && mScroll->maximum() == ToInt(rows)) {
        return;
    }
    mScroll->setVisible(show);
    // If the maximum drops below the current value, Qt lowers the value too and emits
    // valueChanged, so the canvas follows.
    mScroll->setMaximum(ToInt(rows));
    if (!show) {
        update();
    }
}

void HexBlockViewer::SetScrollPageIncrement(std::int64_t rows) {
    // A page step below 1 would leave the page keys without effect.
    mScroll->setPageStep(std::max(ToInt(rows), 1));
}

void HexBlockViewer::SetScrollPosition(std::int64_t row) {
    // A row the bar already shows stops here, which keeps the canvas and vScroll_ValueChanged from
    // calling each other in circles.
    if (mScroll->value() != row) {
        mScroll->setValue(ToInt(row));
        mScroll->update();
    }
}

// Scrolling puts another byte under a resting mouse without any mouse event, so the offset is
// worked out again from the cursor's present position, in canvas coordinates.
void HexBlockViewer::ViewChanged() {
    const QPoint mouse = mCanvas->mapFromGlobal(QCursor::pos());
    Owner().MouseOver(mCanvas->PointToByteOffset(mouse.x(), mouse.y()));
}

bool HexBlockViewer::ReadOnlyModificationAttempt() {
    return Owner().ReadOnlyModificationAttempt();
}

void HexBlockViewer::vScroll_ValueChanged(int value) {
    mCanvas->SetTopLine(value);
    mCanvas->update();
}

void HexBlockViewer::insertionBlinker_Action() {
    // focusWidget() names the window's focus child even while the window is inactive, so the caret
    // goes on blinking there.
    if (window()->focusWidget() == mCanvas) {
        mCanvas->BlinkInsertion();
    }
}

} // namespace hexedit
