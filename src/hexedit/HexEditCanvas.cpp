/*
 * Connects the editing core to Qt: widget events are translated into the core's key, mouse and
 * focus calls or passed to the owner. Painting checks the metrics, stores the widget size in the
 * geometry and lets HexCanvasPainter draw. Calls into the core and the owner from the event
 * handlers run inside a guard, because Qt does not support exceptions thrown out of event
 * handlers.
 */
#include "hexedit/HexEditCanvas.h"

#include "hexedit/HexCanvasPainter.h"

#include "framework/ui/ExceptionGuard.h"
#include "framework/ui/KeyText.h"
#include "framework/ui/Services.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

namespace hexedit {

namespace {

// Rows that one notch of a mouse wheel scrolls.
constexpr int kRowsPerWheelNotch = 3;

} // namespace

HexEditCanvas::HexEditCanvas(HexEditOwner* owner, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hexCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt may skip erasing the widget because the painter fills the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is down, and the owner would not
    // learn which byte the mouse is over.
    setMouseTracking(true);
    SetOwner(owner);
}

void HexEditCanvas::Beep() {
    framework::Services::Beep();
}

// Makes the metrics available outside a paint event: a small throwaway image supplies the painter
// that Check needs.
void HexEditCanvas::MeasureFont() {
    QImage picture(32, 32, QImage::Format_RGB16);
    QPainter painter(&picture);
    mMetrics.Check(painter, Owner().GetFont(), Owner().GetFontSize());
    mMetrics.ApplyTo(*this);
}

// Check must come first, since the painter class expects the chosen font on its QPainter.
void HexEditCanvas::DoPaint(QPainter& painter) {
    mMetrics.Check(painter, Owner().GetFont(), Owner().GetFontSize());
    Geometry().width = width();
    Geometry().height = height();
    HexCanvasPainter(*this, mMetrics, painter).Paint();
}

std::string HexEditCanvas::KeyText(const QKeyEvent& event) {
    return framework::KeyText(event);
}

// QWidget::event would use Tab and Backtab to change the focus, so they go straight to
// keyPressEvent. They are accepted afterwards whatever KeyDown answered, which keeps them from
// reaching the parent.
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
    // Stored at once as well as at each paint, so that calls arriving before the next paint work
    // with the new size.
    Geometry().width = width();
    Geometry().height = height();
}

void HexEditCanvas::keyPressEvent(QKeyEvent* event) {
    const std::string key = KeyText(*event);
    // A key without a text form is ignored, which lets Qt offer it to the parent widget.
    if (key.empty()) {
        event->ignore();
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // On macOS Qt reports the Command key as ControlModifier, so one test serves all platforms.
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
        // With the left button down a move extends the drag in the core; otherwise it is only
        // reported to the owner.
        if (event->buttons().testFlag(Qt::LeftButton)) {
            MouseDrag(p.x(), p.y());
        } else {
            Owner().MouseMove(p.x(), p.y());
        }
    });
}

void HexEditCanvas::enterEvent(QEnterEvent*) {
    // Chosen anew at each entry, because the control can switch between writeable and read-only.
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
    // One notch away from the user is an angle of 120, so notches is 1 and deltaY is -3: the
    // viewer goes from row 10 to row 7.
    const int deltaY = -notches.y() * kRowsPerWheelNotch;
    const bool handled =
        framework::GuardOr(true, [&] { return Owner().MouseWheel(p.x(), p.y(), deltaX, deltaY); });
    event->setAccepted(handled);
}

void HexEditCanvas::focusOutEvent(QFocusEvent* event) {
    framework::Guard([this] { LostFocus(); });
    // The base class still has to run for Qt's own handling of the lost focus.
    QWidget::focusOutEvent(event);
}

} // namespace hexedit
