#include "hexedit/HexEditCanvas.h"

#include "hexedit/HexCanvasPainter.h"
#include "hexedit/HexKeyCodes.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/Services.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <map>

namespace hexedit {

namespace {

// Qt key codes of the keys that the control reads by their control codes.
const std::map<int, char32_t>& SpecialKeys() {
    using namespace HexKeyCodes;
    static const std::map<int, char32_t> keys{
        {Qt::Key_Home, kHome},
        {Qt::Key_End, kEnd},
        {Qt::Key_Left, kLeft},
        {Qt::Key_Right, kRight},
        {Qt::Key_Up, kUp},
        {Qt::Key_Down, kDown},
        {Qt::Key_Backspace, kBackspace},
        {Qt::Key_Delete, kDelete},
        {Qt::Key_Insert, kInsertZero},
        {Qt::Key_Help, kInsertZero},
        {Qt::Key_Tab, kTab},
        {Qt::Key_Backtab, kTab},
        {Qt::Key_PageUp, kPageUp},
        {Qt::Key_PageDown, kPageDown},
        {Qt::Key_Return, kReturn},
        {Qt::Key_Enter, kEnter},
        {Qt::Key_Escape, kEscape},
    };
    return keys;
}

// Rows that one notch of a mouse wheel scrolls.
constexpr int kRowsPerWheelNotch = 3;

} // namespace

HexEditCanvas::HexEditCanvas(HexEditOwner* owner, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hexCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    SetOwner(owner);
}

void HexEditCanvas::Beep() {
    framework::Services::Beep();
}

void HexEditCanvas::MeasureFont() {
    QImage picture(32, 32, QImage::Format_RGB16);
    QPainter painter(&picture);
    mMetrics.Check(painter, Owner().GetFont(), Owner().GetFontSize());
    mMetrics.ApplyTo(*this);
}

void HexEditCanvas::DoPaint(QPainter& painter) {
    mMetrics.Check(painter, Owner().GetFont(), Owner().GetFontSize());
    Geometry().width = width();
    Geometry().height = height();
    HexCanvasPainter(*this, mMetrics, painter).Paint();
}

std::string HexEditCanvas::KeyText(const QKeyEvent& event) {
    const auto special = SpecialKeys().find(event.key());
    if (special != SpecialKeys().end()) {
        return std::string(1, static_cast<char>(special->second));
    }
    // With Ctrl (the command key) held the platform types a control character for many keys:
    // Ctrl+M the text of Return, Ctrl+[ that of Esc. What a command combination names is the key
    // itself, so that it is never read as Return, Esc, Tab or a page key.
    const int key = event.key();
    if (event.modifiers().testFlag(Qt::ControlModifier) && key >= Qt::Key_Space &&
        key <= Qt::Key_AsciiTilde) {
        const QChar c(key);
        return QString(event.modifiers().testFlag(Qt::ShiftModifier) ? c : c.toLower())
            .toStdString();
    }
    return event.text().toStdString();
}

bool HexEditCanvas::event(QEvent* event) {
    // The control takes Tab itself instead of letting it move the focus.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void HexEditCanvas::paintEvent(QPaintEvent*) {
    framework::Guard([this] {
        QPainter painter(this);
        DoPaint(painter);
    });
}

void HexEditCanvas::resizeEvent(QResizeEvent*) {
    Geometry().width = width();
    Geometry().height = height();
}

void HexEditCanvas::keyPressEvent(QKeyEvent* event) {
    const std::string key = KeyText(*event);
    if (key.empty()) {
        event->ignore();
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool command = event->modifiers().testFlag(Qt::ControlModifier);
    const bool consumed = framework::GuardOr(true, [&] { return KeyDown(key, shift, command); });
    event->setAccepted(consumed);
}

void HexEditCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    framework::Guard([&] { MouseDown(p.x(), p.y(), shift); });
}

void HexEditCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    framework::Guard([&] {
        if (event->buttons().testFlag(Qt::LeftButton)) {
            MouseDrag(p.x(), p.y());
        } else {
            Owner().MouseMove(p.x(), p.y());
        }
    });
}

void HexEditCanvas::enterEvent(QEnterEvent*) {
    setCursor(IsWriteable() ? Qt::IBeamCursor : Qt::ArrowCursor);
    framework::Guard([this] { Owner().MouseEnter(); });
}

void HexEditCanvas::leaveEvent(QEvent*) {
    framework::Guard([this] { Owner().MouseExit(); });
}

void HexEditCanvas::wheelEvent(QWheelEvent* event) {
    const QPoint p = event->position().toPoint();
    const QPoint notches = event->angleDelta() / QWheelEvent::DefaultDeltasPerStep;
    // Qt counts a turn away from the user as positive; the owner takes positive as "down".
    const int deltaX = -notches.x() * kRowsPerWheelNotch;
    const int deltaY = -notches.y() * kRowsPerWheelNotch;
    const bool handled =
        framework::GuardOr(true, [&] { return Owner().MouseWheel(p.x(), p.y(), deltaX, deltaY); });
    event->setAccepted(handled);
}

void HexEditCanvas::focusOutEvent(QFocusEvent* event) {
    framework::Guard([this] { LostFocus(); });
    QWidget::focusOutEvent(event);
}

} // namespace hexedit
